// The point update of material type 41 (*MAT_ZA), written once for the
// host model (mat_za) and the device unit: Zerilli-Armstrong plasticity
// with activation coefficients that fall with the logarithm of the plastic
// strain rate, a search for the consistent rate, adiabatic heating and the
// damage step of the damage property. The rate search is written for a
// real type: the host runs it in double precision, the device unit in
// single precision (the search is most of the unit's work); the start
// values, the plastic strain and the stresses stay double on both.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/damage_point.h"
#include "materials/material_common.h"
#include "materials/yield_point.h"
#include "state/material_slots.h"

namespace za {

// Parameter slots (1 to 6: density, E, nu, damage, thermal and
// equation-of-state IDs).
inline constexpr int32_t sig_g = 7;         // athermal stress
inline constexpr int32_t k_h = 8;           // Hall-Petch coefficient
inline constexpr int32_t grain_size = 9;    // l
inline constexpr int32_t k_hardening = 10;  // K
inline constexpr int32_t n_hardening = 11;  // n
inline constexpr int32_t b_thermal = 12;    // B
inline constexpr int32_t b0_thermal = 13;   // B0
inline constexpr int32_t alpha0 = 15;       // activation coefficients
inline constexpr int32_t alpha1 = 16;
inline constexpr int32_t beta0 = 17;
inline constexpr int32_t beta1 = 18;
inline constexpr int32_t reference_rate = 19;  // e0
inline constexpr int32_t athermal = 30;        // set up: sig_g + k_h / sqrt(l)

// History words of a point (counted from 0), of history_length.
inline constexpr int32_t history_length = 5;
inline constexpr int32_t his_ep = 0;
inline constexpr int32_t his_yield = 1;
inline constexpr int32_t his_temperature = 2;
inline constexpr int32_t his_damage = 3;
inline constexpr int32_t his_damage2 = 4;

// Passes of the rate search before it stops with its last state.
inline constexpr int32_t rate_max_passes = 100;

// The constants of a point update, taken from the parameter block after
// the set-up (which forms the athermal stress).
struct PointConstants {
  double g = 0.0, k = 0.0, density = 0.0;
  double athermal = 0.0, b = 0.0, b0 = 0.0, kh = 0.0, nh = 0.0;
  double alpha0 = 0.0, alpha1 = 0.0, beta0 = 0.0, beta1 = 0.0, e0 = 0.0;
  double heat_capacity = 0.0, work_conversion = 0.0;
  double reference_temperature = 0.0, heat_expansion = 0.0;
  damage_point::Constants damage;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants r;
  r.g = prm[slot_shear_modulus - 1];
  r.k = prm[slot_bulk_modulus - 1];
  r.density = prm[slot_density - 1];
  r.athermal = prm[athermal - 1];
  r.b = prm[b_thermal - 1];
  r.b0 = prm[b0_thermal - 1];
  r.kh = prm[k_hardening - 1];
  r.nh = prm[n_hardening - 1];
  r.alpha0 = prm[alpha0 - 1];
  r.alpha1 = prm[alpha1 - 1];
  r.beta0 = prm[beta0 - 1];
  r.beta1 = prm[beta1 - 1];
  r.e0 = prm[reference_rate - 1];
  r.heat_capacity = prm[slot_heat_capacity - 1];
  r.work_conversion = prm[slot_work_conversion - 1];
  r.reference_temperature = prm[slot_reference_temperature - 1];
  r.heat_expansion = prm[slot_heat_expansion - 1];
  r.damage = damage_point::constants(prm);
  return r;
}

// The flow stress sa + B exp(-beta T) + B0 sqrt(ep) exp(-alpha T) + K ep^n
// with the activation coefficients alpha, beta, in the real type R.
template <typename R>
KESTOVA_HOST_DEVICE inline R flow(const PointConstants& q, R ep, R t, R alpha, R beta) {
  const R e = ep < R(0) ? R(0) : ep;
  return R(q.athermal) + R(q.b) * std::exp(-beta * t) +
         R(q.b0) * std::sqrt(e) * std::exp(-alpha * t) + R(q.kh) * std::pow(e, R(q.nh));
}

// The flow stress at plastic strain rate r.
template <typename R>
KESTOVA_HOST_DEVICE inline R flow_stress(const PointConstants& q, R ep, R t, R r) {
  const R e0 = R(q.e0);
  R l = R(0);
  if (e0 > R(0)) {
    const R x = r / e0;
    l = std::log(R(1) < x ? x : R(1));
  }
  return flow<R>(q, ep, t, R(q.alpha0) - R(q.alpha1) * l, R(q.beta0) - R(q.beta1) * l);
}

// The search for the plastic strain rate at which the return is consistent
// (in the real type R): scales s and the equivalent stress, adds the
// plastic strain increment to ep and returns it in increment; estimate is
// overwritten by the last overstress estimate. Returns the passes taken.
template <typename R>
KESTOVA_HOST_DEVICE inline int32_t rate_return(const PointConstants& q, double dt, double* s,
                                               double& equivalent, double t, double& ep,
                                               double& estimate, double& increment) {
  const R g = R(q.g), rt = R(t), rep = R(ep), rdt = R(dt);
  R upper = R(estimate / dt), lower = R(1e-20), r = upper, blend = R(0), c = R(0), v = R(0);
  double d = estimate;
  const R eq = R(equivalent);
  int32_t pass = 0;
  while (pass < rate_max_passes) {
    ++pass;
    const R y = flow_stress<R>(q, rep, rt, r);
    R next = R(0), error = R(1);
    if (eq < y) {
      next = R(0.9) * lower + R(0.1) * (r < upper ? r : upper);
    } else {
      v = eq - y;
      estimate = static_cast<double>(v / (R(3) * g));
      const R probe = flow_stress<R>(q, R(ep + d), rt, r) - y + v;
      c = v / (probe < R(0.5) * v ? R(0.5) * v : probe);
      const R a = R(estimate) * c / rdt;
      if (r < a) {
        blend = R(0.1);
        upper = a < upper ? a : upper;
        lower = lower < r ? r : lower;
      } else if (r > a) {
        blend = R(0.9);
        upper = r < upper ? r : upper;
        lower = lower < a ? a : lower;
      }
      next = lower * blend + (R(1) - blend) * upper;
      d = dt * static_cast<double>(next);
      error = std::fabs(a / r - R(1));
    }
    r = next;
    if (error <= R(0.001)) break;
  }
  increment = d;
  ep += d;
  const double cv = static_cast<double>(R(0) < c ? c : R(0)) * static_cast<double>(v);
  const double factor = equivalent > 0.0 ? (equivalent - cv) / equivalent : 1.0;
  for (int i = 0; i < 6; ++i) s[i] *= factor;
  equivalent *= factor;
  return pass;
}

// One point: sig updated from the old stress with the strain increment
// deps, the pressure from the total strain eps; his the point's history;
// dt the step; the rate search in the real type R. damage(d, r, s,
// equivalent, p, eps, plastic_strain, increment, rate, temperature, ev)
// advances D and r; it is called for a material with a damage type, while
// D is below 1 or the erosion flag is 2 or more. Returns whether the point
// failed (D reached 1 with erosion flag 1).
template <typename R, typename Damage>
KESTOVA_HOST_DEVICE inline bool point_update(const PointConstants& q, const double* eps,
                                             const double* deps, double* sig, double* his,
                                             double dt, Damage damage) {
  double ep = his[his_ep], sig_y = his[his_yield], t = his[his_temperature], d = his[his_damage];
  const double ev = eps[0] + eps[1] + eps[2] - q.heat_expansion * (t - q.reference_temperature);
  double p = -q.k * ev;
  double s[6];
  deviatoric_trial(sig, deps, q.g, s);
  double estimate = 0.0, dep = 0.0;
  int32_t flag = 0;
  double equivalent = yield_point::von_mises(s);
  yield_point::decision(q.g, sig_y, equivalent, estimate, flag);
  if (flag == 1) {
    const double ep_before = ep, t_before = t;
    rate_return<R>(q, dt, s, equivalent, t, ep, estimate, dep);
    if (q.heat_capacity != 0.0)
      t += equivalent * q.work_conversion * dep / (q.density * q.heat_capacity);
    if (estimate > 0.0) {
      const double static_flow = flow<double>(q, ep_before + estimate, t_before, q.alpha0, q.beta0);
      sig_y += dep * (static_flow - sig_y) / estimate;
    }
  }
  const int32_t erosion = q.damage.erosion_flag;
  if (q.damage.type != 0 && (d < 1.0 || erosion >= 2)) {
    double rate = dep / dt;
    damage(d, his[his_damage2], s, equivalent, p, eps, ep, dep, rate, t, ev);
  }
  bool failed = false;
  if (d >= 1.0 && erosion <= 1) {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
    p = failed_point_pressure(p);
    failed = erosion == 1;
  }
  store_stress(s, p, sig);
  his[his_ep] = ep;
  his[his_yield] = sig_y;
  his[his_temperature] = t;
  his[his_damage] = d;
  return failed;
}

}  // namespace za
