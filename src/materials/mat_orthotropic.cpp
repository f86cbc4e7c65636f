/*
 * Runs the shared orthotropic point update for the host model and prepares its parameters; set-up
 * has to come first, because the update takes its stiffness from the derived slots.
 */
#include "materials/mat_orthotropic.h"

#include <algorithm>
#include <cmath>

#include "materials/material_axes.h"
#include "materials/material_common.h"
#include "state/run_control.h"

void mat_orthotropic(const double* eps, const double* deps, double* sig, int32_t& fail,
                     double* his, const double* prm, double& k4) {
  if (orthotropic::point_update(orthotropic::point_constants(prm), eps, deps, sig, his, time_step, k4))
    fail = 1;
}

void init_mat_orthotropic(double* prm, const double* his, double& s3) {
  using namespace orthotropic;
  s3 = slot(prm, c) / std::sqrt(2.0 * slot(prm, e2) * slot(prm, slot_density));
  // Strengths of 0 mean no limit.
  apply_field_defaults(fields, prm, 1.0);
  const double e1v = slot(prm, e1), e2v = slot(prm, e2), pr12v = slot(prm, pr12),
               pr23v = slot(prm, pr23);
  const double compliance[6] = {1.0 / e1v,    1.0 / e2v,    1.0 / e2v,
                                -pr12v / e1v, -pr23v / e2v, -pr12v / e1v};
  double cs[6];
  stiffness_of_compliance(compliance, cs);
  // cs[2] and cs[5] are not stored: axes 2 and 3 share their constants, so they equal C22 and C12.
  set_slot(prm, c11, cs[0]);
  set_slot(prm, c22, cs[1]);
  set_slot(prm, c12, cs[3]);
  set_slot(prm, c23, cs[4]);
  set_slot(prm, g12x2, 2.0 * slot(prm, g12));
  // With E2 = 10 and pr23 = 0.25 this gives 8, twice G23 = 4, because the update multiplies halved
  // shears.
  set_slot(prm, g23x2, 2.0 * e2v / (2.0 * (1.0 + pr23v)));
  if (axes_missing(his + orthotropic_axes_position - 1)) stop_material_axes_missing();
}
