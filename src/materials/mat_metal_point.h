// The point update of material type 3 (*MAT_METAL), written once for the
// host model (mat_metal) and the device unit: elastic-plastic metal with a
// hardening curve over the effective plastic strain, von Mises or Tresca
// surface, mixed isotropic-kinematic hardening (the kinematic share found
// through the curve's inverse at the combined stress), a rate factor,
// thermal softening with adiabatic heating, damage softening, and the damage
// step of the damage property along the point's material axes.
//
// The curves are reached through the caller's look-up: the host's curve
// table (tabulated curves and functions), the device's copy of the
// tabulated ones.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/damage_point.h"
#include "materials/material_common.h"
#include "materials/yield_point.h"
#include "state/material_slots.h"

namespace metal {

// Parameter slots (1 to 6: density, E, nu, damage, thermal and
// equation-of-state IDs).
inline constexpr int32_t curve = 7;          // hardening curve (its record once set up)
inline constexpr int32_t xi = 8;             // kinematic share of the hardening
inline constexpr int32_t tresca = 9;         // 1: Tresca surface
inline constexpr int32_t c = 10;             // strain-rate coefficient
inline constexpr int32_t eps0 = 11;          // reference strain rate
inline constexpr int32_t m = 12;             // thermal softening exponent
inline constexpr int32_t t0 = 13;            // temperature at which softening begins
inline constexpr int32_t tm = 14;            // melting temperature
inline constexpr int32_t s0 = 15;            // damage from which the stress softens
inline constexpr int32_t s1 = 16;            // stress factor at damage 1
inline constexpr int32_t limit = 17;         // smallest thermal factor
inline constexpr int32_t strain_limit = 18;  // plastic strain at which the point fails
inline constexpr int32_t dilatation = 19;    // volumetric strain of damage softening

// History words of a point (counted from 0), of history_length.
inline constexpr int32_t history_length = 26;
inline constexpr int32_t his_ep = 0;                // plastic strain
inline constexpr int32_t his_temperature = 1;
inline constexpr int32_t his_damage = 2;
inline constexpr int32_t his_damage2 = 3;           // second damage variable
inline constexpr int32_t his_isotropic_yield = 4;
inline constexpr int32_t his_volume_offset = 5;     // volumetric strain offset
inline constexpr int32_t his_rate = 6;              // plastic strain rate
inline constexpr int32_t his_yield = 7;             // current yield stress
inline constexpr int32_t his_back_stress = 8;       // six words
inline constexpr int32_t his_back_equivalent = 14;  // equivalent of the back stress
inline constexpr int32_t his_axes = 15;             // nine words: the material axes
inline constexpr int32_t his_initial_yield = 24;
inline constexpr int32_t his_abscissa = 25;         // curve abscissa of the combined stress

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double g = 0.0, k = 0.0, density = 0.0;
  double xi = 0.0, c = 0.0, eps0 = 0.0, m = 0.0, t0 = 0.0, tm = 0.0, s0 = 0.0, s1 = 0.0;
  double limit = 0.0, strain_limit = 0.0, dilatation = 0.0;
  double heat_capacity = 0.0, work_conversion = 0.0;
  double reference_temperature = 0.0, heat_expansion = 0.0;
  int32_t tresca = 0;
  int32_t curve = 0;            // record of the hardening curve
  int32_t expansion_curve = 0;  // record of the heat expansion curve, 0 none
  damage_point::Constants damage;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants r;
  r.g = prm[slot_shear_modulus - 1];
  r.k = prm[slot_bulk_modulus - 1];
  r.density = prm[slot_density - 1];
  r.xi = prm[xi - 1];
  r.c = prm[c - 1];
  r.eps0 = prm[eps0 - 1];
  r.m = prm[m - 1];
  r.t0 = prm[t0 - 1];
  r.tm = prm[tm - 1];
  r.s0 = prm[s0 - 1];
  r.s1 = prm[s1 - 1];
  r.limit = prm[limit - 1];
  r.strain_limit = prm[strain_limit - 1];
  r.dilatation = prm[dilatation - 1];
  r.heat_capacity = prm[slot_heat_capacity - 1];
  r.work_conversion = prm[slot_work_conversion - 1];
  r.reference_temperature = prm[slot_reference_temperature - 1];
  r.heat_expansion = prm[slot_heat_expansion - 1];
  r.tresca = rounded(prm[tresca - 1]);
  r.curve = rounded(prm[curve - 1]);
  r.expansion_curve = rounded(prm[slot_heat_expansion_curve - 1]);
  r.damage = damage_point::constants(prm);
  return r;
}

