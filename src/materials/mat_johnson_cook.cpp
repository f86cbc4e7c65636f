#include "materials/mat_johnson_cook.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/yield_functions.h"
#include "state/run_control.h"

void mat_jc(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
            const double* prm) {
  const double g = slot(prm, slot_shear_modulus), k = slot(prm, slot_bulk_modulus);
  const double a = slot(prm, 7), b = slot(prm, 8), n = slot(prm, 9), c = slot(prm, 10);
  const double m = slot(prm, 11), t0 = slot(prm, 12), tm = slot(prm, 13), eps0 = slot(prm, 14);
  const double cp = slot(prm, 15), kq = slot(prm, 16), dd = slot(prm, 17), ee = slot(prm, 18);
  const double transition = slot(prm, 19), limit = slot(prm, 20);
  double epsp = his[0], rate = his[1], t = his[2], d = his[3];

  double a1 = a, b1 = b;
  if (transition > epsp && a > his[5]) {
    b1 = b + (a - his[5]) / std::pow(transition, n);
    a1 = his[5];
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
    if (cp != 0.0) t = std::min(t + kq * equivalent * dep / (slot(prm, 1) * cp), tm);
  }
  if (rounded(slot(prm, slot_damage_type)) != 0)
    material_damage(prm, d, his[4], s, equivalent, p, eps, epsp, dep, rate, t, ev, global_axes);
  const int32_t erosion = rounded(slot(prm, slot_erosion_flag));
  if (d >= 1.0 && erosion <= 1) {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
    p = failed_point_pressure(p);
    if (erosion == 1) ++nfail;
  }
  store_stress(s, p, sig);
  his[6] = sig_y / u;
  his[0] = epsp;
  his[1] = rate;
  his[2] = t;
  his[3] = d;
}

void init_mat_jc(double* prm, double* sig, double* his) {
  const double t0 = slot(prm, 12), t_ref = slot(prm, slot_reference_temperature);
  if (his[2] == 0.0) his[2] = t0 != 0.0 ? t0 : t_ref;
  const double pre = -slot(prm, slot_bulk_modulus) * slot(prm, slot_heat_expansion) *
                     (his[2] - t_ref);
  sig[0] = sig[1] = sig[2] = pre;
  if (rounded(slot(prm, 70)) != 0) {
    if (prm[slot_heat_capacity - 1] == 0.0) prm[slot_heat_capacity - 1] = slot(prm, 15);
    if (prm[slot_work_conversion - 1] == 0.0) prm[slot_work_conversion - 1] = slot(prm, 16);
  }
  if (rounded(slot(prm, slot_damage_type)) == 1) {
    if (prm[86] == 0.0) prm[86] = slot(prm, 14) != 0.0 ? slot(prm, 14) : 1.0;
    if (prm[87] == 0.0) prm[87] = t0;
    if (prm[88] == 0.0) prm[88] = slot(prm, 13);
  }
  if (prm[16] == 0.0) prm[16] = 1.0;
  if (prm[17] == 0.0) prm[17] = 1.0;
  if (prm[18] == 0.0) prm[18] = 1.0;
  if (his[5] == 0.0) his[5] = slot(prm, 7);
  his[6] = his[5];
}
