#include "materials/mat_johnson_cook.h"

#include <algorithm>
#include <cmath>

#include "materials/damage_models.h"
#include "materials/material_common.h"
#include "materials/yield_functions.h"
#include "state/run_control.h"

void mat_jc(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
            const double* prm) {
  const double g = slot(prm, slot_shear_modulus), k = slot(prm, slot_bulk_modulus);
  const double a = slot(prm, jc::a), b = slot(prm, jc::b), n = slot(prm, jc::n);
  const double c = slot(prm, jc::c), m = slot(prm, jc::m), t0 = slot(prm, jc::t0);
  const double tm = slot(prm, jc::tm), eps0 = slot(prm, jc::eps0), cp = slot(prm, jc::cp);
  const double kq = slot(prm, jc::k), dd = slot(prm, jc::d), ee = slot(prm, jc::e);
  const double transition = slot(prm, jc::transition), limit = slot(prm, jc::limit);
  jc::History h(his);
  double epsp = h.ep, rate = h.rate, t = h.temperature, d = h.damage;

  double a1 = a, b1 = b;
  if (transition > epsp && a > h.weld_yield) {
    b1 = b + (a - h.weld_yield) / std::pow(transition, n);
    a1 = h.weld_yield;
  }
  const double mean = mean_normal(sig);
  const double ev = eps[0] + eps[1] + eps[2] -
                    slot(prm, slot_heat_expansion) * (t - slot(prm, slot_reference_temperature));
  double p = -k * ev;
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  const double de[6] = {deps[0] - dv, deps[1] - dv, deps[2] - dv,
                        0.5 * deps[3], 0.5 * deps[4], 0.5 * deps[5]};
  double s[6];
  for (int i = 0; i < 6; ++i) s[i] = (i < 3 ? sig[i] - mean : sig[i]) + 2.0 * g * de[i];
  const double theta =
      (m != 0.0 && t > t0) ? std::max(limit, dd - ee * std::pow((t - t0) / (tm - t0), m)) : 1.0;
  double u = 1.0;
  if (c != 0.0) {
    const double dede = de[0] * de[0] + de[1] * de[1] + de[2] * de[2] +
                        2.0 * (de[3] * de[3] + de[4] * de[4] + de[5] * de[5]);
    rate = 0.9 * rate + 0.1 * rate_over_step(std::sqrt(2.0 / 3.0 * dede), time_step);
    if (rate > eps0) u = 1.0 + c * std::log(rate / eps0);
  }
  // A softening law (B < 0) reaches 0 and stays there: a negative yield
  // stress would turn the return around.
  double sig_y = std::max(0.0, a1 + b1 * std::pow(epsp, n)) * theta * u;
  double equivalent = 0.0, estimate = 0.0, dep = 0.0;
  int32_t flag = 0;
  VONMISES_1(&g, &sig_y, &equivalent, s, &estimate, &flag);
  if (flag == 1) {
    const double probe = theta * u * std::max(0.0, a1 + b1 * std::pow(epsp + estimate, n));
    VONMISES_2(&sig_y, &probe, &equivalent, s, &estimate, &epsp, &dep);
    if (cp != 0.0) t = std::min(t + kq * equivalent * dep / (slot(prm, slot_density) * cp), tm);
  }
  if (rounded(slot(prm, slot_damage_type)) != 0)
    material_damage(prm, d, h.damage2, s, equivalent, p, eps, epsp, dep, rate, t, ev, global_axes);
  const int32_t erosion = rounded(slot(prm, slot_erosion_flag));
  if (d >= 1.0 && erosion <= 1) {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
    p = failed_point_pressure(p);
    if (erosion == 1) ++nfail;
  }
  store_stress(s, p, sig);
  h.yield = sig_y / u;
  h.ep = epsp;
  h.rate = rate;
  h.temperature = t;
  h.damage = d;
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
