// The point update of material type 46 (*MAT_LEE_TARVER), written once for
// the host model (mat_lee_tarver) and the device unit: a mixture of
// unreacted explosive (elastic-plastic, its own equation of state) and
// reaction products in pressure equilibrium, whose burn fraction F grows by
// an ignition term and two growth terms.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_common.h"
#include "materials/yield_point.h"
#include "state/material_slots.h"

namespace lee_tarver {

// Parameter slots (1 density, 2 the deck's shear modulus G, which the
// report replaces by E, and nu in slot 3).
inline constexpr int32_t shear_modulus = 2;    // G on the deck
inline constexpr int32_t a = 7, b = 8, n = 9;  // yield stress A + B ep^n
// A, B, R1, R2 and omega of the unreacted explosive (10 to 14) and of the
// products (15 to 19).
inline constexpr int32_t ur = 10, a_ur = 10, b_ur = 11, r1_ur = 12, r2_ur = 13, ohm_ur = 14;
inline constexpr int32_t products = 15, a_jwl = 15, b_jwl = 16, r1_jwl = 17, r2_jwl = 18,
                         ohm_jwl = 19;
inline constexpr int32_t e0 = 20;  // chemical energy per unit volume
inline constexpr int32_t a_burn = 23, b_burn = 24, c_burn = 25, d_burn = 26, e_burn = 27,
                         g_burn = 28, i_burn = 29, x_burn = 30, y_burn = 31, z_burn = 32, f1 = 33,
                         f2 = 34, f3 = 35, g1 = 36, g2 = 37;
inline constexpr int32_t length = 38;  // bulk-viscosity length (0: cube root of the element volume)
inline constexpr int32_t eur0 = 39;    // set up: energy of zero pressure of the unreacted phase

// History words of a point (counted from 0), of history_length.
inline constexpr int32_t history_length = 15;
inline constexpr int32_t his_ep = 0, his_f = 1, his_ignition = 3, his_energy_unreacted = 4,
                         his_energy_products = 5, his_p_unreacted = 6, his_p_products = 7,
                         his_v_unreacted = 8, his_v_products = 9, his_initial_volume = 10,
                         his_energy_total = 11, his_length = 12, his_bulk_pressure = 13,
                         his_closure = 14;
// Word 2 holds nothing in a running point; on the devices a point whose
// equilibrium did not converge leaves its residual there for the message
// of the stop.
inline constexpr int32_t his_stop_residual = 2;
// The failure flag with which a device marks such a point's element for
// the host, which then stops the run (no erosion code has this value).
inline constexpr int32_t stop_flag = 9;

// Iterations of the pressure equilibrium: diagnostics from the first, the
// stop of the run after the last.
inline constexpr int32_t diagnostic_pass = 51;
inline constexpr int32_t max_passes = 100;

// One phase's equation of state A e^(-R1 V) + B e^(-R2 V) + omega e.
struct Phase {
  double a = 0.0, b = 0.0, r1 = 0.0, r2 = 0.0, ohm = 0.0;
  KESTOVA_HOST_DEVICE double pressure(double v, double e) const {
    return a * std::exp(-r1 * v) + b * std::exp(-r2 * v) + ohm * e;
  }
  // Bulk stiffness A R1 e^(-R1 V) + B R2 e^(-R2 V) + omega (p + e).
  KESTOVA_HOST_DEVICE double stiffness(double v, double e, double p) const {
    return a * r1 * std::exp(-r1 * v) + b * r2 * std::exp(-r2 * v) + ohm * (p + e);
  }
};

inline Phase phase(const double* prm, int32_t first) {
  return {prm[first - 1], prm[first], prm[first + 1], prm[first + 2], prm[first + 3]};
}

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double density = 0.0, g = 0.0, e0 = 0.0;
  double a = 0.0, b = 0.0, n = 0.0;
  Phase unreacted, products;
  double a_burn = 0.0, b_burn = 0.0, c_burn = 0.0, d_burn = 0.0, e_burn = 0.0, g_burn = 0.0;
  double i_burn = 0.0, x_burn = 0.0, y_burn = 0.0, z_burn = 0.0;
  double f1 = 0.0, f2 = 0.0, f3 = 0.0, g1 = 0.0, g2 = 0.0;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants r;
  r.density = prm[slot_density - 1];
  r.g = prm[slot_shear_modulus - 1];
  r.e0 = prm[e0 - 1];
  r.a = prm[a - 1];
  r.b = prm[b - 1];
  r.n = prm[n - 1];
  r.unreacted = phase(prm, ur);
  r.products = phase(prm, products);
  r.a_burn = prm[a_burn - 1];
  r.b_burn = prm[b_burn - 1];
  r.c_burn = prm[c_burn - 1];
  r.d_burn = prm[d_burn - 1];
  r.e_burn = prm[e_burn - 1];
  r.g_burn = prm[g_burn - 1];
  r.i_burn = prm[i_burn - 1];
  r.x_burn = prm[x_burn - 1];
  r.y_burn = prm[y_burn - 1];
  r.z_burn = prm[z_burn - 1];
  r.f1 = prm[f1 - 1];
  r.f2 = prm[f2 - 1];
  r.f3 = prm[f3 - 1];
  r.g1 = prm[g1 - 1];
  r.g2 = prm[g2 - 1];
  return r;
}

