#include "elements/activation_records.h"

#include <vector>

#include "database/element_relations.h"
#include "database/integration_point_state.h"
#include "model/parts/part_tables.h"
#include "state/family_codes.h"
#include "state/run_control.h"

namespace {

// A reduced-stiffness record whose element is off.
bool masked_reduced(int32_t record) {
  return activation_real(record, 3) != 0.0 && activation_word(record, 6) != 0;
}

// The point energies of the held-off elements before the stress update,
// max_element_points per record; sized on the first use.
std::vector<float> energies_before;

}  // namespace

void activation_stress_scale(StressScale mode) {
  if (activation_count == 0) return;
  if (energies_before.size() < static_cast<size_t>(activation_count) * max_element_points)
    energies_before.resize(static_cast<size_t>(activation_count) * max_element_points);
  // Few records and six values per point: the loop stays on the main
  // thread, where two records of one element scale it twice in a fixed
  // order.
  for (int32_t r = 1; r <= activation_count; ++r) {
    if (!masked_reduced(r)) continue;
    const int32_t e = activation_word(r, 1), f = activation_word(r, 2);
    const double xi = activation_real(r, 3);
    float* before = energies_before.data() + static_cast<size_t>(r - 1) * max_element_points;
    if (mode == StressScale::before_update) {
      element_stress_scale(e, f, 1.0 / xi);
      element_ip_energies_get(e, f, before);
      continue;
    }
    element_stress_scale(e, f, xi);
    // The material integrated its energy with the unscaled stresses, while
    // the nodes felt xi times them: the element keeps xi times the
    // increment, and its part's internal energy the same.
    float after[max_element_points];
    element_ip_energies_get(e, f, after);
    double excess = 0.0;
    for (int32_t k = 0; k < points_per_element[f]; ++k) {
      const double increment = static_cast<double>(after[k]) - static_cast<double>(before[k]);
      after[k] = static_cast<float>(before[k] + xi * increment);
      excess += (1.0 - xi) * increment;
    }
    element_ip_energies_set(e, f, after);
    ra[ip_part_rdata + int64_t{part_rdata_width} * (element_part(e, f) - 1) + part_slot_internal_energy - 1] -= excess;
  }
}

void activation_mask_elements(HeldOffMask mode) {
  for (int32_t r = 1; r <= activation_count; ++r) {
    if (!masked_reduced(r)) continue;
    const int32_t e = activation_word(r, 1), f = activation_word(r, 2);
    // Only the mark set here is cleared again: an element that failed for
    // another cause (its stress update still runs while it is off) stays
    // failed.
    int32_t& held = activation_word(r, 6);
    if (mode == HeldOffMask::mark) {
      if (held == 1 && element_fail_get_guarded(e, f) == 0) {
        element_fail_set_guarded(e, f, 1);
        held = 2;
      }
    } else if (held == 2) {
      element_fail_set_guarded(e, f, 0);
      held = 1;
    }
  }
}
