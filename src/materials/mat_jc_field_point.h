// The point update of material type 29 (*MAT_JC_FIELD), written once for
// the host model (mat_jc_field) and the device unit. Every parameter of the
// update lives in the point's own history (evaluated at set-up from the
// functions of the position), so the update reads nothing but the history,
// the erosion flag and the step.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_common.h"
#include "materials/yield_point.h"
#include "maths/tensor_kernels.h"
#include "platform/host_device.h"

namespace jc_field {

// History positions (from 0) of the point's parameters and state: the
// density, G and K, A to c2 (slots 7 to 19 in order), then the state.
enum : int32_t {
  h_rho = 0,
  h_g,
  h_k,
  h_a,
  h_b,
  h_n,
  h_c,
  h_m,
  h_t0,
  h_tm,
  h_eps0,
  h_cp,
  h_kq,
  h_wc0,
  h_c1,
  h_c2,
  h_epsp,    // plastic strain
  h_damage,  // damage (work fraction)
  h_temperature,
  h_rate,  // filtered strain rate
  h_wc,    // current critical work
  h_yield  // yield stress without the rate factor
};
inline constexpr int32_t history_length = h_yield + 1;

// The thermal softening factor with the point's T0, Tm and m: 1 at or
// below T0, at most 0.99 softened above Tm.
KESTOVA_HOST_DEVICE inline double softening(const double* his, double t) {
  const double m = his[h_m];
  if (m == 0.0) return 1.0;
  const double ratio = (t - his[h_t0]) / (his[h_tm] - his[h_t0]);
  if (ratio <= 0.0) return 1.0;
  return 1.0 - std::pow(ratio < 0.99 ? ratio : 0.99, m);
}

// One point: the stress sig updated from the total strain eps and the
// increment deps (engineering shears) over the step dt; erosion the
// damage property's failure code. A point whose damage reached 1 with a
// code of 0 or 1 keeps only a compressive pressure. Returns whether the
// point failed (code 1).
KESTOVA_HOST_DEVICE inline bool point_update(const double* eps, const double* deps, double* sig, double* his,
                                             int32_t erosion, double dt) {
  const double g = his[h_g], k = his[h_k];
  const double a = his[h_a], b = his[h_b], n = his[h_n], c = his[h_c];
  double ep = his[h_epsp], d = his[h_damage], t = his[h_temperature], rate = his[h_rate];
  const double big_n = k * (eps[0] + eps[1] + eps[2]);
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  const double de[6] = {deps[0] - dv,  deps[1] - dv,  deps[2] - dv,
                        0.5 * deps[3], 0.5 * deps[4], 0.5 * deps[5]};
  double s[6];
  deviatoric_trial(sig, deps, g, s);
  const double dede = de[0] * de[0] + de[1] * de[1] + de[2] * de[2] +
                      2.0 * (de[3] * de[3] + de[4] * de[4] + de[5] * de[5]);
  rate = 0.9 * rate + 0.1 * rate_over_step(std::sqrt(2.0 / 3.0 * dede), dt);
  const double u = (c != 0.0 && rate > his[h_eps0]) ? 1.0 + c * std::log(rate / his[h_eps0]) : 1.0;
  const double theta = softening(his, t);
  const double sig_y = (a + b * std::pow(ep, n)) * u * theta;
  double estimate = 0.0, dep = 0.0;
  int32_t flag = 0;
  double equivalent = yield_point::von_mises(s);
  yield_point::decision(g, sig_y, equivalent, estimate, flag);
  if (flag == 1) {
    const double probe = u * theta * (a + b * std::pow(ep + estimate, n));
    yield_point::von_mises_return(sig_y, probe, equivalent, s, estimate, ep, dep);
    const double cp = his[h_cp];
    if (cp != 0.0) {
      const double heated = t + his[h_kq] * equivalent * dep / (his[h_rho] * cp);
      t = his[h_tm] < heated ? his[h_tm] : heated;
    }
  }
  double wc = his[h_wc];
  if (his[h_wc0] != 0.0) {
    wc = his[h_wc0];
    if (his[h_c1] != 0.0) wc *= std::pow(1.0 + his[h_c1] * rate_over_step(dep, dt), his[h_c2]);
    const double total[6] = {s[0] + big_n, s[1] + big_n, s[2] + big_n, s[3], s[4], s[5]};
    double l[3];
    tensor_kernels::symmetric_eigenvalues(total, l);
    d += (l[0] > 0.0 ? l[0] : 0.0) * dep / wc;
  }
  double p = -big_n;
  bool failed = false;
  if (d >= 1.0 && erosion <= 1) {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
    p = failed_point_pressure(p);
    failed = erosion == 1;
  }
  store_stress(s, p, sig);
  his[h_epsp] = ep;
  his[h_damage] = d;
  his[h_temperature] = t;
  his[h_rate] = rate;
  his[h_wc] = wc;
  his[h_yield] = theta * (a + b * std::pow(ep, n));
  return failed;
}

}  // namespace jc_field
