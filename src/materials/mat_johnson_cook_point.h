// The point update of material type 2 (*MAT_JC), written once for the
// host model (mat_jc) and the device unit: Johnson-Cook plasticity with a
// filtered strain rate, thermal softening, von Mises radial return,
// adiabatic heating capped at the melting temperature, the damage step of
// the damage property and a weld-state start of the hardening curve.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/damage_point.h"
#include "materials/material_common.h"
#include "materials/yield_point.h"
#include "state/material_slots.h"

namespace jc {

// Parameter slots (slots 1 to 6: density, E, nu, damage, thermal and
// equation-of-state IDs).
inline constexpr int32_t a = 7;             // initial yield stress
inline constexpr int32_t b = 8;             // hardening modulus
inline constexpr int32_t n = 9;             // hardening exponent
inline constexpr int32_t c = 10;            // strain-rate coefficient
inline constexpr int32_t m = 11;            // thermal softening exponent
inline constexpr int32_t t0 = 12;           // temperature at which softening begins
inline constexpr int32_t tm = 13;           // melting temperature
inline constexpr int32_t eps0 = 14;         // reference strain rate
inline constexpr int32_t cp = 15;           // specific heat of the adiabatic heating
inline constexpr int32_t k = 16;            // share of the plastic work that heats
inline constexpr int32_t d = 17;            // constant of the thermal factor
inline constexpr int32_t e = 18;            // coefficient of the thermal factor
inline constexpr int32_t transition = 19;   // weld-state blending strain
inline constexpr int32_t limit = 20;        // smallest thermal factor
inline constexpr int32_t split_limit = 21;  // thermal node split limit (reported only)
// Slots that held damage input before version 2.0 (with d, slot 17): read
// only to note that the input has moved.
inline constexpr int32_t former_damage_1 = 22, former_damage_2 = 23;

// History words of a point (counted from 0), of history_length.
inline constexpr int32_t history_length = 7;
inline constexpr int32_t his_ep = 0;
inline constexpr int32_t his_rate = 1;
inline constexpr int32_t his_temperature = 2;
inline constexpr int32_t his_damage = 3;
inline constexpr int32_t his_damage2 = 4;
inline constexpr int32_t his_weld_yield = 5;
inline constexpr int32_t his_yield = 6;

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double g = 0.0, k = 0.0, density = 0.0;
  double a = 0.0, b = 0.0, n = 0.0, c = 0.0, m = 0.0, t0 = 0.0, tm = 0.0, eps0 = 0.0, cp = 0.0;
  double heating = 0.0, d = 0.0, e = 0.0, transition = 0.0, limit = 0.0;
  double reference_temperature = 0.0, heat_expansion = 0.0;
  damage_point::Constants damage;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants r;
  r.g = prm[slot_shear_modulus - 1];
  r.k = prm[slot_bulk_modulus - 1];
  r.density = prm[slot_density - 1];
  r.a = prm[a - 1];
  r.b = prm[b - 1];
  r.n = prm[n - 1];
  r.c = prm[c - 1];
  r.m = prm[m - 1];
  r.t0 = prm[t0 - 1];
  r.tm = prm[tm - 1];
  r.eps0 = prm[eps0 - 1];
  r.cp = prm[cp - 1];
  r.heating = prm[k - 1];
  r.d = prm[d - 1];
  r.e = prm[e - 1];
  r.transition = prm[transition - 1];
  r.limit = prm[limit - 1];
  r.reference_temperature = prm[slot_reference_temperature - 1];
  r.heat_expansion = prm[slot_heat_expansion - 1];
  r.damage = damage_point::constants(prm);
  return r;
}

// One point: sig updated from the old stress with the strain increment
// deps (engineering shears), the pressure from the total strain eps; his
// the point's history; dt the step. damage(d, r, s, equivalent, p, eps,
// plastic_strain, increment, rate, temperature, ev) advances D and r; it is
// called for a material with a damage type only. Returns whether the point
// failed (D reached 1 with erosion flag 1).
template <typename Damage>
KESTOVA_HOST_DEVICE inline bool point_update(const PointConstants& q, const double* eps,
                                             const double* deps, double* sig, double* his,
                                             double dt, Damage damage) {
  double epsp = his[his_ep], rate = his[his_rate], t = his[his_temperature], dmg = his[his_damage];
  const double weld_yield = his[his_weld_yield];
  double a1 = q.a, b1 = q.b;
  if (q.transition > epsp && q.a > weld_yield) {
    b1 = q.b + (q.a - weld_yield) / std::pow(q.transition, q.n);
    a1 = weld_yield;
  }
  const double mean = mean_normal(sig);
  const double ev = eps[0] + eps[1] + eps[2] - q.heat_expansion * (t - q.reference_temperature);
  double p = -q.k * ev;
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  const double de[6] = {deps[0] - dv,  deps[1] - dv,  deps[2] - dv,
                        0.5 * deps[3], 0.5 * deps[4], 0.5 * deps[5]};
  double s[6];
  for (int i = 0; i < 6; ++i) s[i] = (i < 3 ? sig[i] - mean : sig[i]) + 2.0 * q.g * de[i];
  double theta = 1.0;
  if (q.m != 0.0 && t > q.t0) {
    const double f = q.d - q.e * std::pow((t - q.t0) / (q.tm - q.t0), q.m);
    theta = q.limit < f ? f : q.limit;
  }
  double u = 1.0;
  if (q.c != 0.0) {
    const double dede = de[0] * de[0] + de[1] * de[1] + de[2] * de[2] +
                        2.0 * (de[3] * de[3] + de[4] * de[4] + de[5] * de[5]);
    rate = 0.9 * rate + 0.1 * rate_over_step(std::sqrt(2.0 / 3.0 * dede), dt);
    if (rate > q.eps0) u = 1.0 + q.c * std::log(rate / q.eps0);
  }
  // A softening law (B < 0) reaches 0 and stays there: a negative yield
  // stress would turn the return around.
  const double hardening = a1 + b1 * std::pow(epsp, q.n);
  double sig_y = (0.0 < hardening ? hardening : 0.0) * theta * u;
  double estimate = 0.0, dep = 0.0;
  int32_t flag = 0;
  double equivalent = yield_point::von_mises(s);
  yield_point::decision(q.g, sig_y, equivalent, estimate, flag);
  if (flag == 1) {
    const double h = a1 + b1 * std::pow(epsp + estimate, q.n);
    const double probe = theta * u * (0.0 < h ? h : 0.0);
    yield_point::von_mises_return(sig_y, probe, equivalent, s, estimate, epsp, dep);
    if (q.cp != 0.0) {
      const double heated = t + q.heating * equivalent * dep / (q.density * q.cp);
      t = q.tm < heated ? q.tm : heated;
    }
  }
  if (q.damage.type != 0)
    damage(dmg, his[his_damage2], s, equivalent, p, eps, epsp, dep, rate, t, ev);
  bool failed = false;
  if (dmg >= 1.0 && q.damage.erosion_flag <= 1) {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
    p = failed_point_pressure(p);
    failed = q.damage.erosion_flag == 1;
  }
  store_stress(s, p, sig);
  his[his_yield] = sig_y / u;
  his[his_ep] = epsp;
  his[his_rate] = rate;
  his[his_temperature] = t;
  his[his_damage] = dmg;
  return failed;
}

}  // namespace jc
