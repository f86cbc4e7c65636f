/*
 * Blends the nodal forces of each entry towards an acceleration field that is linear in the offset
 * from a centre, and relaxes the velocities towards the same shape. Setup mode 1 stores the
 * parameters and the end of each node list; mode 2 fills the lists and derives their starts from
 * those ends, so it must come second. A step fits the field per direction, blends w, then scales
 * the field to the velocities. Each entry leaves two energy words in rdata, summed into
 * energy_terms after the last entry.
 */
#include "sms/sms_linear.h"

#include <cmath>
#include <span>
#include <vector>

#include "database/command_codes.h"
#include "state/boundary_state.h"
#include "state/energy_terms.h"
#include "database/element_families.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/geometry/entity_selection.h"
#include "model/setup_support.h"
#include "report/input_errors.h"
#include "state/run_control.h"

namespace {

int32_t& idata(int32_t entry, int32_t word) {
  return ia[ip_sms_l_idata + int64_t{sms_linear_record} * (entry - 1) + word - 1];
}
double& rdata(int32_t entry, int32_t word) {
  return ra[ip_sms_l_rdata + int64_t{sms_linear_record} * (entry - 1) + word - 1];
}

// Node and direction d own a list between two pointers, six directions per node; the direction is
// prescribed when that list is not empty.
bool prescribed(int32_t node, int32_t d) {
  if (n_node_presc == 0) return false;
  return ia[ip_node_ptr_pre + 6 * int64_t{node - 1} + d] < ia[ip_node_ptr_pre + 6 * int64_t{node} + d];
}

// Gaussian elimination with partial pivoting on the listed unknowns; false
// when a pivot vanishes against the matrix's scale.
bool solve_subsystem(const double a[9], const double r[3], const int32_t* use, int32_t size, double c[3]) {
  double m[3][4];
  double scale = 0.0;
  for (int32_t i = 0; i < size; ++i) {
    for (int32_t j = 0; j < size; ++j) {
      m[i][j] = a[3 * use[i] + use[j]];
      scale = std::fmax(scale, std::fabs(m[i][j]));
    }
    m[i][3] = r[use[i]];
  }
  for (int32_t col = 0; col < size; ++col) {
    int32_t pivot = col;
    for (int32_t i = col + 1; i < size; ++i)
      if (std::fabs(m[i][col]) > std::fabs(m[pivot][col])) pivot = i;
    // Written as a negated comparison so that a NaN pivot also fails.
    if (!(std::fabs(m[pivot][col]) > 1e-12 * scale)) return false;
    for (int32_t j = 0; j < 4; ++j) std::swap(m[col][j], m[pivot][j]);
    // Rows above and below the pivot are cleared, so each unknown follows from one division
    // without back substitution.
    for (int32_t i = 0; i < size; ++i) {
      if (i == col) continue;
      const double factor = m[i][col] / m[col][col];
      for (int32_t j = col; j < 4; ++j) m[i][j] -= factor * m[col][j];
    }
  }
  for (int32_t i = 0; i < size; ++i) c[use[i]] = m[i][3] / m[i][i];
  return true;
}

void basis(const double* offset, const int32_t* selector, double phi[3]) {
  for (int32_t j = 0; j < 3; ++j) phi[j] = abs_if_selected(offset[j], selector[j]);
}

void apply_entry(int32_t entry, double* w, const double* m) {
  const double alpha = rdata(entry, 1);
  const double j_factor = 1.0 / (1.0 + alpha);
  const double q = sms_linear_decay(rdata(entry, 2), time_step, end_time);
  const double centre[3] = {rdata(entry, 11), rdata(entry, 12), rdata(entry, 13)};
  const int32_t first = idata(entry, 2), last = idata(entry, 3);
  const int32_t* list = ia + ip_sms_l_node;
  const double* coord = ra + ip_node_coord;
  double* velo = ra + ip_node_velo;
  int32_t selector[3][3];
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t j = 0; j < 3; ++j) selector[k][j] = idata(entry, 11 + 3 * k + j);

