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
// A mesh is measured the same way as one model (measure_mesh), with the
// damping that the default bulk viscosity gives its highest mode.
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
#include "elements/bulk_viscosity.h"
#include "elements/element_kernels.h"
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
  // Whole models only: the critical step of the highest mode with the
  // damping of the default bulk viscosity (see measure_model_and_exit).
  double damped_step = 0.0;
  double damping_ratio = 0.0;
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
  step_clock.step = d;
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
// 0: every element on nodes of its own, measured one by one; 1: the whole
// model (a mesh) measured as one operator.
inline int measured_model = 0;

// Largest eigenvalue of a symmetric n x n matrix (row order): Householder
// reduction to a tridiagonal matrix, then bisection on its Sturm sequence.
// For the operators of whole meshes, where Jacobi rotations take too long.
inline double largest_eigenvalue_of_mesh(std::vector<double> a, int n) {
  std::vector<double> diagonal(n), off(n, 0.0), v(n), p(n);
  for (int k = 0; k + 2 < n; ++k) {
    double norm = 0.0;
    for (int i = k + 1; i < n; ++i) norm += a[size_t(i) * n + k] * a[size_t(i) * n + k];
    norm = std::sqrt(norm);
    if (norm == 0.0) continue;
    const double alpha = a[size_t(k + 1) * n + k] > 0.0 ? -norm : norm;
    std::fill(v.begin(), v.end(), 0.0);
    for (int i = k + 1; i < n; ++i) v[i] = a[size_t(i) * n + k];
    v[k + 1] -= alpha;
    double vv = 0.0;
    for (int i = k + 1; i < n; ++i) vv += v[i] * v[i];
    if (vv == 0.0) continue;
    // A <- H A H with H = I - 2 v v' / (v' v): A - v w' - w v' with
    // p = 2 A v / (v' v), w = p - (v' p / (v' v)) v.
    for (int i = k; i < n; ++i) {
      double sum = 0.0;
      for (int j = k + 1; j < n; ++j) sum += a[size_t(i) * n + j] * v[j];
      p[i] = 2.0 * sum / vv;
    }
    double vp = 0.0;
    for (int i = k + 1; i < n; ++i) vp += v[i] * p[i];
    const double c = vp / vv;
    for (int i = k; i < n; ++i) p[i] -= c * v[i];
    for (int i = k; i < n; ++i)
      for (int j = k; j < n; ++j) a[size_t(i) * n + j] -= v[i] * p[j] + p[i] * v[j];
  }
  double bound = 0.0;
  for (int i = 0; i < n; ++i) {
    diagonal[i] = a[size_t(i) * n + i];
    if (i + 1 < n) off[i] = a[size_t(i + 1) * n + i];
  }
  for (int i = 0; i < n; ++i)
    bound = std::max(
        bound, std::fabs(diagonal[i]) + (i > 0 ? std::fabs(off[i - 1]) : 0.0) + std::fabs(off[i]));
  // Count of eigenvalues below x.
  auto below = [&](double x) {
    int count = 0;
    double q = 1.0;
    for (int i = 0; i < n; ++i) {
      const double e = i > 0 ? off[i - 1] : 0.0;
      q = diagonal[i] - x - (i > 0 ? e * e / q : 0.0);
      if (q == 0.0) q = 1e-300 * bound;
      if (q < 0.0) ++count;
    }
    return count;
  };
  double low = -bound, high = bound;
  for (int it = 0; it < 200 && high - low > 1e-14 * bound; ++it) {
    const double mid = 0.5 * (low + high);
    (below(mid) < n ? low : high) = mid;
  }
  return 0.5 * (low + high);
}

// The eigenvector of the symmetric matrix a (n x n, row order) of its
// eigenvalue nearest `shift` from above: inverse iteration with one LU
// factorisation of a - shift I.
inline std::vector<double> eigenvector_near(std::vector<double> a, int n, double shift) {
  for (int i = 0; i < n; ++i) a[size_t(i) * n + i] -= shift;
  std::vector<int> pivot(n);
  for (int k = 0; k < n; ++k) {
    int best = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(a[size_t(i) * n + k]) > std::fabs(a[size_t(best) * n + k])) best = i;
    pivot[k] = best;
    if (best != k)
      for (int j = 0; j < n; ++j) std::swap(a[size_t(k) * n + j], a[size_t(best) * n + j]);
    const double diagonal = a[size_t(k) * n + k] != 0.0 ? a[size_t(k) * n + k] : 1e-300;
    for (int i = k + 1; i < n; ++i) {
      const double f = a[size_t(i) * n + k] / diagonal;
      a[size_t(i) * n + k] = f;
      if (f != 0.0)
        for (int j = k + 1; j < n; ++j) a[size_t(i) * n + j] -= f * a[size_t(k) * n + j];
    }
  }
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = 1.0 + 0.001 * (i % 7);
  for (int iteration = 0; iteration < 4; ++iteration) {
    for (int k = 0; k < n; ++k) std::swap(x[k], x[pivot[k]]);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) x[i] -= a[size_t(i) * n + j] * x[j];
    for (int i = n - 1; i >= 0; --i) {
      for (int j = i + 1; j < n; ++j) x[i] -= a[size_t(i) * n + j] * x[j];
      x[i] /= a[size_t(i) * n + i] != 0.0 ? a[size_t(i) * n + i] : 1e-300;
    }
    double norm = 0.0;
    for (double v : x) norm += v * v;
    norm = std::sqrt(norm);
    for (double& v : x) v /= norm;
  }
  return x;
}

