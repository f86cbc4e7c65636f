#include "materials/mat_creep.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"
#include "state/run_control.h"

namespace {

// Deck slots of the parameters and the slots of their curves (0: none).
constexpr int32_t s_e = 2, s_nu = 3, s_a = 7, s_b = 8, s_n = 9, s_c0 = 10, s_c1 = 11, s_c2 = 12,
                  s_c3 = 13;
constexpr int32_t curve_e = 22, curve_nu = 23, curve_a = 27;  // A..c3: 27..33

double parameter(const double* prm, int32_t k, double t) {
  const int32_t curve_slot = k == s_e ? curve_e : k == s_nu ? curve_nu : curve_a + (k - s_a);
  return parameter_or_curve(prm, k, curve_slot, t);
}

}  // namespace

double creep_plastic_fraction(double a_coef, double b_coef, double n, double ep, double u, double g,
                              int32_t& passes) {
  const double s0 = a_coef + b_coef * std::pow(ep, n);
  const double d = u - s0, e0 = d / (3.0 * g);
  double a = 1.0;
  passes = 0;
  while (passes < creep_plastic_max_passes) {
    ++passes;
    const double x = ep + a * e0;
    const double residual = a_coef + b_coef * std::pow(x, n) - u + a * d;
    if (std::fabs(residual) <= 0.001 * s0) break;
    double next = a - residual / (n * b_coef * e0 * std::pow(x, n - 1.0) + d);
    if (next < 0.0) next = 1e-4;
    if (next == a) break;
    a = next;
  }
  return a;
}

void mat_creep(const double* eps, const double* deps, double* sig, double* his, const double* prm,
               double& k1, double& k2) {
  double ep = his[0];
  const double ec = his[1], sc = his[2];
  double t = his[3], d = his[4];
  const double e = parameter(prm, s_e, t), nu = parameter(prm, s_nu, t);
  const double a_coef = parameter(prm, s_a, t), b_coef = parameter(prm, s_b, t),
               n = parameter(prm, s_n, t), c0 = parameter(prm, s_c0, t),
               c1 = parameter(prm, s_c1, t), c2 = parameter(prm, s_c2, t),
               c3 = parameter(prm, s_c3, t);
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  k1 = std::max(k1, g);
  k2 = std::max(k2, k);
  const double ev = eps[0] + eps[1] + eps[2] + his[13] + thermal_volumetric_strain(prm, t);
  const double p = -k * ev;
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  double el[6] = {his[6] + deps[0] - dv,  his[7] + deps[1] - dv,   his[8] + deps[2] - dv,
                  his[9] + 0.5 * deps[3], his[10] + 0.5 * deps[4], his[11] + 0.5 * deps[5]};
  double s[6];
  for (int i = 0; i < 6; ++i) s[i] = 2.0 * g * el[i];
  double u = von_mises_of(s);
  if (u == 0.0) u = 1e-20;

  // Creep, semi-implicit in the stress. The factor stays within [0, 1]: a
  // creep step can relax the stress to zero but never reverse it.
  const double y = std::max(0.5 * c1, c1 + c2 * ec + c3 * ec * ec);
  const double r = std::pow(sc / y, c0);
  const double slope = sc > 0.0 ? c0 * r / sc : 0.0;
  double dec = time_step * (r + 0.5 * (u - sc) * slope) / (1.0 + 1.5 * g * slope * time_step);
  double fc = 1.0 - 3.0 * g * dec / u;
  if (fc < 0.0 || fc > 1.0) {
    fc = std::clamp(fc, 0.0, 1.0);
    dec = (1.0 - fc) * u / (3.0 * g);
  }
  u *= fc;

  double dep = 0.0, fp = 1.0;
  const double s0 = a_coef + b_coef * std::pow(ep, n);
  if (s0 < u) {
    int32_t passes = 0;
    const double a = creep_plastic_fraction(a_coef, b_coef, n, ep, u, g, passes);
    const double diff = u - s0;
    dep = a * diff / (3.0 * g);
    ep += dep;
    fp = (u - a * diff) / u;
    u *= fp;
  }
  for (int i = 0; i < 6; ++i) {
    s[i] *= fc * fp;
    el[i] *= fc * fp;
  }
  if (rounded(slot(prm, slot_damage_type)) != 0) {
    double rate = 0.0;
    material_damage(prm, d, his[5], s, u, p, eps, ep, dep, rate, t, ev, global_axes);
  }
  store_stress(s, p, sig);
  const double cp = slot(prm, slot_heat_capacity);
  if (cp != 0.0) t += slot(prm, slot_work_conversion) * (dep + dec) * u / (slot(prm, 1) * cp);
  his[0] = ep;
  his[1] = ec + dec;
  his[2] = u;
  his[3] = t;
  his[4] = d;
  for (int i = 0; i < 6; ++i) his[6 + i] = el[i];
}

void init_mat_creep(double* prm, double* sig, double* his) {
  const double t = his[3];
  if (rounded(slot(prm, curve_a + (s_c0 - s_a))) == 0 && prm[s_c0 - 1] == 0.0) prm[s_c0 - 1] = 1.0;
  if (rounded(slot(prm, curve_a + (s_c1 - s_a))) == 0 && prm[s_c1 - 1] == 0.0) prm[s_c1 - 1] = 1e20;
  const double e = parameter(prm, s_e, t), nu = parameter(prm, s_nu, t);
  const double a_coef = parameter(prm, s_a, t), b_coef = parameter(prm, s_b, t),
               n = parameter(prm, s_n, t);
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  bool stressed = false;
  for (int i = 0; i < 6; ++i) stressed = stressed || sig[i] != 0.0;
  if (stressed) {
    double normal[3];
    for (int i = 0; i < 3; ++i)
      normal[i] = (sig[i] - nu * (sig[(i + 1) % 3] + sig[(i + 2) % 3])) / e;
    const double sum = normal[0] + normal[1] + normal[2];
    his[13] = sum;
    for (int i = 0; i < 3; ++i) his[6 + i] = normal[i] - sum / 3.0;
    for (int i = 3; i < 6; ++i) his[6 + i] = sig[i] / (2.0 * g);
  } else {
    const double pre =
        -slot(prm, slot_heat_expansion) * (t - slot(prm, slot_reference_temperature)) * k;
    sig[0] = sig[1] = sig[2] = pre;
    for (int i = 6; i < 12; ++i) his[i] = 0.0;
    his[13] = 0.0;
  }
  his[12] = a_coef + b_coef * std::pow(his[0], n);
}