  // Moments and fit per direction.
  double coefficient[3][3];
  // Least squares per direction: the coefficients c minimise the sum of (force - mass * c.phi)^2,
  // which puts mass * mass into a and mass into r. The fitted field is therefore an acceleration.
  for (int32_t k = 0; k < 3; ++k) {
    double a[9] = {}, r[3] = {};
    for (int32_t p = first; p <= last; ++p) {
      const int32_t node = list[p - 1];
      double offset[3], phi[3];
      for (int32_t j = 0; j < 3; ++j) offset[j] = coord[3 * int64_t{node - 1} + j] - centre[j];
      basis(offset, selector[k], phi);
      const double mass = m[node - 1];
      // A prescribed direction enters as zero force, but the node's mass still counts in a.
      const double g = prescribed(node, k) ? 0.0 : w[3 * int64_t{node - 1} + k];
      for (int32_t i = 0; i < 3; ++i) {
        r[i] += mass * g * phi[i];
        for (int32_t j = 0; j < 3; ++j) a[3 * i + j] += mass * mass * phi[i] * phi[j];
      }
    }
    sms_linear_fit(a, r, coefficient[k]);
    for (int32_t j = 0; j < 3; ++j)
      if (selector[k][j] == 0) coefficient[k][j] = 0.0;
  }
  auto fitted = [&](int32_t node, int32_t k) {
    double offset[3], phi[3];
    for (int32_t j = 0; j < 3; ++j) offset[j] = coord[3 * int64_t{node - 1} + j] - centre[j];
    basis(offset, selector[k], phi);
    return coefficient[k][0] * phi[0] + coefficient[k][1] * phi[1] + coefficient[k][2] * phi[2];
  };

  // Force blend.
  double e_sum = 0.0, g_sum = 1e-20, work = 0.0;
  // With alpha = 3, j_factor is 0.25: a node keeps a quarter of its force and takes three quarters
  // of its mass times the fitted acceleration. The sums for lambda are gathered here, before any
  // velocity changes.
  for (int32_t p = first; p <= last; ++p) {
    const int32_t node = list[p - 1];
    double* wn = w + 3 * int64_t{node - 1};
    const double* vn = velo + 3 * int64_t{node - 1};
    double change = 0.0;
    for (int32_t k = 0; k < 3; ++k) {
      if (prescribed(node, k)) continue;
      const double a = fitted(node, k);
      e_sum += vn[k] * a;
      g_sum += a * a;
      const double before = wn[k];
      wn[k] = j_factor * wn[k] + (1.0 - j_factor) * m[node - 1] * a;
      change += (before - wn[k]) * vn[k];
    }
    work += time_step * change;
  }
  // Word 3 holds the work of this step alone, while word 4 below accumulates.
  rdata(entry, 3) = work;

  // Velocity relaxation towards the fitted shape.
  const double lambda = e_sum / g_sum;
  double k_sum = 0.0;
  // lambda is the scale that brings the fitted field closest to the velocities; the 1e-20 start of
  // g_sum makes it 0 for a zero field.
  for (int32_t p = first; p <= last; ++p) {
    const int32_t node = list[p - 1];
    double* vn = velo + 3 * int64_t{node - 1};
    for (int32_t k = 0; k < 3; ++k) {
      if (prescribed(node, k)) continue;
      const double z = lambda * fitted(node, k);
      // Only the deviation from the scaled field shrinks by q; with q = 1 the velocity keeps its
      // value.
      const double v_new = z + q * (vn[k] - z);
      k_sum += m[node - 1] * (vn[k] * vn[k] - v_new * v_new);
      vn[k] = v_new;
    }
  }
  rdata(entry, 4) += (alpha - 1.0) * 0.5 * k_sum;
}

}  // namespace

double abs_if_selected(double x, int32_t selector) { return selector == 2 ? std::fabs(x) : x; }

