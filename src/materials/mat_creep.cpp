#include "materials/mat_creep.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"
#include "state/run_control.h"

namespace {

// Parameter slot k at temperature t: its curve's value where it has one.
double parameter(const double* prm, int32_t k, double t) {
  return parameter_or_curve(prm, k, creep::curve_of(k), t);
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
  creep::History h(his);
  double ep = h.ep;
  const double ec = h.creep_strain, sc = h.last_stress;
  double t = h.temperature, d = h.damage;
  const double e = parameter(prm, slot_youngs_modulus, t);
  const double nu = parameter(prm, slot_poissons_ratio, t);
  const double a_coef = parameter(prm, creep::a, t), b_coef = parameter(prm, creep::b, t),
               n = parameter(prm, creep::n, t), c0 = parameter(prm, creep::c0, t),
               c1 = parameter(prm, creep::c1, t), c2 = parameter(prm, creep::c2, t),
               c3 = parameter(prm, creep::c3, t);
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  k1 = std::max(k1, g);
  k2 = std::max(k2, k);
  const double ev = eps[0] + eps[1] + eps[2] + h.volume_offset + thermal_volumetric_strain(prm, t);
  const double p = -k * ev;
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  const double* e0 = h.elastic_strain;
  double el[6] = {e0[0] + deps[0] - dv,  e0[1] + deps[1] - dv,   e0[2] + deps[2] - dv,
                  e0[3] + 0.5 * deps[3], e0[4] + 0.5 * deps[4], e0[5] + 0.5 * deps[5]};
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
    material_damage(prm, d, h.damage2, s, u, p, eps, ep, dep, rate, t, ev, global_axes);
  }
  store_stress(s, p, sig);
  const double cp = slot(prm, slot_heat_capacity);
  if (cp != 0.0) t += slot(prm, slot_work_conversion) * (dep + dec) * u / (slot(prm, slot_density) * cp);
  h.ep = ep;
  h.creep_strain = ec + dec;
  h.last_stress = u;
  h.temperature = t;
  h.damage = d;
  for (int i = 0; i < 6; ++i) h.elastic_strain[i] = el[i];
}

void init_mat_creep(double* prm, double* sig, double* his) {
  creep::History h(his);
  const double t = h.temperature;
  // c0 and c1 take their defaults where neither a value nor a curve is given.
  for (const int32_t k : {creep::c0, creep::c1})
    if (rounded(slot(prm, creep::curve_of(k))) == 0 && slot(prm, k) == 0.0)
      set_slot(prm, k, field_default(*field_of_slot(creep::fields, k), 1.0));
  const double e = parameter(prm, slot_youngs_modulus, t);
  const double nu = parameter(prm, slot_poissons_ratio, t);
  const double a_coef = parameter(prm, creep::a, t), b_coef = parameter(prm, creep::b, t),
               n = parameter(prm, creep::n, t);
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  bool stressed = false;
  for (int i = 0; i < 6; ++i) stressed = stressed || sig[i] != 0.0;
  if (stressed) {
    double normal[3];
    for (int i = 0; i < 3; ++i)
      normal[i] = (sig[i] - nu * (sig[(i + 1) % 3] + sig[(i + 2) % 3])) / e;
    const double sum = normal[0] + normal[1] + normal[2];
    h.volume_offset = sum;
    for (int i = 0; i < 3; ++i) h.elastic_strain[i] = normal[i] - sum / 3.0;
    for (int i = 3; i < 6; ++i) h.elastic_strain[i] = sig[i] / (2.0 * g);
  } else {
    const double pre =
        -slot(prm, slot_heat_expansion) * (t - slot(prm, slot_reference_temperature)) * k;
    sig[0] = sig[1] = sig[2] = pre;
    for (int i = 0; i < 6; ++i) h.elastic_strain[i] = 0.0;
    h.volume_offset = 0.0;
  }
  h.initial_yield = a_coef + b_coef * std::pow(h.ep, n);
}
