/*
 * Completes the concrete model's parameter block, then runs the shared point update on it. Set-up
 * must come first, because the update reads the derived slots.
 */
#include "materials/mat_hjc_concrete.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"
#include "state/run_control.h"

void init_mat_hjc_concrete(double* prm) {
  using namespace hjc;
  // With D2 at 0 the fracture strain becomes 1e20, so damage hardly grows.
  if (std::max(slot(prm, d1), slot(prm, d2)) == 0.0) set_slot(prm, d1, 1e20);
  // The rate factor divides by eps0, so it cannot stay 0.
  if (slot(prm, eps0) == 0.0) set_slot(prm, eps0, field_default(*field_of_slot(fields, eps0), 1.0));
  set_slot(prm, crush_modulus, (slot(prm, pl) - slot(prm, pc)) / (slot(prm, ul) - slot(prm, uc)));
  const int32_t record = rounded(slot(prm, curve));
  if (record != 0) {
    const double value = load_curve_value(record, slot(prm, pl));
    set_slot(prm, curve_at_pl, value);
    set_slot(prm, k1, slot(prm, pl) / (value - slot(prm, ul)));
    // Leaves the compacted law linear in mu - ul.
    set_slot(prm, k2, 0.0);
    set_slot(prm, k3, 0.0);
  } else {
    set_slot(prm, curve_at_pl, 0.0);
  }
}

namespace {

// The host's curve look-up (tabulated curves and functions).
struct HostCurves {
  double value(int32_t record, double x) const { return load_curve_value(record, x); }
};

}  // namespace

void mat_hjc_concrete(const double* eps, const double* deps, double* sig, int32_t& fail,
                      double* his, const double* prm, double& k2) {
  double tangent = 0.0;
  if (hjc::point_update(hjc::point_constants(prm), eps, deps, sig, his, time_step, HostCurves{}, tangent))
    fail += 1;
  // This k2 is the caller's running maximum, not the K2 coefficient; a softer point leaves it
  // unchanged.
  k2 = std::max(k2, tangent);
}