// The factors of all steps multiply to b over the run: b = 0.25 with two steps of half the end
// time gives 0.5 each. Without a positive end time nothing decays.
double sms_linear_decay(double b, double dt, double end) { return end > 0.0 ? std::pow(b, dt / end) : 1.0; }

void sms_linear_fit(const double a[9], const double r[3], double c[3]) {
  int32_t use[3], size = 0;
  for (int32_t j = 0; j < 3; ++j) {
    c[j] = 0.0;
    // A zero diagonal means no node has an offset along that axis, as for nodes in a plane through
    // the centre. The axis is left out so that the others can still be solved.
    if (a[4 * j] != 0.0) use[size++] = j;
  }
  if (size == 0) return;
  if (!solve_subsystem(a, r, use, size, c))
    for (int32_t j = 0; j < 3; ++j) c[j] = 0.0;
}

// The running count t goes on across entries, so the node lists lie one after another in a single
// segment.
void sms_linear_setup(int32_t& count, int32_t mode) {
  const int32_t n = n_nodes;
  std::vector<int32_t> marks(static_cast<size_t>(n));
  int32_t t = 0;
  for (int32_t i = 1; i <= sms_linear_count; ++i) {
    set_error_context(command_sms_linear, i, 0, 0);
    std::fill(marks.begin(), marks.end(), 0);
    int32_t type = entry_int(command_sms_linear, i, 2);
    int32_t id = entry_int(command_sms_linear, i, 3);
    mark_entity_nodes(std::span<int32_t>(marks), type, id, command_sms_linear);
    for (int32_t k = 1; k <= n; ++k) {
      // Rigid nodes stay out of the list but keep their marks, so elements touching them can still
      // pass the test below.
      if (marks[k - 1] == 0 || ia[ip_node_rigid + k - 1] != 0) continue;
      ++t;
      if (mode == 2) ia[ip_sms_l_node + t - 1] = k;
    }
    const double alpha = entry_real(command_sms_linear, i, 1);
    for (int32_t f = 1; f <= 9; ++f) {
      const int32_t per = nodes_per_element[f];
      const int32_t* nodes = ia + *family_segments[f].node;
      for (int32_t e = 1; e <= element_count[f]; ++e) {
        bool all = true;
        for (int32_t a = 0; a < per && all; ++a) {
          const int32_t node = nodes[int64_t{e - 1} * per + a];
          all = node > 0 && marks[node - 1] != 0;
        }
        if (all) element_sms_set(e, f, alpha);
      }
    }
    if (mode == 1) {
      idata(i, 1) = entry_int(command_sms_linear, i, 1);
      idata(i, 3) = t;
      for (int32_t s = 0; s < 9; ++s) idata(i, 11 + s) = entry_int(command_sms_linear, i, 4 + s);
      rdata(i, 1) = alpha;
      const int32_t base = round_half_away(entry_real(command_sms_linear, i, 2));
      rdata(i, 2) = base == 0 ? 1.0 : base;
      for (int32_t j = 0; j < 3; ++j) rdata(i, 11 + j) = entry_real(command_sms_linear, i, 3 + j);
    } else {
      // Ends 4 and 7 from mode 1 give starts 1 and 5. An entry without nodes starts one past its
      // end, so its loops do not run.
      idata(i, 2) = i == 1 ? 1 : idata(i - 1, 3) + 1;
    }
  }
  count = t;
}

void sms_linear_step(double* w, const double* m) {
  // Entries sharing nodes act in sequence: each one sees the forces and velocities left by those
  // before it.
  for (int32_t entry = 1; entry <= sms_linear_count; ++entry) apply_entry(entry, w, m);
  book_sms_linear_energies();
}

// The totals are assigned rather than added, so calling this again changes nothing.
void book_sms_linear_energies() {
  double blend = 0.0, relaxation = 0.0;
  for (int32_t entry = 1; entry <= sms_linear_count; ++entry) {
    blend += rdata(entry, 3);
    relaxation += rdata(entry, 4);
  }
  energy_terms.sms_linear_blend_work = blend;
  energy_terms.sms_linear_relaxation_energy = relaxation;
}