// The power of the default bulk viscosity (the sum over the points of q
// times the compression rate times the point volume) when the degrees of
// freedom `dofs` move from the set-up state at the velocities `velocity`
// over one step of `dt` (after time zero, where the viscosity acts).
inline double bulk_viscosity_power(const Snapshot& start, const std::vector<int64_t>& dofs,
                                   const std::vector<double>& velocity, double dt) {
  start.put();
  update_face_geometry();
  update_element_sizes();
  const int64_t n = 3 * int64_t{n_nodes};
  for (int64_t k = 0; k < n; ++k) ra[ip_node_velo + k] = ra[ip_node_acc + k] = 0.0;
  for (size_t i = 0; i < dofs.size(); ++i) ra[ip_node_velo + dofs[i]] = velocity[i];
  step_clock.step = dt;
  step_clock.time = dt;
  update_nodal_positions();
  element_kinematics_cpu();
  strains_and_rotations();
  bulk_viscosity_update();
  double power = 0.0;
  for (int f = 1; f <= 9; ++f) {
    const double* q = bulk_viscosity_pressures(f);
    if (q == nullptr) continue;
    const int64_t points = int64_t{element_count[f]} * points_per_element[f];
    const double* deps = ra + *element_kernels::phase_segments[f].deps;
    const double* volume = ra + *family_segments[f].volume;
    for (int64_t k = 0; k < points; ++k)
      power += q[k] * -(deps[6 * k] + deps[6 * k + 1] + deps[6 * k + 2]) / dt * volume[k];
  }
  step_clock.time = 0.0;
  return power;
}

// In the child, at the end of the set-up, for a whole model: one line into
// "measured.txt" (0, the smallest step of the rule over the elements of
// every family, the critical step of the model's own dynamics, the
// smallest point volume).
inline void measure_model_and_exit() {
  std::FILE* out = std::fopen("measured.txt", "w");
  if (out == nullptr) _exit(3);
  Snapshot start;
  start.take();
  update_face_geometry();
  update_element_sizes();
  double rule = 1e300, smallest = 1e300;
  for (int f = 1; f <= 9; ++f) {
    const FamilySegments& seg = family_segments[f];
    for (int32_t k = 0; k < element_count[f]; ++k) {
      rule = std::min(rule, element_stable_step(k + 1, f));
      for (int32_t p = 0; p < points_per_element[f]; ++p)
        smallest = std::min(smallest, ra[*seg.volume + int64_t{k} * points_per_element[f] + p]);
    }
  }
  // The free degrees of freedom: every node but the interior nodes of
  // cubic hexahedra, which follow the others.
  std::vector<int64_t> dofs;
  double size = 0.0;
  for (int32_t node = 1; node <= n_nodes; ++node) {
    if (ia[ip_node_geofree + node - 1] != 0) continue;
    for (int c = 0; c < 3; ++c) {
      dofs.push_back(3 * int64_t{node - 1} + c);
      size = std::max(
          size, std::fabs(ra[ip_node_coord + 3 * int64_t{node - 1} + c] - ra[ip_node_coord + c]));
    }
  }
  const double d = 1e-6 * size;
  const int n = static_cast<int>(dofs.size());
  std::vector<double> a(size_t(n) * n, 0.0);
  for (int j = 0; j < n; ++j) {
    const std::vector<double> plus = accelerations(start, {dofs[j]}, d);
    const std::vector<double> minus = accelerations(start, {dofs[j]}, -d);
    for (int i = 0; i < n; ++i)
      a[size_t(i) * n + j] = -(plus[dofs[i]] - minus[dofs[i]]) / (2.0 * d);
  }
  std::vector<double> b(size_t(n) * n);
  const int64_t masses = db_position(ip_node_mass);  // a position in the copy
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double mi = start.r[masses + dofs[i] / 3], mj = start.r[masses + dofs[j] / 3];
      b[size_t(i) * n + j] = 0.5 * (a[size_t(i) * n + j] * std::sqrt(mi / mj) +
                                    a[size_t(j) * n + i] * std::sqrt(mj / mi));
    }
  const double lambda = largest_eigenvalue_of_mesh(b, n);
  const double omega = std::sqrt(lambda);
  // The damping of the highest mode by the default bulk viscosity, which
  // acts in compression only: its damping ratio over a whole cycle is half
  // the ratio xi of the two-sided viscous operator C (phi' C phi over 2
  // omega phi' M phi), whose power is that of the mode's velocity field and
  // of the opposite one together. With the velocity lagging half a step, a
  // damped mode is stable up to (2 / omega) (sqrt(1 + xi^2) - xi).
  const std::vector<double> y = eigenvector_near(std::move(b), n, lambda * (1.0 + 1e-9));
  std::vector<double> velocity(n);
  const double speed = 1e-6;  // m/s: the quadratic term of q stays negligible
  for (int i = 0; i < n; ++i)
    velocity[i] = speed * y[i] / std::sqrt(start.r[masses + dofs[i] / 3]);
  double power = bulk_viscosity_power(start, dofs, velocity, 1e-9);
  for (double& v : velocity) v = -v;
  power += bulk_viscosity_power(start, dofs, velocity, 1e-9);
  const double xi = 0.5 * power / (speed * speed) / (2.0 * omega);
  const double damped = 2.0 / omega * (std::sqrt(1.0 + xi * xi) - xi);
  std::fprintf(out, "0 %.17g %.17g %.17g %.17g %.17g\n", rule, 2.0 / omega, smallest, damped, xi);
  std::fclose(out);
  _exit(0);
}

