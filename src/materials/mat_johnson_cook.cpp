#include "materials/mat_johnson_cook.h"

#include <algorithm>
#include <cmath>

#include "materials/damage_models.h"
#include "materials/material_common.h"
#include "materials/yield_functions.h"
#include "state/run_control.h"

void mat_jc(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
            const double* prm) {
  mat_jc_points(1, eps, deps, sig, his, 0, nfail, prm);
}

void mat_jc_points(int32_t points, const double* eps, const double* deps, double* sig,
                   double* his, int32_t history_stride, int32_t& nfail, const double* prm) {
  const jc::PointConstants q = jc::point_constants(prm);
  for (int32_t k = 0; k < points; ++k) {
    const bool failed = jc::point_update(
        q, eps + 6 * k, deps + 6 * k, sig + 6 * k, his + int64_t{k} * history_stride, time_step,
        [&](double& d, double& state, const double* s, double& equivalent, double p,
            const double* strain, double plastic_strain, double increment, double& rate,
            double temperature, double ev) {
          material_damage(prm, d, state, s, equivalent, p, strain, plastic_strain, increment, rate,
                          temperature, ev, global_axes);
        });
    if (failed) ++nfail;
  }
}

void init_mat_jc(double* prm, double* sig, double* his) {
  jc::History h(his);
  const double t0 = slot(prm, jc::t0), t_ref = slot(prm, slot_reference_temperature);
  if (h.temperature == 0.0) h.temperature = t0 != 0.0 ? t0 : t_ref;
  const double pre = -slot(prm, slot_bulk_modulus) * slot(prm, slot_heat_expansion) *
                     (h.temperature - t_ref);
  sig[0] = sig[1] = sig[2] = pre;
  if (rounded(slot(prm, slot_thermal_type)) != 0) {
    if (slot(prm, slot_heat_capacity) == 0.0) set_slot(prm, slot_heat_capacity, slot(prm, jc::cp));
    if (slot(prm, slot_work_conversion) == 0.0)
      set_slot(prm, slot_work_conversion, slot(prm, jc::k));
  }
  // The Johnson-Cook damage takes the model's reference rate and
  // temperatures where its own are 0.
  if (rounded(slot(prm, slot_damage_type)) == damage_type_jc) {
    const int32_t eps0 = damage_slot(jc_damage::eps0), t0_damage = damage_slot(jc_damage::t0),
                  tm_damage = damage_slot(jc_damage::tm);
    if (slot(prm, eps0) == 0.0)
      set_slot(prm, eps0, slot(prm, jc::eps0) != 0.0 ? slot(prm, jc::eps0) : 1.0);
    if (slot(prm, t0_damage) == 0.0) set_slot(prm, t0_damage, t0);
    if (slot(prm, tm_damage) == 0.0) set_slot(prm, tm_damage, slot(prm, jc::tm));
  }
  // d, e and the transition strain as the report defaults them (a block
  // that did not pass the report still gets them).
  for (const int32_t k : {jc::d, jc::e, jc::transition})
    if (slot(prm, k) == 0.0) set_slot(prm, k, field_default(*field_of_slot(jc::fields, k), 1.0));
  if (h.weld_yield == 0.0) h.weld_yield = slot(prm, jc::a);
  h.yield = h.weld_yield;
}