// Thermal softening factor of types 2 and 3: max(1 - x^m, limit) with the
// homologous temperature x capped at cap; 1 when m is 0 or T <= T0.
KESTOVA_HOST_DEVICE inline double thermal_factor(double m, double t, double t0, double tm,
                                                 double limit, double cap) {
  if (m == 0.0 || !(t > t0)) return 1.0;
  const double h = (t - t0) / (tm - t0);
  const double x = h < cap ? h : cap;
  const double f = 1.0 - std::pow(x, m);
  return f < limit ? limit : f;
}

// Strain contrast of a cubic hexahedron between its first and last eight
// points (the damage amplification): min(scale x 0.125 x |A - B| /
// max(1e-6, |A + B|), cap), A and B the summed strains of the element's
// 64 points (six values a point).
KESTOVA_HOST_DEVICE inline double strain_contrast(const double* strain, double scale, double cap) {
  double a[6] = {}, b[6] = {};
  for (int32_t k = 0; k < 8; ++k)
    for (int c = 0; c < 6; ++c) {
      a[c] += strain[6 * k + c];
      b[c] += strain[6 * (56 + k) + c];
    }
  auto norm = [](const double* x) {
    return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2] +
                     2.0 * (x[3] * x[3] + x[4] * x[4] + x[5] * x[5]));
  };
  double diff[6], sum[6];
  for (int c = 0; c < 6; ++c) {
    diff[c] = a[c] - b[c];
    sum[c] = a[c] + b[c];
  }
  const double n = norm(sum);
  const double r = scale * 0.125 * norm(diff) / (1e-6 < n ? n : 1e-6);
  return cap < r ? cap : r;
}

