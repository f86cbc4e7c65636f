// The point update of material type 32 (*MAT_VISCO_PLASTIC), written once
// for the host model (mat_visco_plastic) and the device unit: von Mises
// plasticity with two Voce terms, thermal and pressure factors on the yield
// stress, heating by plastic work, an elastic stiffening with the total
// deviatoric strain, a viscous stress from a filtered strain rate and the
// damage step of the damage property. The caller supplies the viscosity
// look-up (the host's curve or function, the device's curve table).
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/damage_point.h"
#include "materials/material_common.h"
#include "materials/yield_point.h"
#include "state/material_slots.h"

namespace visco {

// Parameter slots (1 to 5: density, E, nu, damage and thermal IDs).
inline constexpr int32_t sigma0 = 7;  // initial yield stress
inline constexpr int32_t q1 = 8;      // Voce terms
inline constexpr int32_t c1 = 9;
inline constexpr int32_t q2 = 10;
inline constexpr int32_t c2 = 11;
inline constexpr int32_t viscosity_curve = 12;  // its record once set up
inline constexpr int32_t filter_time = 13;      // cdec
inline constexpr int32_t stiffening = 14;       // alpha
inline constexpr int32_t pressure_slope = 15;   // beta
inline constexpr int32_t softening = 16;        // m
inline constexpr int32_t t_low = 17;            // T0
inline constexpr int32_t t_melt = 18;           // Tm

// History words of a point (counted from 0), of history_length.
inline constexpr int32_t history_length = 20;
inline constexpr int32_t his_ep = 0;
inline constexpr int32_t his_damage = 1;
inline constexpr int32_t his_damage2 = 2;
inline constexpr int32_t his_temperature = 3;
inline constexpr int32_t his_elastic_strain = 7;  // six words
inline constexpr int32_t his_rate = 13;           // six words
inline constexpr int32_t his_energy = 19;

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double g = 0.0, k = 0.0, density = 0.0, elastic_shear = 0.0;
  double sigma0 = 0.0, q1 = 0.0, c1 = 0.0, q2 = 0.0, c2 = 0.0;
  int32_t viscosity_curve = 0;  // record of the viscosity (0: none)
  double filter_time = 0.0, stiffening = 0.0, pressure_slope = 0.0;
  double softening = 0.0, t_low = 0.0, t_melt = 0.0;
  double heat_capacity = 0.0, work_conversion = 0.0;
  double reference_temperature = 0.0, heat_expansion = 0.0;
  damage_point::Constants damage;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants r;
  r.g = prm[slot_shear_modulus - 1];
  r.k = prm[slot_bulk_modulus - 1];
  r.density = prm[slot_density - 1];
  r.elastic_shear = prm[slot_elastic_shear_modulus - 1];
  r.sigma0 = prm[sigma0 - 1];
  r.q1 = prm[q1 - 1];
  r.c1 = prm[c1 - 1];
  r.q2 = prm[q2 - 1];
  r.c2 = prm[c2 - 1];
  r.viscosity_curve = static_cast<int32_t>(std::lround(prm[viscosity_curve - 1]));
  r.filter_time = prm[filter_time - 1];
  r.stiffening = prm[stiffening - 1];
  r.pressure_slope = prm[pressure_slope - 1];
  r.softening = prm[softening - 1];
  r.t_low = prm[t_low - 1];
  r.t_melt = prm[t_melt - 1];
  r.heat_capacity = prm[slot_heat_capacity - 1];
  r.work_conversion = prm[slot_work_conversion - 1];
  r.reference_temperature = prm[slot_reference_temperature - 1];
  r.heat_expansion = prm[slot_heat_expansion - 1];
  r.damage = damage_point::constants(prm);
  return r;
}

// The flow stress of the two Voce terms at plastic strain ep.
KESTOVA_HOST_DEVICE inline double voce(const PointConstants& q, double ep) {
  return q.sigma0 + q.q1 * (1.0 - std::exp(-q.c1 * ep)) + q.q2 * (1.0 - std::exp(-q.c2 * ep));
}

// Thermal softening at temperature t: 1 below T0 (no power of a negative
// base), 0 at and above Tm.
KESTOVA_HOST_DEVICE inline double thermal_factor(double m, double t0, double tm, double t) {
  if (m == 0.0 || tm <= t0) return 1.0;
  if (t >= tm) return 0.0;
  const double ratio = (t - t0) / (tm - t0);
  return 1.0 - std::pow(0.0 < ratio ? ratio : 0.0, m);
}

// The pressure factor at pressure p (positive in compression), within
// [0.5, 1.5].
KESTOVA_HOST_DEVICE inline double pressure_factor(double beta, double sigma0, double p) {
  if (beta == 0.0) return 1.0;
  const double f = 1.0 + beta * p / sigma0;
  const double lower = 0.5 < f ? f : 0.5;
  return lower < 1.5 ? lower : 1.5;
}

// What a point update gives back besides the stress and history: the
// shear stiffness with the stiffening, and, with a viscous stress, the
// viscous stiffness and the strain-rate filter factor (has_viscous).
struct PointResult {
  bool failed = false;  // D reached 1 with erosion flag 1
  double shear_stiffness = 0.0;
  bool has_viscous = false;
  double filter_factor = 0.0;
  bool has_viscous_stiffness = false;  // the filtered rate was not zero
  double viscous_stiffness = 0.0;
};

