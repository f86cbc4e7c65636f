#include "materials/mat_hss.h"

#include <algorithm>
#include <cmath>

#include "materials/damage_models.h"
#include "materials/material_common.h"
#include "materials/yield_functions.h"
#include "numerics/curves/curve_table.h"
#include "state/run_control.h"

int32_t hss_hosford_exponent(double hosford) {
  return 2 * rounded(hosford / 2.0);
}

void mat_hss(const double* eps, const double* deps, double* sig, double* his, const double* prm,
             double& k4, double& k3, int32_t& nfail, int32_t /*elem*/, int32_t /*ip*/) {
  const double dt = time_step;
  hss::History h(his);
  double f = 1.0;
  const double eps0_soft = slot(prm, hss::eps0_soft);
  if (eps0_soft <= h.localisation)
    f = 1.0 - slot(prm, hss::eta_soft) * (1.0 - std::exp(-(h.localisation - eps0_soft) *
                                                         slot(prm, hss::c_soft) * h.length_ratio));
  double t = h.temperature;
  const double e = parameter_or_curve(prm, slot_youngs_modulus, hss::e_curve, t),
               nu = parameter_or_curve(prm, slot_poissons_ratio, hss::nu_curve, t);
  const double cp = parameter_or_curve(prm, slot_heat_capacity, slot_heat_capacity_curve, t);
  const double a_coef = parameter_or_curve(prm, hss::a, hss::a_curve, t),
               b_coef = parameter_or_curve(prm, hss::b, hss::b_curve, t),
               n = parameter_or_curve(prm, hss::n, hss::n_curve, t);
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  const double rho = slot(prm, slot_density);
  const double ev = eps[0] + eps[1] + eps[2] + thermal_volumetric_strain(prm, t);
  double p = -k * ev;
  const int32_t setting = rounded(slot(prm, slot_erosion_flag));
  double d = h.damage;
  double s[6] = {0, 0, 0, 0, 0, 0};
  if (d < 1.0 || setting > 1) {
    double* el = h.elastic;
    double* rate = h.rate;
    const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
    const double de[6] = {deps[0] - dv,  deps[1] - dv,  deps[2] - dv,
                          0.5 * deps[3], 0.5 * deps[4], 0.5 * deps[5]};
    for (int i = 0; i < 6; ++i) {
      el[i] += de[i];
      s[i] = 2.0 * g * el[i];
    }
    const double a = std::exp(-dt / slot(prm, hss::cdec));
    k4 = a;
    // The set-up cycle runs with the step still at 1e-20: a round-off strain
    // there is no rate, so the step's rate counts as 0.
    const bool timed = dt > 1e-20;
    for (int i = 0; i < 6; ++i) rate[i] = a * rate[i] + (1.0 - a) * (timed ? de[i] / dt : 0.0);
    const double req =
        std::sqrt(2.0 / 3.0 *
                  (rate[0] * rate[0] + rate[1] * rate[1] + rate[2] * rate[2] +
                   2.0 * (rate[3] * rate[3] + rate[4] * rate[4] + rate[5] * rate[5])));
    const double wave = std::sqrt(2.0 * e * rho);
    const int32_t viscous = rounded(slot(prm, hss::viscous_curve));
    double sv = 0.0;
    if (viscous == 0 || req == 0.0) {
      sv = slot(prm, hss::c) * req;
      k3 = std::max(k3, slot(prm, hss::c) / wave);
    } else {
      double above = 0.0;
      sv = load_curve_value(viscous, req);
      above = load_curve_value(viscous, 1.01 * req);
      k3 = std::max(k3, (above - sv) / (0.01 * req * wave));
    }
    const double triax = slot(prm, hss::triax);
    auto yield = [&](double ep) {
      const double s0 = (a_coef + b_coef * std::pow(ep, n)) * f;
      return s0 + triax * std::max(0.0, s0 + 3.0 * p);
    };
    double ep = h.ep, dep = 0.0, sig_y = yield(ep), equivalent = 0.0, estimate = 0.0;
    const int32_t m = hss_hosford_exponent(slot(prm, hss::hosford));
    int32_t flag = 0;
    if (m == 0) {
      VONMISES_1(&g, &sig_y, &equivalent, s, &estimate, &flag);
      if (flag == 1) {
        const double probe = yield(ep + estimate);
        VONMISES_2(&sig_y, &probe, &equivalent, s, &estimate, &ep, &dep);
      }
    } else {
      double phi = 0.0, principal[3];
      HOSFORD_1(&g, &m, &sig_y, &equivalent, &phi, s, principal, &estimate, &flag);
      if (flag == 1) {
        const double probe = yield(ep + estimate);
        HOSFORD_2(&g, &m, &sig_y, &probe, &equivalent, &phi, s, principal, &estimate, &ep, &dep);
      }
    }
    if (flag == 1) {
      for (int i = 0; i < 6; ++i) el[i] = s[i] / (2.0 * g);
      if (cp != 0.0) t += equivalent * dep * slot(prm, slot_work_conversion) / (rho * cp);
    }
    h.ep = ep;
    h.yield = yield(ep);
    double tmax = slot(prm, hss::tmax_soft);
    if (eps0_soft != 0.0 && t < tmax) {
      const double tau = eps0_soft / slot(prm, hss::edot_soft);
      const double z = std::exp(-dt / tau);
      h.localisation = std::max(h.localisation, h.localisation * z + (1.0 - z) * dep * tau / dt);
    }
    if (req > 0.0)
      for (int i = 0; i < 6; ++i) s[i] += sv * rate[i] / req;
    const int32_t damage_type = rounded(slot(prm, slot_damage_type));
    if (damage_type != 0) {
      double t_damage = t + slot(prm, hss::damage_heating) * (1.0 - f);
      double vm = von_mises_of(s), rate_eq = req;
      // The point keeps no material axes: the global ones go to the damage model.
      DAMAGE(&damage_type, &setting, prm + slot_damage_fields - 1, prm + slot_damage_parameters - 1,
             &h.damage1, &h.damage2, s, &vm, &p, eps, &h.ep, &dep, &rate_eq, &t_damage, &ev,
             global_axes);
      d = std::max(h.damage1, h.damage2);
    }
  }
  if (d >= 1.0 && setting < 2) {
    for (double& c : s) c = 0.0;
    p = failed_point_pressure(p);
    if (setting == 1) ++nfail;
  }
  store_stress(s, p, sig);
  h.temperature = t;
  h.damage = d;
  h.softening = 1.0 - f;
}

void init_mat_hss(double* prm, double* his, double vol) {
  apply_field_defaults(hss::fields, prm, 1.0);
  const double lref = slot(prm, hss::lref_soft);
  hss::History(his).length_ratio = lref != 0.0 ? std::cbrt(vol) / lref : 1.0;
}