// In the child, at the end of the set-up: one line per element into
// "measured.txt" (deck number, rule step, element step, smallest volume).
inline void measure_and_exit(int32_t code) {
  if (code == 0 && measured_model != 0) measure_model_and_exit();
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

// Runs the set-up of `deck` in a child process in `folder`, which measures
// as `model` says and writes "measured.txt".
inline void measure_in_child(const fs::path& folder, const std::string& deck, int family,
                             int model) {
  fs::create_directories(folder);
  std::ofstream(folder / "elements.k") << deck;
  fs::remove(folder / "measured.txt");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) _exit(127);
    if (std::freopen("screen.txt", "w", stdout) == nullptr) _exit(127);
    measured_family = family;
    measured_model = model;
    omp_set_num_threads(1);
    exit_program_hook = measure_and_exit;
    main_program({"i=elements.k", "m=0"});
    _exit(126);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// Elements of one family on shared nodes (a mesh; `nodes` in order of the
// node IDs 1, 2, ..., each element its node IDs in the family's order), in
// the part of deck_of.
inline std::string mesh_deck_of(int family, const std::vector<Point>& nodes,
                                const std::vector<std::vector<int32_t>>& elements) {
  std::string text = "*NODE\n", cards = std::string("*") + keyword[family] + "\n";
  char line[128];
  for (size_t k = 0; k < nodes.size(); ++k) {
    std::snprintf(line, sizeof line, "%zu, %.17g, %.17g, %.17g\n", k + 1, nodes[k][0], nodes[k][1],
                  nodes[k][2]);
    text += line;
  }
  const size_t first = static_cast<size_t>(first_card_nodes[family]);
  for (size_t e = 0; e < elements.size(); ++e) {
    cards += std::to_string(e + 1) + ", 1";
    for (size_t k = 0; k < elements[e].size(); ++k) {
      const bool new_card = k == first || (k > first && (k - first) % 10 == 0);
      cards += (new_card ? "\n" : ", ") + std::to_string(elements[e][k]);
    }
    cards += "\n";
  }
  return "*UNIT_SYSTEM\nSI\n" + text + cards +
         "*PART\n\"Elements\"\n1, 1\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, "
         "0.3\n*TIME\n1.0e-3\n*END\n";
}

// Sets up a mesh of one family and measures it as one model: the rule step
// is the smallest over its elements, the element step that of the whole
// mesh (false when the set-up failed).
inline bool measure_mesh(const fs::path& folder, int family, const std::vector<Point>& nodes,
                         const std::vector<std::vector<int32_t>>& elements, Measured& m) {
  measure_in_child(folder, mesh_deck_of(family, nodes, elements), family, 1);
  std::ifstream in(folder / "measured.txt");
  int id = -1;
  return static_cast<bool>(in >> id >> m.rule_step >> m.element_step >> m.smallest_volume >>
                           m.damped_step >> m.damping_ratio) &&
         id == 0;
}

// Sets up the elements of one family in a child process in `folder` and
// measures them; the result is indexed like `elements` (empty when the
// set-up failed).
inline std::vector<Measured> measure(const fs::path& folder, int family,
                                     const std::vector<Element>& elements) {
  measure_in_child(folder, deck_of(family, elements), family, 0);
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
