#include "materials/mat_visco_plastic.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/yield_functions.h"
#include "numerics/curves/curve_table.h"
#include "state/expression_state.h"
#include "state/run_control.h"

namespace {

using namespace visco;

double voce(const double* prm, double ep) {
  return slot(prm, sigma0) + slot(prm, q1) * (1.0 - std::exp(-slot(prm, c1) * ep)) +
         slot(prm, q2) * (1.0 - std::exp(-slot(prm, c2) * ep));
}

}  // namespace

double visco_plastic_thermal_factor(const double* prm, double t) {
  const double m = slot(prm, softening), t0 = slot(prm, t_low), tm = slot(prm, t_melt);
  if (m == 0.0 || tm <= t0) return 1.0;
  if (t >= tm) return 0.0;
  // Below T0 the material is not softened (no power of a negative base).
  return 1.0 - std::pow(std::max(0.0, (t - t0) / (tm - t0)), m);
}

double visco_plastic_pressure_factor(const double* prm, double p) {
  const double beta = slot(prm, pressure_slope);
  if (beta == 0.0) return 1.0;
  return std::min(1.5, std::max(0.5, 1.0 + beta * p / slot(prm, sigma0)));
}

void mat_visco_plastic(const double* eps, const double* deps, double* sig, int32_t& nfail,
                       double* his, const double* prm, double& k4, double& k1, double& k3) {
  const double g = slot(prm, slot_shear_modulus), k = slot(prm, slot_bulk_modulus);
  visco::History h(his);
  double ep = h.ep, d = h.damage, t = h.temperature;
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  const double* e0 = h.elastic_strain;
  double e[6] = {e0[0] + deps[0] - dv,   e0[1] + deps[1] - dv,   e0[2] + deps[2] - dv,
                 e0[3] + 0.5 * deps[3], e0[4] + 0.5 * deps[4], e0[5] + 0.5 * deps[5]};
  double s[6];
  for (int i = 0; i < 6; ++i) s[i] = 2.0 * g * e[i];
  const double evt = eps[0] + eps[1] + eps[2];
  const double bar[6] = {eps[0] - evt / 3.0, eps[1] - evt / 3.0, eps[2] - evt / 3.0,
                         0.5 * eps[3],       0.5 * eps[4],       0.5 * eps[5]};
  const double y_total = std::sqrt(2.0 / 3.0 *
                                   (bar[0] * bar[0] + bar[1] * bar[1] + bar[2] * bar[2] +
                                    2.0 * (bar[3] * bar[3] + bar[4] * bar[4] + bar[5] * bar[5])));
  const double ev =
      evt - slot(prm, slot_heat_expansion) * (t - slot(prm, slot_reference_temperature));
  const double p = -k * ev;
  const double factor =
      visco_plastic_thermal_factor(prm, t) * visco_plastic_pressure_factor(prm, p);
  double sig_y = voce(prm, ep) * factor;
  double equivalent = 0.0, estimate = 0.0, dep = 0.0;
  int32_t flag = 0;
  VONMISES_1(&g, &sig_y, &equivalent, s, &estimate, &flag);
  if (flag == 1) {
    const double trial = equivalent;
    const double probe = factor * voce(prm, ep + estimate);
    VONMISES_2(&sig_y, &probe, &equivalent, s, &estimate, &ep, &dep);
    const double ratio = trial > 0.0 ? equivalent / trial : 0.0;
    for (double& x : e) x *= ratio;
    const double cp = slot(prm, slot_heat_capacity);
    if (cp != 0.0) t += dep * slot(prm, slot_work_conversion) * equivalent / (cp * slot(prm, slot_density));
  }
  const int32_t damage_type = rounded(slot(prm, slot_damage_type));
  if (damage_type != 0) {
    double rate = dep / time_step;
    material_damage(prm, d, h.damage2, s, equivalent, p, eps, ep, dep, rate, t, ev, global_axes);
  }
  store_stress(s, p, sig);
  const double alpha = slot(prm, stiffening);
  double stiffening_energy = 0.0;
  if (alpha != 0.0) {
    for (int i = 0; i < 6; ++i) sig[i] += 2.0 * g * alpha * y_total * bar[i];
    k1 = std::max(k1, g * (1.0 + 2.0 * alpha * y_total));
    stiffening_energy = alpha * y_total * y_total * y_total * g;
  } else {
    k1 = std::max(k1, g);
  }
  const int32_t curve = rounded(slot(prm, viscosity_curve));
  if (time_step > 1e-20 && curve != 0) {
    const double cdec = slot(prm, filter_time);
    const double f = cdec != 0.0 ? std::exp(-time_step / cdec) : 0.0;
    k4 = f;
    double* rate = h.rate;
    for (int i = 0; i < 6; ++i)
      rate[i] = f * rate[i] + (1.0 - f) * (i < 3 ? deps[i] : 0.5 * deps[i]) / time_step;
    const double q = std::sqrt(2.0 / 3.0 *
                               (rate[0] * rate[0] + rate[1] * rate[1] + rate[2] * rate[2] +
                                2.0 * (rate[3] * rate[3] + rate[4] * rate[4] + rate[5] * rate[5])));
    if (q > 0.0) {
      EvaluationContext& c = evaluation_context();
      c.cell[cell_p] = p;
      c.cell[cell_epsp] = ep;
      c.cell[cell_sigy0] = slot(prm, sigma0);
      c.cell[cell_T] = t;
      c.cell[cell_rate] = q;
      c.cell[cell_egeo] = y_total;
      c.cell[cell_dmg] = std::min(1.0, d);
      double eta = 0.0;
      eta = load_curve_value(curve, q);
      for (int i = 0; i < 6; ++i) sig[i] += eta * rate[i];
      k3 = std::max(k3, eta / std::sqrt(2.0 * slot(prm, slot_density) *
                                           slot(prm, slot_elastic_shear_modulus)));
    }
  }
  double returned = equivalent, carried = p;
  if (damage_type != 0 && d >= 1.0 && rounded(slot(prm, slot_erosion_flag)) <= 1) {
    carried = failed_point_pressure(p);
    sig[0] = sig[1] = sig[2] = -carried;
    sig[3] = sig[4] = sig[5] = 0.0;
    returned = 0.0;
    if (rounded(slot(prm, slot_erosion_flag)) == 1) {
      ++nfail;
      raise_erosion_in_step();
    }
  }
  h.energy = stiffening_energy + 0.5 * (carried * carried / k + (returned * returned / 3.0) / g);
  h.ep = ep;
  h.damage = d;
  h.temperature = t;
  for (int i = 0; i < 6; ++i) h.elastic_strain[i] = e[i];
}

void init_mat_visco_plastic(double* prm, double* sig, double* his, double& unused) {
  const double t_ref = slot(prm, slot_reference_temperature);
  visco::History h(his);
  if (h.temperature == 0.0) h.temperature = t_ref;
  const double pre =
      -slot(prm, slot_bulk_modulus) * slot(prm, slot_heat_expansion) * (h.temperature - t_ref);
  sig[0] = sig[1] = sig[2] = pre;
  h.damage2 = h.damage;
  unused = 0.0;
}
