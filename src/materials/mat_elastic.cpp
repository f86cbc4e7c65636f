/*
 * Runs the isotropic elastic point on the host: each step passes the stress work to a shared
 * update, then folds the result into the caller's stiffnesses and failure count. Set-up must come
 * first, as it fills the temperature and damage words the update reads. The zero-point test
 * mirrors set-up, so the two must change together.
 */
#include "materials/mat_elastic.h"

#include <algorithm>
#include <cmath>

#include "database/integration_point_state.h"
#include "materials/damage_models.h"
#include "materials/material_common.h"
#include "state/run_control.h"

void mat_elastic(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
                 const double* prm, double& k1, double& k2, double& k4) {
  const elastic::PointConstants m = elastic::point_constants(prm);
  const elastic::PointResult r =
      elastic::point_update(m, eps, deps, sig, his, time_step,
                            [&](double& d, double& state, const double* s, double& equivalent,
                                double p, const double* strain, double ev) {
                              double rate = 0.0;
                              material_damage(prm, d, state, s, equivalent, p, strain, 0.0, 0.0,
                                              rate, his[elastic::his_temperature], ev, global_axes);
                            });
  // k1 and k2 keep the largest value over successive calls; k4 stays untouched unless a viscous
  // stress was formed.
  k2 = std::max(k2, r.bulk_stiffness);
  k1 = std::max(k1, r.shear_stiffness);
  if (r.viscous) k4 = r.decay;
  if (r.failed) {
    ++nfail;
    raise_erosion_in_step();
  }
}

double elastic_setup_damping(const double* prm) {
  const double rho = slot(prm, slot_density), e = slot(prm, slot_youngs_modulus);
  const double c = slot(prm, elastic::c);
  return c / std::sqrt(2.0 * rho * e);
}

bool init_mat_elastic_keeps_zero_point(const double* prm) {
  const double t_ref = slot(prm, slot_reference_temperature);
  // Negative zero equals 0.0 yet would change the stored bits, and an infinite modulus times zero
  // strain gives NaN.
  return t_ref == 0.0 && !std::signbit(t_ref) && std::isfinite(slot(prm, slot_bulk_modulus)) &&
         std::isfinite(slot(prm, slot_heat_expansion));
}

void init_mat_elastic(const double* prm, double* sig, const double* eps, double* his, double& s3,
                      int32_t elem, int32_t fam) {
  elastic::History h(his);
  s3 = elastic_setup_damping(prm);
  if (rounded(slot(prm, slot_damage_type)) == damage_type_brittle) h.damage = 0.0;
  const double t_ref = slot(prm, slot_reference_temperature);
  // A stored 0 counts as unset: with a reference of 293 the word becomes 293 and the thermal term
  // below vanishes.
  if (h.temperature == 0.0) h.temperature = t_ref;
  if (element_restart_flag(elem, fam) == 0) h.damage2 = h.damage;
  const double mean = slot(prm, slot_bulk_modulus) *
                      (eps[0] + eps[1] + eps[2] -
                       slot(prm, slot_heat_expansion) * (h.temperature - t_ref));
  const double old_mean = mean_normal(sig);
  // Shifts the mean and keeps the deviator: normals 3, 0, 0 with a new mean of 2 become 4, 1, 1.
  for (int i = 0; i < 3; ++i) sig[i] += mean - old_mean;
}
