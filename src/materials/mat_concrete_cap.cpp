/*
 * Binds both concrete types to one shared point update and sets up their points. Each update
 * rebuilds the constants from the parameter block, then advances stress and history in place with
 * the run's global step and time. Set-up must come first, since the update reads the length stored
 * there.
 */
#include "materials/mat_concrete_cap.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "maths/tensor_algebra.h"
#include "state/run_control.h"

double concrete_lode_factor(double s1, double s2, double s3, double h4) {
  return concrete::lode_factor(s1, s2, s3, h4);
}

namespace {

void concrete_update(const double* eps, const double* deps, double* sig, double* his,
                     const double* prm, double& k2, double& k4, bool revision) {
  const concrete::PointResult r = concrete::point_update(concrete::point_constants(prm, revision),
                                                         eps, deps, sig, his, time_step, sim_time);
  // k2 is only ever raised: 30 coming in stays 30 if the point's bulk modulus is 20. At time 0 the
  // filter does not run, so k4 keeps the caller's value.
  k2 = std::max(k2, r.bulk);
  if (r.filtered) k4 = r.filter;
}

}  // namespace

void mat_concrete(const double* eps, const double* deps, double* sig, double* his,
                  const double* prm, double& k2, double& k4) {
  concrete_update(eps, deps, sig, his, prm, k2, k4, false);
}

void mat_concrete_2018(const double* eps, const double* deps, double* sig, double* his,
                       const double* prm, double& k2, double& k4) {
  // True selects the power rate law and 100 passes for both searches, instead of 30 and 20.
  concrete_update(eps, deps, sig, his, prm, k2, k4, true);
}

void init_mat_concrete(const double* prm, double* his, double& s3, double point_volume) {
  // The bulk viscosity scales with this length; a volume of 8 gives 2.
  concrete::History(his).length = std::cbrt(point_volume);
  // Slot 2 holds E once the report has set the material up.
  s3 = slot(prm, concrete::c) /
       std::sqrt(2.0 * slot(prm, slot_youngs_modulus) * slot(prm, slot_density));
}

void init_mat_concrete_2018(const double* prm, double* his, double& s3, double point_volume) {
  init_mat_concrete(prm, his, s3, point_volume);
}