// One point: sig updated from the old stress with the strain increment
// deps (engineering shears), the pressure from the total strain eps; his
// the point's history; dt the step; contrast the element's strain contrast
// (0 but for a regularized cubic hexahedron).
//
// curves.value(record, x) is the curve's value at x;
// curves.inverse(record, v, slope, abscissa, step) the abscissa where the
// curve reaches v and the slope there (abscissa in: the last one, the start
// of a function's march in steps of `step`); curves.at_point(ep, D, p, T,
// rate, initial yield) precedes the hardening look-ups with the point's
// values (the arguments of a function). damage(d, r, s, equivalent, p, eps,
// plastic_strain, increment, rate, temperature, ev, axes) advances D and r;
// it is called for a material with a damage type while D < 1 or the
// erosion flag is 2 or more. Returns whether the point failed (D reached 1
// with erosion flag 1).
template <typename Curves, typename Damage>
KESTOVA_HOST_DEVICE inline bool point_update(const PointConstants& q, const double* eps,
                                             const double* deps, double* sig, double* his,
                                             double dt, double contrast, Curves& curves,
                                             Damage damage) {
  double epsp = his[his_ep], t = his[his_temperature], d = his[his_damage];
  double sig_i = his[his_isotropic_yield];
  double rate = his[his_rate], h26 = his[his_abscissa], h15 = his[his_back_equivalent];
  double* alpha = his + his_back_stress;
  const int32_t erosion = q.damage.erosion_flag;

  // Volumetric strain with thermal expansion and damage softening.
  const double thermal =
      q.expansion_curve == 0
          ? thermal_volumetric_strain_constant(t, q.reference_temperature, q.heat_expansion)
          : 3.0 * (curves.value(q.expansion_curve, q.reference_temperature) -
                   curves.value(q.expansion_curve, t));
  double ev = eps[0] + eps[1] + eps[2] + thermal;
  double damage_share = 0.0;
  if (d > q.s0) {
    const double share = ((d < 1.0 ? d : 1.0) - q.s0) / (1.0 - q.s0);
    damage_share = share < 1.0 ? share : 1.0;
  }
  if (d > q.s0 && q.dilatation > 0.0) ev -= q.dilatation * damage_share;
  double p = -q.k * (ev + his[his_volume_offset]);

  // Deviatoric trial.
  const double mean = mean_normal(sig);
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  double s[6] = {sig[0] - mean + 2.0 * q.g * (deps[0] - dv), sig[1] - mean + 2.0 * q.g * (deps[1] - dv),
                 sig[2] - mean + 2.0 * q.g * (deps[2] - dv), sig[3] + q.g * deps[3],
                 sig[4] + q.g * deps[4], sig[5] + q.g * deps[5]};
  const double theta = thermal_factor(q.m, t, q.t0, q.tm, q.limit, 0.9999);
  const double stress_factor = theta * (d > q.s0 ? 1.0 + (q.s1 - 1.0) * damage_share : 1.0);
  if (q.xi != 0.0)
    for (int i = 0; i < 6; ++i) s[i] -= stress_factor * alpha[i];
  double sig_y = stress_factor * sig_i;
  if (epsp > q.strain_limit) {
    sig_y = 1e20;
    d = d < 1.0 ? 1.0 : d;
  }

  double equivalent = 0.0, estimate = 0.0, principal[3] = {0.0, 0.0, 0.0};
  int32_t flag = 0;
  if (q.tresca != 0) {
    yield_point::tresca_check(q.g, sig_y, equivalent, s, principal, estimate, flag);
  } else {
    equivalent = yield_point::von_mises(s);
    yield_point::decision(q.g, sig_y, equivalent, estimate, flag);
  }

  double dep = 0.0, h = 0.0;
  if (flag == 1) {
    curves.at_point(epsp + estimate, d < 1.0 ? d : 1.0, p, t, rate, his[his_initial_yield]);
    double probe;
    if (q.xi == 0.0) {
      // A softening curve extrapolated beyond its last point may fall below
      // 0: the flow stress stays at 0 there (a negative one would turn the
      // return around and let the stress grow without end).
      const double value = curves.value(q.curve, epsp + estimate);
      const double sig_c = 0.0 < value ? value : 0.0;
      h = (sig_c - sig_i) / estimate;
      probe = stress_factor * sig_c;
      h15 = 0.0;
    } else {
      const double eq_s = q.tresca != 0 ? yield_point::tresca_equivalent(s) : yield_point::von_mises(s);
      double combined[6];
      for (int i = 0; i < 6; ++i) combined[i] = sig_i / eq_s * s[i] + alpha[i];
      const double eq_b =
          q.tresca != 0 ? yield_point::tresca_equivalent(combined) : yield_point::von_mises(combined);
      curves.inverse(q.curve, eq_b, h, h26, q.tresca != 0 ? 0.01 : 0.001);
      h15 = q.tresca != 0 ? yield_point::tresca_equivalent(alpha) : yield_point::von_mises(alpha);
      probe = sig_y + stress_factor * h * estimate;
    }
    const double eh = stress_factor * h;
    int32_t passes = 0;
    if (q.c != 0.0 && dt > 1e-20) {
      if (q.tresca != 0)
        yield_point::tresca_rate_return(q.g, sig_y, eh, equivalent, s, principal, estimate, epsp, dep,
                                        q.c, q.eps0, dt, rate, passes);
      else
        yield_point::von_mises_rate_return(q.g, sig_y, probe, equivalent, s, epsp, dep, q.c, q.eps0,
                                           dt, rate);
    } else {
      if (q.tresca != 0)
        yield_point::tresca_return(q.g, sig_y, eh, equivalent, s, principal, epsp, dep, passes);
      else
        yield_point::von_mises_return(sig_y, probe, equivalent, s, estimate, epsp, dep);
      rate = dep / dt;
    }
  }
  if (dep > 0.0) {
    const double raised = sig_i + (1.0 - q.xi) * h * dep;
    sig_i = 0.0 < raised ? raised : 0.0;
    const double qv = yield_point::von_mises(s);
    if (q.xi != 0.0)
      for (int i = 0; i < 6; ++i) alpha[i] += q.xi * h * dep * s[i] / qv;
    if (q.heat_capacity != 0.0) t += q.work_conversion * qv * dep / (q.density * q.heat_capacity);
  }
  double out[6];
  for (int i = 0; i < 6; ++i) out[i] = s[i] + stress_factor * alpha[i];
  const double h8 = stress_factor * sig_i;

  if (q.damage.type != 0 && (d < 1.0 || erosion >= 2)) {
    double equivalent_out = yield_point::von_mises(out);
    damage(d, his[his_damage2], out, equivalent_out, p, eps, epsp, (1.0 + contrast) * dep, rate, t,
           ev, his + his_axes);
  }
  bool failed = false;
  if (d >= 1.0 && erosion <= 1) {
    for (int i = 0; i < 6; ++i) out[i] = 0.0;
    p = failed_point_pressure(p);
    failed = erosion == 1;
  }
  for (int i = 0; i < 6; ++i) sig[i] = out[i];
  sig[0] -= p;
  sig[1] -= p;
  sig[2] -= p;
  his[his_ep] = epsp;
  his[his_temperature] = t;
  his[his_damage] = d;
  his[his_isotropic_yield] = sig_i;
  his[his_rate] = rate;
  his[his_yield] = h8;
  his[his_back_equivalent] = h15;
  his[his_abscissa] = h26;
  return failed;
}

}  // namespace metal
