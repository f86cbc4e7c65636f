// The linearised step of lone elements as the solver integrates them. A deck
// of elements that share no node (each a model of its own) is set up by the
// program itself, in a child process stopped at the end of the set-up. Then
// the nodal degrees of freedom are moved a little, one local degree of
// freedom of every element at a time, and the real phases (nodal positions
// with the interpolation of higher-order nodes, kinematics, strains, the
// elastic stress update, internal forces, nodal accelerations with the
// lumped masses and the force transfer of the model) give one column of each
// element's operator A in a = -A u. A is symmetric in the metric of the
// nodal masses; its largest eigenvalue gives the element's critical step
// 2 / sqrt(lambda_max), which is compared with the critical step that the
// time step control gives the same element (before the scale factor).
#pragma once

#include <omp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "elements/element_phases.h"
#include "geometry_update/element_sizes.h"
#include "geometry_update/face_geometry.h"
#include "geometry_update/time_step_control.h"
#include "materials/stress_update.h"
#include "nodes/nodal_accelerations.h"
#include "nodes/nodal_velocities.h"
#include "run/main_program.h"
#include "state/run_control.h"

namespace element_dynamics {

namespace fs = std::filesystem;
using Point = std::array<double, 3>;
using Element = std::vector<Point>;  // node positions in the family's node order

// The element keyword of each family and the node fields of its first card.
inline const char* const keyword[10] = {"",           "ELEMENT_LTET", "ELEMENT_LHEX",
                                        "ELEMENT_QTET", "ELEMENT_QHEX", "ELEMENT_CTET",
                                        "ELEMENT_CHEX", "ELEMENT_LPRISM", "ELEMENT_QPRISM",
                                        "ELEMENT_CPRISM"};
inline constexpr int first_card_nodes[10] = {0, 4, 8, 0, 0, 0, 0, 6, 8, 0};

// Elements 1, 2, ... of one family, each on nodes of its own, in one
// steel-like elastic part: E 2.1e11, nu 0.3, rho 7850.
inline std::string deck_of(int family, const std::vector<Element>& elements) {
  std::string nodes = "*NODE\n", cards = std::string("*") + keyword[family] + "\n";
  char line[128];
  int32_t id = 0;
  for (size_t e = 0; e < elements.size(); ++e) {
    cards += std::to_string(e + 1) + ", 1";
    const size_t n = elements[e].size();
    for (size_t k = 0; k < n; ++k) {
      const Point& p = elements[e][k];
      std::snprintf(line, sizeof line, "%d, %.17g, %.17g, %.17g\n", ++id, p[0], p[1], p[2]);
      nodes += line;
      const size_t on_card = k < static_cast<size_t>(first_card_nodes[family])
                                 ? k
                                 : (k - first_card_nodes[family]) % 10;
      if (k == static_cast<size_t>(first_card_nodes[family]) || (k > static_cast<size_t>(first_card_nodes[family]) && on_card == 0))
        cards += "\n" + std::to_string(id);
      else
        cards += ", " + std::to_string(id);
    }
    cards += "\n";
  }
  return "*UNIT_SYSTEM\nSI\n" + nodes + cards +
         "*PART\n\"Elements\"\n1, 1\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n*TIME\n1.0e-3\n*END\n";
}

// Largest eigenvalue of a symmetric n x n matrix (row order), by cyclic
// Jacobi rotations.
inline double largest_eigenvalue(std::vector<double> a, int n) {
  for (int sweep = 0; sweep < 60; ++sweep) {
    double off = 0.0, diagonal = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) (i == j ? diagonal : off) += a[i * n + j] * a[i * n + j];
    if (off <= 1e-24 * diagonal) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        const double apq = a[p * n + q];
        if (apq == 0.0) continue;
        const double theta = (a[q * n + q] - a[p * n + p]) / (2.0 * apq);
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = a[k * n + p], akq = a[k * n + q];
          a[k * n + p] = c * akp - s * akq;
          a[k * n + q] = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = a[p * n + k], aqk = a[q * n + k];
          a[p * n + k] = c * apk - s * aqk;
          a[q * n + k] = s * apk + c * aqk;
        }
      }
  }
  double largest = 0.0;
  for (int i = 0; i < n; ++i) largest = std::max(largest, a[i * n + i]);
  return largest;
}

// Per element (by its number in the deck): the step of the time step
// control before the scale factor, the critical step of the element's own
// dynamics, and its smallest point volume (> 0 for a valid element).
struct Measured {
  double rule_step = 0.0;
  double element_step = 0.0;
  double smallest_volume = 0.0;
};

// The work arrays as the set-up left them, with what the set-up leaves for
// the first step to write written first, so that every restored state is
// complete.
struct Snapshot {
  std::vector<int32_t> i;
  std::vector<double> r;
  std::vector<float> s;
  void take() {
    realize_identity_point_matrices();
    realize_reference_deformation_gradients();
    i.assign(&ia[0], &ia[0] + ia_used + 1);
    r.assign(&ra[0], &ra[0] + ra_used + 1);
    s.assign(&sa[0], &sa[0] + sa_used + 1);
  }
  void put() const {
    std::copy(i.begin(), i.end(), &ia[0]);
    std::copy(r.begin(), r.end(), &ra[0]);
    std::copy(s.begin(), s.end(), &sa[0]);
  }
};