// One point: sig written from the elastic strain of the history advanced by
// deps (engineering shears) and the pressure of the total strain eps; his
// the point's history; dt the step. viscosity(rate, p, ep, t, strain, d)
// gives the viscous coefficient at the equivalent filtered strain rate.
// damage(d, r, s, equivalent, p, eps, plastic_strain, increment, rate,
// temperature, ev) advances D and r; it is called for a material with a
// damage type only.
template <typename Viscosity, typename Damage>
KESTOVA_HOST_DEVICE inline PointResult point_update(const PointConstants& q, const double* eps,
                                                    const double* deps, double* sig, double* his,
                                                    double dt, Viscosity viscosity, Damage damage) {
  PointResult out;
  const double g = q.g, k = q.k;
  double ep = his[his_ep], d = his[his_damage], t = his[his_temperature];
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  const double* e0 = his + his_elastic_strain;
  double e[6] = {e0[0] + deps[0] - dv,  e0[1] + deps[1] - dv,  e0[2] + deps[2] - dv,
                 e0[3] + 0.5 * deps[3], e0[4] + 0.5 * deps[4], e0[5] + 0.5 * deps[5]};
  double s[6];
  for (int i = 0; i < 6; ++i) s[i] = 2.0 * g * e[i];
  const double evt = eps[0] + eps[1] + eps[2];
  const double bar[6] = {eps[0] - evt / 3.0, eps[1] - evt / 3.0, eps[2] - evt / 3.0,
                         0.5 * eps[3],       0.5 * eps[4],       0.5 * eps[5]};
  const double y_total = std::sqrt(2.0 / 3.0 *
                                   (bar[0] * bar[0] + bar[1] * bar[1] + bar[2] * bar[2] +
                                    2.0 * (bar[3] * bar[3] + bar[4] * bar[4] + bar[5] * bar[5])));
  const double ev = evt - q.heat_expansion * (t - q.reference_temperature);
  const double p = -k * ev;
  const double factor = thermal_factor(q.softening, q.t_low, q.t_melt, t) *
                        pressure_factor(q.pressure_slope, q.sigma0, p);
  double sig_y = voce(q, ep) * factor;
  double equivalent = yield_point::von_mises(s), estimate = 0.0, dep = 0.0;
  int32_t flag = 0;
  yield_point::decision(g, sig_y, equivalent, estimate, flag);
  if (flag == 1) {
    const double trial = equivalent;
    const double probe = factor * voce(q, ep + estimate);
    yield_point::von_mises_return(sig_y, probe, equivalent, s, estimate, ep, dep);
    const double ratio = trial > 0.0 ? equivalent / trial : 0.0;
    for (double& x : e) x *= ratio;
    if (q.heat_capacity != 0.0)
      t += dep * q.work_conversion * equivalent / (q.heat_capacity * q.density);
  }
  if (q.damage.type != 0) {
    double rate = dep / dt;
    damage(d, his[his_damage2], s, equivalent, p, eps, ep, dep, rate, t, ev);
  }
  store_stress(s, p, sig);
  const double alpha = q.stiffening;
  double stiffening_energy = 0.0;
  if (alpha != 0.0) {
    for (int i = 0; i < 6; ++i) sig[i] += 2.0 * g * alpha * y_total * bar[i];
    out.shear_stiffness = g * (1.0 + 2.0 * alpha * y_total);
    stiffening_energy = alpha * y_total * y_total * y_total * g;
  } else {
    out.shear_stiffness = g;
  }
  if (dt > 1e-20 && q.viscosity_curve != 0) {
    const double f = q.filter_time != 0.0 ? std::exp(-dt / q.filter_time) : 0.0;
    out.has_viscous = true;
    out.filter_factor = f;
    double* rate = his + his_rate;
    for (int i = 0; i < 6; ++i)
      rate[i] = f * rate[i] + (1.0 - f) * (i < 3 ? deps[i] : 0.5 * deps[i]) / dt;
    const double y = std::sqrt(2.0 / 3.0 *
                               (rate[0] * rate[0] + rate[1] * rate[1] + rate[2] * rate[2] +
                                2.0 * (rate[3] * rate[3] + rate[4] * rate[4] + rate[5] * rate[5])));
    if (y > 0.0) {
      const double eta = viscosity(y, p, ep, t, y_total, d < 1.0 ? d : 1.0);
      for (int i = 0; i < 6; ++i) sig[i] += eta * rate[i];
      out.has_viscous_stiffness = true;
      out.viscous_stiffness = eta / std::sqrt(2.0 * q.density * q.elastic_shear);
    }
  }
  double returned = equivalent, carried = p;
  if (q.damage.type != 0 && d >= 1.0 && q.damage.erosion_flag <= 1) {
    carried = failed_point_pressure(p);
    sig[0] = sig[1] = sig[2] = -carried;
    sig[3] = sig[4] = sig[5] = 0.0;
    returned = 0.0;
    out.failed = q.damage.erosion_flag == 1;
  }
  his[his_energy] = stiffening_energy + 0.5 * (carried * carried / k + (returned * returned / 3.0) / g);
  his[his_ep] = ep;
  his[his_damage] = d;
  his[his_temperature] = t;
  for (int i = 0; i < 6; ++i) his[his_elastic_strain + i] = e[i];
  return out;
}

}  // namespace visco
