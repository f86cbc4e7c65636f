/*
 * Fills in defaults that depend on zero slots, then runs ceramic::point_update with the damage
 * model passed in as a callback. The update reports its stiffness through tangent, which can raise
 * the caller's k2 but not lower it.
 */
#include "materials/mat_ceramic.h"

#include <algorithm>
#include <cmath>

#include "materials/damage_models.h"
#include "materials/mat_jh_ceramic.h"
#include "materials/material_common.h"

void init_mat_ceramic(double* prm) {
  using namespace ceramic;
  // A 0 counts as not given, so an entered 0 also becomes the default.
  if (slot(prm, beta) == 0.0) set_slot(prm, beta, field_default(*field_of_slot(fields, beta), 1.0));
  // For example, eps_fail = 0.05 gives a limit of 0.1, and eps_fail = 0.3 gives 0.3.
  if (slot(prm, dilatancy_limit) == 0.0)
    set_slot(prm, dilatancy_limit, std::max(slot(prm, eps_fail), 0.1));
}

void mat_ceramic(const double* eps, const double* deps, double* sig, double* his, const double* prm,
                 double vol, double vol0, double& k2) {
  const int32_t type = rounded(slot(prm, slot_damage_type));
  const int32_t code = rounded(slot(prm, slot_erosion_flag));
  double tangent = 0.0;
  ceramic::point_update(ceramic::point_constants(prm), eps, deps, sig, his, vol, vol0, tangent,
                        [&](const double* par, double& d, double& r, const double* s, double& equivalent, double p,
                            const double* e, double& ep, double dep) {
                          // The damage model is called with zero rate, temperature and volumetric
                          // arguments.
                          double rate = 0.0;
                          const double temperature = 0.0, volumetric = 0.0;
                          DAMAGE(&type, &code, prm + slot_damage_fields - 1, par + 1, &d, &r, s, &equivalent, &p,
                                 e, &ep, &dep, &rate, &temperature, &volumetric, global_axes);
                        });
  k2 = std::max(k2, tangent);
}
