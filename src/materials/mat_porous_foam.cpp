/*
 * Runs the shared foam point update with the host's curve lookup and prepares a point for it;
 * set-up has to come first, because it stores values the update reads.
 */
#include "materials/mat_porous_foam.h"

#include <cmath>

#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "state/run_control.h"

void mat_viscous_foam(const double* deps, const double* umat, double* sig, double* his,
                      const double* prm, double vol, double& k4) {
  viscous_foam::point_update(viscous_foam::point_constants(prm), deps, umat, sig, his, vol, time_step, k4,
                             [](int32_t record, double x) { return load_curve_value(record, x); });
}

void init_mat_viscous_foam(double* prm, double* his, double& s1, double& s2, double& s3) {
  apply_field_defaults(viscous_foam::fields, prm, 1.0);  // no tensile limit when 0
  double crush_at_eta = slot(prm, viscous_foam::crush_at_eta);
  // When the pores are just used up (u = v in direction_stress), the crush curve is read at eta,
  // so the linear branch starts from this value without a jump.
  load_curve(rounded(slot(prm, viscous_foam::crush_curve)), slot(prm, viscous_foam::eta),
             crush_at_eta);
  set_slot(prm, viscous_foam::crush_at_eta, crush_at_eta);
  // A start of 0 would keep the running minimum at 0 and, with gamma above 0, scale the foam
  // stress to nothing.
  viscous_foam::History(his).smallest_volume = 1.0;
  s1 = slot(prm, slot_shear_modulus);
  s2 = slot(prm, slot_bulk_modulus);
  const int32_t viscous_curve = rounded(slot(prm, viscous_foam::viscous_curve));
  if (viscous_curve != 0) {
    double slope = 0.0;
    curve_max_secant_slope(viscous_curve, slope);
    s3 = slope / std::sqrt(2.0 * s2 * slot(prm, slot_density));
  }
}
