#include "run/finite_state.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "database/element_families.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/run_controls.h"
#include "particles/particle_step.h"
#include "platform/thread_teams.h"
#include "report/input_errors.h"
#include "state/run_control.h"
#include "run/time_loop.h"

namespace {

// Single-core nanoseconds per node and per integration point of the
// checks, for the size of their teams.
constexpr int64_t check_ns_per_node = 5;
constexpr int64_t check_ns_per_point = 5;

// First node (1-based index, 0 for none) whose coordinates, velocity or
// kinetic energy m v.v is not finite. The model's kinetic energy, the sum of
// the nodes', must be finite too: it is when n times the largest is, a
// test that does not depend on the order of the sum (the thread count).
int32_t first_non_finite_node() {
  const int64_t n = n_nodes;
  if (n <= 0) return 0;
  const double* coord = ra + ip_node_coord;
  const double* velo = ra + ip_node_velo;
  const double* mass = ra + ip_node_mass;
  const auto twice_kinetic = [&](int64_t k) {
    const double* v = velo + 3 * k;
    return mass[k] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  };
  int64_t first = INT64_MAX;
  double largest = 0.0;
  const int32_t team = team_size(n, check_ns_per_node);
#pragma omp parallel for schedule(static) reduction(min : first) reduction(max : largest) \
    num_threads(team) if (team > 1)
  for (int64_t k = 0; k < n; ++k) {
    const double* x = coord + 3 * k;
    const double* v = velo + 3 * k;
    const double twice = twice_kinetic(k);
    bool finite = std::isfinite(twice);
    for (int c = 0; c < 3; ++c) finite = finite && std::isfinite(x[c]) && std::isfinite(v[c]);
    if (!finite)
      first = std::min(first, k);
    else
      largest = std::max(largest, std::fabs(twice));
  }
  if (first != INT64_MAX) return static_cast<int32_t>(first + 1);
  if (std::isfinite(largest * static_cast<double>(n))) return 0;
  for (int64_t k = 0; k < n; ++k) {
    if (!std::isfinite(twice_kinetic(k) * static_cast<double>(n)))
      return static_cast<int32_t>(k + 1);
  }
  return 1;
}

// First element of a family (1-based, 0 for none) that has not failed and
// whose stresses or internal energies are not finite.
int32_t first_non_finite_element(int32_t f) {
  const int64_t count = element_count[f];
  if (count <= 0) return 0;
  const FamilySegments& s = family_segments[f];
  const int32_t points = points_per_element[f];
  const int32_t* fail = ia + *s.fail;
  const double* stress = ra + *s.stress;
  const float* eint = sa + *s.eint;
  int64_t first = INT64_MAX;
  const int32_t team = team_size(count * points, check_ns_per_point);
#pragma omp parallel for schedule(static) reduction(min : first) num_threads(team) if (team > 1)
  for (int64_t e = 0; e < count; ++e) {
    if (fail[e] == 1) continue;
    bool finite = true;
    const double* sig = stress + 6 * points * e;
    for (int32_t k = 0; k < 6 * points; ++k) finite = finite && std::isfinite(sig[k]);
    const float* ei = eint + points * e;
    for (int32_t ip = 0; ip < points; ++ip) finite = finite && std::isfinite(ei[ip]);
    if (!finite) first = std::min(first, e);
  }
  return first == INT64_MAX ? 0 : static_cast<int32_t>(first + 1);
}

}  // namespace

NonFiniteState find_non_finite_state() {
  NonFiniteState found;
  if (const int32_t node = first_non_finite_node(); node != 0) {
    found.kind = NonFiniteState::Kind::node;
    found.index = node;
    return found;
  }
  for (int32_t f = 1; f <= 9; ++f) {
    if (const int32_t e = first_non_finite_element(f); e != 0) {
      found.kind = NonFiniteState::Kind::element;
      found.index = e;
      found.family = f;
      return found;
    }
  }
  if (const int32_t p = first_non_finite_particle(); p != 0) {
    found.kind = NonFiniteState::Kind::particle;
    found.index = std::max(p, 0);
  }
  return found;
}

std::string non_finite_state_message(const NonFiniteState& found) {
  const std::string when = " at time " + free_format(sim_time);
  if (found.kind == NonFiniteState::Kind::node)
    return "Error: Automatic termination of simulation: the position, velocity or kinetic energy "
           "of node " +
           std::to_string(node_i2u(found.index)) + " is not finite" + when;
  if (found.kind == NonFiniteState::Kind::particle)
    return found.index == 0 ? "Error: Automatic termination of simulation: the energy totals of the particles are "
                              "not finite" + when
                            : "Error: Automatic termination of simulation: the position, velocity, mass or internal "
                              "energy of particle " + std::to_string(found.index) + " is not finite" + when;
  return "Error: Automatic termination of simulation: the stress or internal energy of element " +
         std::to_string(solid_element_i2u(found.index, found.family)) + " is not finite" + when;
}

void stop_on_non_finite_state() {
  const NonFiniteState found = find_non_finite_state();
  if (found.kind == NonFiniteState::Kind::none) return;
  report_run_time_failure(non_finite_state_message(found));
}

void stop_on_unusable_time_step() {
  // The step that ends the run may be 0 (an end time of 0, say).
  if (sim_time >= end_time && springback_active == 0) return;
  const double dt = time_step;
  if (!(dt > 0.0) || !std::isfinite(dt)) {
    report_run_time_failure("Error: the time step " + free_format(dt) + " at time " +
                            free_format(sim_time) +
                            " is not a positive number: the run cannot go on");
  }
  // A termination curve sets no end time to count towards, and springback
  // relaxation runs past it.
  if (termination_curve != 0 || sim_time >= end_time) return;
  const double steps_left = (end_time - sim_time) / dt;
  const double steps_possible = static_cast<double>(INT32_MAX) - static_cast<double>(step_count);
  if (steps_left > steps_possible) {
    report_run_time_failure("Error: the time step " + free_format(dt) + " at time " +
                            free_format(sim_time) + " would need more than " +
                            std::to_string(INT32_MAX) + " steps to reach the end time " +
                            free_format(end_time) + ": the run stops");
  }
}