// One step from the set-up state with the listed degrees of freedom moved by
// d: the nodal accelerations.
inline std::vector<double> accelerations(const Snapshot& start, const std::vector<int64_t>& moved, double d) {
  start.put();
  const int64_t n = 3 * int64_t{n_nodes};
  for (int64_t k = 0; k < n; ++k) ra[ip_node_velo + k] = ra[ip_node_acc + k] = 0.0;
  for (const int64_t k : moved) ra[ip_node_velo + k] = 1.0;
  time_step = d;
  update_nodal_positions();
  for (int64_t k = 0; k < n; ++k) ra[ip_node_force + k] = 0.0;
  element_kinematics_cpu();
  strains_and_rotations();
  stress_update_cpu();
  internal_forces();
  update_nodal_accelerations();
  return std::vector<double>(ra + ip_node_acc, ra + ip_node_acc + n);
}

inline int measured_family = 0;

// In the child, at the end of the set-up: one line per element into
// "measured.txt" (deck number, rule step, element step, smallest volume).
inline void measure_and_exit(int32_t code) {
  std::FILE* out = std::fopen("measured.txt", "w");
  if (code != 0 || out == nullptr) _exit(3);
  const int f = measured_family;
  const int32_t count = element_count[f];
  const int32_t nodes = nodes_per_element[f];
  const FamilySegments& seg = family_segments[f];
  Snapshot start;
  start.take();

  // The rule: face geometry, sizes, then each element's step.
  update_face_geometry();
  update_element_sizes();
  std::vector<double> rule(count), smallest(count, 1e300);
  for (int32_t k = 0; k < count; ++k) {
    rule[k] = element_stable_step(k + 1, f);
    for (int32_t p = 0; p < points_per_element[f]; ++p)
      smallest[k] = std::min(smallest[k], ra[*seg.volume + int64_t{k} * points_per_element[f] + p]);
  }

  // Each element's free degrees of freedom: the nodes but the interior
  // nodes of cubic hexahedra, which follow the others.
  std::vector<std::vector<int64_t>> dofs(count);
  double size = 0.0;
  for (int32_t k = 0; k < count; ++k)
    for (int32_t a = 0; a < nodes; ++a) {
      const int32_t node = ia[*seg.node + int64_t{k} * nodes + a];
      if (ia[ip_node_geofree + node - 1] != 0) continue;
      for (int c = 0; c < 3; ++c) {
        dofs[k].push_back(3 * int64_t{node - 1} + c);
        const int32_t first = ia[*seg.node + int64_t{k} * nodes];
        size = std::max(size, std::fabs(ra[ip_node_coord + 3 * int64_t{node - 1} + c] -
                                        ra[ip_node_coord + 3 * int64_t{first - 1} + c]));
      }
    }
  // Moves of a millionth of the largest element: linear, far above round-off.
  const double d = 1e-6 * size;
  std::vector<std::vector<double>> a(count);
  for (int32_t k = 0; k < count; ++k) a[k].assign(dofs[k].size() * dofs[k].size(), 0.0);
  for (size_t j = 0;; ++j) {
    std::vector<int64_t> moved;
    for (int32_t k = 0; k < count; ++k)
      if (j < dofs[k].size()) moved.push_back(dofs[k][j]);
    if (moved.empty()) break;
    const std::vector<double> plus = accelerations(start, moved, d);
    const std::vector<double> minus = accelerations(start, moved, -d);
    for (int32_t k = 0; k < count; ++k) {
      const size_t n = dofs[k].size();
      if (j >= n) continue;
      for (size_t i = 0; i < n; ++i) a[k][i * n + j] = -(plus[dofs[k][i]] - minus[dofs[k][i]]) / (2.0 * d);
    }
  }
  for (int32_t k = 0; k < count; ++k) {
    // M^1/2 A M^-1/2 is symmetric; its symmetric part, for the round-off.
    const int n = static_cast<int>(dofs[k].size());
    std::vector<double> b(size_t(n) * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const int64_t masses = db_position(ip_node_mass);  // a position in the copy
        const double mi = start.r[masses + dofs[k][i] / 3], mj = start.r[masses + dofs[k][j] / 3];
        b[size_t(i) * n + j] = 0.5 * (a[k][size_t(i) * n + j] * std::sqrt(mi / mj) +
                                      a[k][size_t(j) * n + i] * std::sqrt(mj / mi));
      }
    const double lambda = largest_eigenvalue(b, n);
    std::fprintf(out, "%d %.17g %.17g %.17g\n", ia[*seg.i2u + k], rule[k], 2.0 / std::sqrt(lambda), smallest[k]);
  }
  std::fclose(out);
  _exit(0);
}

// Sets up the elements of one family in a child process in `folder` and
// measures them; the result is indexed like `elements` (empty when the
// set-up failed).
inline std::vector<Measured> measure(const fs::path& folder, int family, const std::vector<Element>& elements) {
  fs::create_directories(folder);
  std::ofstream(folder / "elements.k") << deck_of(family, elements);
  fs::remove(folder / "measured.txt");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) _exit(127);
    if (std::freopen("screen.txt", "w", stdout) == nullptr) _exit(127);
    measured_family = family;
    omp_set_num_threads(1);
    exit_program_hook = measure_and_exit;
    main_program({"i=elements.k", "m=0"});
    _exit(126);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::vector<Measured> out(elements.size());
  std::ifstream in(folder / "measured.txt");
  size_t read = 0;
  for (int id; in >> id;) {
    Measured m;
    in >> m.rule_step >> m.element_step >> m.smallest_volume;
    if (id >= 1 && static_cast<size_t>(id) <= out.size()) {
      out[id - 1] = m;
      ++read;
    }
  }
  if (read != elements.size()) out.clear();
  return out;
}

}  // namespace element_dynamics