// The state of a pass of the equilibrium from diagnostic_pass on.
struct PassState {
  int32_t pass = 0;
  double f = 0.0, relax = 0.0, scale = 0.0, error = 0.0;
  double dvu = 0.0, dvp = 0.0, vu = 0.0, vp = 0.0, pu = 0.0, pp = 0.0, ku = 0.0, kp = 0.0;
  double sum = 0.0, eu = 0.0, ep = 0.0;
};

// What a point update hands back: its bulk stiffness (the larger phase
// stiffness) and, for an equilibrium that did not converge within
// max_passes, the burn fraction it ran with and its last residual.
struct PointResult {
  double bulk = 0.0;
  bool unconverged = false;
  double burn_fraction = 0.0, residual = 0.0;
};

// One point: sig updated with the strain increment deps (engineering
// shears); his the point's history; dt the step, t the time (no bulk
// viscosity at time 0). diagnostics(PassState) is called at every pass of
// the equilibrium from diagnostic_pass on; an equilibrium still apart after
// max_passes keeps its last values and is reported in the result.
template <typename Diagnostics>
KESTOVA_HOST_DEVICE inline PointResult point_update(const PointConstants& q, const double* deps,
                                                    double* sig, double* his, double dt, double t,
                                                    Diagnostics diagnostics) {
  PointResult result;
  const double rho = q.density, g = q.g, e0 = q.e0;
  const Phase& ur = q.unreacted;
  const Phase& pr = q.products;
  double f = his[his_f];

  // 1. Phase volumes, mixture volume, ignition switch.
  const double dv = deps[0] + deps[1] + deps[2];
  const double j = std::exp(dv);
  double vu = his[his_v_unreacted] * j, vp = his[his_v_products] * j;
  const double vm = (1.0 - f) * vu + f * vp;
  if (q.a_burn <= 1.0 - vu) his[his_ignition] = 1.0;

  // 2. Unreacted phase.
  double eu = 0.0, pu = 0.0, ku = 0.0;
  double s[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  // The energy densities of the last step are the stored energies over the
  // phase volumes of the last step: the predictor and the corrector below
  // take the whole -(p + e) dV of the step. (Over the new volumes the
  // dilution -e dV would be counted twice.)
  if (f < 1.0) {
    const double e_old = his[his_energy_unreacted] / ((1.0 - f) * his[his_v_unreacted]);
    eu = e_old - (his[his_p_unreacted] + e_old) * dv / 2.0;
    pu = ur.pressure(vu, eu);
    eu -= dv / 2.0 * (eu + pu);
    ku = ur.stiffness(vu, eu, pu);
    const double mean = mean_normal(sig);
    const double dm = dv / 3.0;
    for (int i = 0; i < 3; ++i) s[i] = (sig[i] - mean) / (1.0 - f) + 2.0 * g * (deps[i] - dm);
    for (int i = 3; i < 6; ++i) s[i] = sig[i] / (1.0 - f) + g * deps[i];
    const double y = q.a + q.b * std::pow(his[his_ep], q.n);
    double equivalent = yield_point::von_mises(s), estimate = 0.0;
    int32_t flag = 0;
    yield_point::decision(g, y, equivalent, estimate, flag);
    if (flag != 0) {
      const double probe = q.a + q.b * std::pow(his[his_ep] + estimate, q.n);
      double increment = 0.0;
      yield_point::von_mises_return(y, probe, equivalent, s, estimate, his[his_ep], increment);
    }
  }

  // 3. Products.
  double ep = 0.0, pp = 0.0, kp = 0.0;
  if (f > 0.0) {
    const double e_old = his[his_energy_products] / (f * his[his_v_products]);
    ep = e_old - (his[his_p_products] + e_old) * dv / 2.0;
    pp = pr.pressure(vp, ep);
    ep -= dv / 2.0 * (ep + pp);
    kp = pr.stiffness(vp, ep, pp);
  }

  // 4. Pressure equilibrium of the mixture.
  if (f > 0.001 && f < 1.0) {
    const double etot = (1.0 - f) * vu * eu + f * vp * ep;
    double relax = 0.2, previous = 1.0;
    const double apu = std::fabs(pu), app = std::fabs(pp);
    const double scale = 0.001 * e0 + (apu < app ? app : apu);
    int32_t pass = 0;
    while (etot > 0.0) {
      ++pass;
      double dvu = f * (pu - pp) * relax / (f * ku / vu + (1.0 - f) * kp / vp);
      double dvp = -(1.0 - f) / f * dvu;
      double limit = 1.0;
      if (std::fabs(dvu) > 0.1 * vu) {
        const double l = 0.1 * vu / std::fabs(dvu);
        limit = l < limit ? l : limit;
      }
      if (std::fabs(dvp) > 0.1 * vp) {
        const double l = 0.1 * vp / std::fabs(dvp);
        limit = l < limit ? l : limit;
      }
      dvu *= limit;
      dvp *= limit;
      double d = std::fabs(pu - pp);
      ep -= (d + ep) * dvp / (2.0 * vp);
      eu -= (eu + d) * dvu / (2.0 * vu);
      vu += dvu;
      vp += dvp;
      pu = ur.pressure(vu, eu);
      pp = pr.pressure(vp, 0.0 < ep ? ep : 0.0);
      d = std::fabs(pu - pp);
      ep -= (d + ep) * dvp / (2.0 * vp);
      eu -= (eu + d) * dvu / (2.0 * vu);
      ep = 0.0 < ep ? ep : 0.0;
      const double sum = (1.0 - f) * vu * eu + f * vp * ep;
      if (sum != 0.0) {
        eu *= etot / sum;
        ep *= etot / sum;
      }
      ku = ur.stiffness(vu, eu, pu);
      kp = pr.stiffness(vp, ep, pp);
      const double error = std::fabs((pu - pp) / scale);
      relax *= error <= previous ? 1.1 : 0.5;
      previous = error;
      if (ep == 0.0 || (pass > 20 && pu < 0.0) || error <= 0.01) break;
      if (pass >= diagnostic_pass)
        diagnostics(PassState{pass, f, relax, scale, error, dvu, dvp, vu, vp, pu, pp, ku, kp, sum,
                              eu, ep});
      if (pass >= max_passes) {
        result.unconverged = true;
        result.burn_fraction = f;
        result.residual = error;
        break;
      }
    }
  }

  // 5. Bulk stiffness: the larger phase stiffness where there are products.
  result.bulk = f > 0.0 ? (ku < kp ? kp : ku) : ku;

  // 6. Bulk viscosity, mixture pressure, phase energies.
  const double rate = dv / dt;
  const double length = his[his_length], q_old = his[his_bulk_pressure];
  double qv = 0.0;
  if (rate < 0.0 && t != 0.0) {
    const double ar = std::fabs(rate);
    qv = rho * length * ar * (0.3 * std::sqrt(((1.0 - f) * ku + f * kp) / rho) + 1.5 * length * ar);
  }
  const double p = (1.0 - f) * pu + f * pp + qv;
  eu -= 0.5 * dv * (q_old + qv);
  ep -= 0.5 * dv * (q_old + qv);
  double big_eu = eu * vu * (1.0 - f), big_ep = ep * vp * f;

  // 7. Reaction.
  if (his[his_ignition] == 1.0 && f < 1.0) {
    const double mu = 1.0 / vm - 1.0;
    double burn = 0.0;
    if (f < q.f1 && mu > q.a_burn)
      burn += q.i_burn * std::pow(1.0 - f, q.b_burn) * std::pow(mu - q.a_burn, q.x_burn);
    if (f < q.f2 && p > 0.0)
      burn += q.g1 * std::pow(1.0 - f, q.c_burn) * std::pow(f, q.d_burn) * std::pow(p, q.y_burn);
    // The second growth term is driven by the mixture pressure; a mixture
    // in tension adds nothing (its power would not be a number).
    if (f >= q.f3 && pp > 0.0 && p > 0.0)
      burn += q.g2 * std::pow(1.0 - f, q.e_burn) * std::pow(f, q.g_burn) * std::pow(p, q.z_burn);
    const double step = dt * burn;
    const double df = step < 1.0 - f ? step : 1.0 - f;
    if (df > 0.0) {
      his[his_energy_total] += e0 * his[his_initial_volume] * df;
      const double moved = big_eu * df / (1.0 - f);
      big_eu -= moved;
      big_ep += moved + e0 * df;
      vp = (f * vp + df * vu) / (f + df);
      f += df;
    }
  }

  // 8. Stress and history.
  for (double& x : s) x *= (1.0 - f);
  store_stress(s, p, sig);
  his[his_f] = f;
  his[his_energy_unreacted] = big_eu;
  his[his_energy_products] = big_ep;
  his[his_p_unreacted] = pu;
  his[his_p_products] = pp;
  his[his_v_unreacted] = vu;
  his[his_v_products] = vp;
  his[his_bulk_pressure] = qv;
  his[his_closure] = 1.0 - vu * (1.0 - f) - vp * f;
  return result;
}

}  // namespace lee_tarver
