/*
 * Set-up turns moduli and Poisson's ratios into stiffness slots of the parameter block; the point
 * update reads them, so set-up must come first.
 */
#include "materials/mat_multilayer.h"

#include <algorithm>
#include <cmath>

#include "geometry_update/geometry_state.h"
#include "materials/material_axes.h"
#include "materials/material_common.h"
#include "state/run_control.h"

void mat_multilayer_orthotropic(const double* eps, const double* deps, double* sig,
                                int32_t& nfail, double* his, const double* prm) {
  if (multilayer::point_update(multilayer::point_constants(prm), eps, deps, sig, his, time_step,
                               dropping_step_reference > 1e-20))
    ++nfail;
}

void init_mat_multilayer_orthotropic(double* prm, double* his, double& s3) {
  using namespace multilayer;
  const double y1 = slot(prm, e1), y2 = slot(prm, e2), y3 = slot(prm, e3);
  s3 = slot(prm, c) / std::sqrt(2.0 * slot(prm, slot_density) * std::min({y1, y2, y3}));
  // The point update divides ply strains by these limits, so a zero left here would give full
  // damage at the first stretch.
  apply_field_defaults(fields, prm, 1.0);  // no failure strain: no limit
  const double p12 = slot(prm, pr12), p13 = slot(prm, pr13), p23 = slot(prm, pr23);
  const double compliance[6] = {1.0 / y1, 1.0 / y2, 1.0 / y3, -p12 / y1, -p23 / y2, -p13 / y1};
  double stiffness[6];
  stiffness_of_compliance(compliance, stiffness);
  const int32_t stiffness_slots[6] = {c11, c22, c33, c12, c23, c13};
  for (int i = 0; i < 6; ++i) set_slot(prm, stiffness_slots[i], stiffness[i]);
  // Doubled because the point update halves engineering shears first.
  set_slot(prm, shear12, 2.0 * slot(prm, g12));
  // Slot g23 is not read: E2 = 10 and pr23 = 0.25 give 8, twice a modulus of 4.
  set_slot(prm, shear23, 2.0 * y2 / (2.0 * (1.0 + p23)));
  set_slot(prm, shear13, 2.0 * slot(prm, g13));
  // The point update rotates strain and stress with these axes.
  if (axes_missing(History(his).axes)) stop_material_axes_missing();
}
