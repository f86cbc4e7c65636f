// The point update of material type 50 (*MAT_HSS), written once for the
// host model (mat_hss) and its device unit: elastic constants and hardening
// optionally curves of the temperature, a triaxiality term in the yield
// stress, a von Mises or Hosford yield surface, a viscous overstress from a
// filtered strain rate, adiabatic heating, a size-regularised softening
// past a localisation strain, and the damage step.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "materials/damage_point.h"
#include "materials/material_common.h"
#include "materials/yield_point.h"
#include "platform/host_device.h"
#include "state/material_slots.h"

namespace hss {

// Parameter slots (1 to 5: density, E, nu, damage and thermal property; 78
// the heat capacity curve of the thermal property).
inline constexpr int32_t a = 7;                // yield stress, constant term
inline constexpr int32_t b = 8;                // hardening coefficient
inline constexpr int32_t n = 9;                // hardening exponent
inline constexpr int32_t c = 10;               // viscous coefficient
inline constexpr int32_t cdec = 11;            // decay time of the strain-rate filter
inline constexpr int32_t triax = 12;           // pressure factor of the yield stress
inline constexpr int32_t hosford = 13;         // Hosford exponent (0 von Mises)
inline constexpr int32_t edot_soft = 15;       // reference rate of the localisation measure
inline constexpr int32_t eps0_soft = 16;       // localisation strain at which softening starts
inline constexpr int32_t c_soft = 17;          // softening rate
inline constexpr int32_t eta_soft = 18;        // largest relative loss of strength
inline constexpr int32_t tmax_soft = 19;       // temperature above which the measure stops growing
inline constexpr int32_t lref_soft = 20;       // reference length of the softening regularisation
inline constexpr int32_t damage_heating = 21;  // temperature rise of the damage evaluation
// Record indices of the curves over the temperature of E, nu, A, B, n and of
// the viscous stress over the strain rate, as the report stores them.
inline constexpr int32_t e_curve = 31, nu_curve = 32, a_curve = 33, b_curve = 34, n_curve = 35,
                         viscous_curve = 36;

// The history words of a point.
struct History {
  double& ep;           // plastic strain
  double& temperature;  // temperature
  double& damage1;      // the two damage values of the damage model
  double& damage2;
  double& damage;        // damage
  double& yield;         // yield stress of the last step
  double& localisation;  // localisation measure
  double& softening;     // relative loss of strength
  double* rate;          // 6 words: filtered deviatoric strain rate
  double* elastic;       // 6 words: elastic deviatoric strain (tensor shears)
  double& length_ratio;  // regularisation ratio
  KESTOVA_HOST_DEVICE explicit History(double* his)
      : ep(his[0]),
        temperature(his[1]),
        damage1(his[2]),
        damage2(his[3]),
        damage(his[4]),
        yield(his[5]),
        localisation(his[6]),
        softening(his[7]),
        rate(his + 8),
        elastic(his + 14),
        length_ratio(his[20]) {}
};


// History values a point.
inline constexpr int32_t history_length = 21;

// The even Hosford exponent of the deck value (twice the nearest integer to
// half of it, halves away from zero); 0 selects von Mises.
inline int32_t hosford_exponent(double hosford) { return 2 * rounded(hosford / 2.0); }

// The constants of a point update, taken from the parameter block; a curve
// record of 0 means the constant.
struct PointConstants {
  double density = 0.0, e = 0.0, nu = 0.0, heat_capacity = 0.0, a = 0.0, b = 0.0, n = 0.0;
  int32_t e_curve = 0, nu_curve = 0, heat_capacity_curve = 0, a_curve = 0, b_curve = 0, n_curve = 0;
  int32_t viscous_curve = 0, expansion_curve = 0;
  double heat_expansion = 0.0, reference_temperature = 0.0, work_conversion = 0.0;
  double c = 0.0, cdec = 0.0, triax = 0.0;
  int32_t hosford = 0;
  double edot_soft = 0.0, eps0_soft = 0.0, c_soft = 0.0, eta_soft = 0.0, tmax_soft = 0.0;
  double damage_heating = 0.0;
  damage_point::Constants damage;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  auto at = [&](int32_t k) { return prm[k - 1]; };
  q.density = at(slot_density);
  q.e = at(slot_youngs_modulus);
  q.nu = at(slot_poissons_ratio);
  q.heat_capacity = at(slot_heat_capacity);
  q.a = at(a);
  q.b = at(b);
  q.n = at(n);
  q.e_curve = rounded(at(e_curve));
  q.nu_curve = rounded(at(nu_curve));
  q.heat_capacity_curve = rounded(at(slot_heat_capacity_curve));
  q.a_curve = rounded(at(a_curve));
  q.b_curve = rounded(at(b_curve));
  q.n_curve = rounded(at(n_curve));
  q.viscous_curve = rounded(at(viscous_curve));
  q.expansion_curve = rounded(at(slot_heat_expansion_curve));
  q.heat_expansion = at(slot_heat_expansion);
  q.reference_temperature = at(slot_reference_temperature);
  q.work_conversion = at(slot_work_conversion);
  q.c = at(c);
  q.cdec = at(cdec);
  q.triax = at(triax);
  q.hosford = hosford_exponent(at(hosford));
  q.edot_soft = at(edot_soft);
  q.eps0_soft = at(eps0_soft);
  q.c_soft = at(c_soft);
  q.eta_soft = at(eta_soft);
  q.tmax_soft = at(tmax_soft);
  q.damage_heating = at(damage_heating);
  q.damage = damage_point::constants(prm);
  return q;
}

// What a point update hands back: whether the point failed under erosion
// flag 1, and, when the point was updated, the filter factor of its strain
// rate (stiffness word 4) and its viscous stiffness term (word 3).
struct PointResult {
  bool failed = false;
  bool updated = false;
  double filter = 0.0;
  double viscous = 0.0;
};

// One point: sig replaced from the total strain eps and the increment deps
// (engineering shears); his the point's history, dt the step.
// curves.value(record, x) is the value of curve record (counted from 1) at
// x. damage(d1, d2, s, equivalent, p, eps, plastic strain, increment, rate,
// temperature, volumetric strain) is the damage step, called for a damage
// type.
template <typename Curves, typename Damage>
KESTOVA_HOST_DEVICE inline PointResult point_update(const PointConstants& q, const double* eps,
                                                    const double* deps, double* sig, double* his,
                                                    double dt, const Curves& curves, Damage damage_step) {
  PointResult result;
  History h(his);
  auto constant_or_curve = [&](double value, int32_t curve, double x) {
    return curve == 0 ? value : curves.value(curve, x);
  };
  double f = 1.0;
  const double eps0_soft = q.eps0_soft;
  if (eps0_soft <= h.localisation)
    f = 1.0 - q.eta_soft * (1.0 - std::exp(-(h.localisation - eps0_soft) * q.c_soft * h.length_ratio));
  double t = h.temperature;
  const double e = constant_or_curve(q.e, q.e_curve, t), nu = constant_or_curve(q.nu, q.nu_curve, t);
  const double cp = constant_or_curve(q.heat_capacity, q.heat_capacity_curve, t);
  const double a_coef = constant_or_curve(q.a, q.a_curve, t), b_coef = constant_or_curve(q.b, q.b_curve, t),
               n = constant_or_curve(q.n, q.n_curve, t);
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  const double rho = q.density;
  const double thermal =
      q.expansion_curve == 0
          ? thermal_volumetric_strain_constant(t, q.reference_temperature, q.heat_expansion)
          : 3.0 * (curves.value(q.expansion_curve, q.reference_temperature) - curves.value(q.expansion_curve, t));
  const double ev = eps[0] + eps[1] + eps[2] + thermal;
  double p = -k * ev;
  const int32_t setting = q.damage.erosion_flag;
  double d = h.damage;
  double s[6] = {0, 0, 0, 0, 0, 0};
  if (d < 1.0 || setting > 1) {
    double* el = h.elastic;
    double* rate = h.rate;
    const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
    const double de[6] = {deps[0] - dv, deps[1] - dv, deps[2] - dv, 0.5 * deps[3], 0.5 * deps[4], 0.5 * deps[5]};
    for (int i = 0; i < 6; ++i) {
      el[i] += de[i];
      s[i] = 2.0 * g * el[i];
    }
    const double a = std::exp(-dt / q.cdec);
    result.updated = true;
    result.filter = a;
    // The set-up cycle runs with the step still at 1e-20: a round-off strain
    // there is no rate, so the step's rate counts as 0.
    const bool timed = dt > 1e-20;
    for (int i = 0; i < 6; ++i) rate[i] = a * rate[i] + (1.0 - a) * (timed ? de[i] / dt : 0.0);
    const double req = std::sqrt(2.0 / 3.0 *
                                 (rate[0] * rate[0] + rate[1] * rate[1] + rate[2] * rate[2] +
                                  2.0 * (rate[3] * rate[3] + rate[4] * rate[4] + rate[5] * rate[5])));
    const double wave = std::sqrt(2.0 * e * rho);
    double sv = 0.0;
    if (q.viscous_curve == 0 || req == 0.0) {
      sv = q.c * req;
      result.viscous = q.c / wave;
    } else {
      sv = curves.value(q.viscous_curve, req);
      const double above = curves.value(q.viscous_curve, 1.01 * req);
      result.viscous = (above - sv) / (0.01 * req * wave);
    }
    auto yield = [&](double ep) {
      const double s0 = (a_coef + b_coef * std::pow(ep, n)) * f;
      return s0 + q.triax * std::max(0.0, s0 + 3.0 * p);
    };
    double ep = h.ep, dep = 0.0, sig_y = yield(ep), equivalent = 0.0, estimate = 0.0;
    const int32_t m = q.hosford;
    int32_t flag = 0;
    if (m == 0) {
      equivalent = yield_point::von_mises(s);
      yield_point::decision(g, sig_y, equivalent, estimate, flag);
      if (flag == 1) {
        const double probe = yield(ep + estimate);
        yield_point::von_mises_return(sig_y, probe, equivalent, s, estimate, ep, dep);
      }
    } else {
      double phi = 0.0, principal[3];
      yield_point::hosford_check(g, m, sig_y, equivalent, phi, s, principal, estimate, flag);
      if (flag == 1) {
        const double probe = yield(ep + estimate);
        yield_point::hosford_return(g, m, sig_y, probe, equivalent, phi, s, principal, estimate, ep, dep);
      }
    }
    if (flag == 1) {
      for (int i = 0; i < 6; ++i) el[i] = s[i] / (2.0 * g);
      if (cp != 0.0) t += equivalent * dep * q.work_conversion / (rho * cp);
    }
    h.ep = ep;
    h.yield = yield(ep);
    if (eps0_soft != 0.0 && t < q.tmax_soft) {
      const double tau = eps0_soft / q.edot_soft;
      const double z = std::exp(-dt / tau);
      h.localisation = std::max(h.localisation, h.localisation * z + (1.0 - z) * dep * tau / dt);
    }
    if (req > 0.0)
      for (int i = 0; i < 6; ++i) s[i] += sv * rate[i] / req;
    if (q.damage.type != 0) {
      const double t_damage = t + q.damage_heating * (1.0 - f);
      double vm = von_mises_of(s), rate_eq = req;
      damage_step(h.damage1, h.damage2, s, vm, p, eps, h.ep, dep, rate_eq, t_damage, ev);
      d = std::max(h.damage1, h.damage2);
    }
  }
  if (d >= 1.0 && setting < 2) {
    for (double& c : s) c = 0.0;
    p = failed_point_pressure(p);
    result.failed = setting == 1;
  }
  store_stress(s, p, sig);
  h.temperature = t;
  h.damage = d;
  h.softening = 1.0 - f;
  return result;
}

}  // namespace hss
