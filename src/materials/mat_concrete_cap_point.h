// The point update of the concretes with a compaction cap, material types
// 34 (*MAT_CONCRETE) and 51 (*MAT_CONCRETE_2018, power-law rate effects),
// written once for the host models (mat_concrete, mat_concrete_2018) and
// the device unit of type 34: a pressure-dependent shear strength with a
// Lode-angle factor, a compaction cap that hardens with crushing, damage in
// tension and compression, overstress in shear and on the cap, a viscous
// stress from a filtered strain rate and an artificial bulk viscosity.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "materials/material_common.h"
#include "maths/tensor_kernels.h"
#include "state/material_slots.h"

namespace concrete {

// Parameter slots (1 density, 2 the deck's shear modulus G, which the
// report replaces by E, and nu in slot 3); type 51's r and k stand in the
// slots of r_s and r_p. Slots 31 and 32 are derived by the report.
inline constexpr int32_t shear_modulus = 2;  // G on the deck
inline constexpr int32_t k0 = 7, kl = 8, p0 = 9, pl = 10, eps_l = 11;
inline constexpr int32_t n = 12;  // cap hardening exponent (0: linear)
inline constexpr int32_t f_t = 13, f_c = 14;
inline constexpr int32_t rs = 15, rp = 16;  // 51: r and k of the power rate law
inline constexpr int32_t epsf_t = 17, epsf_c = 18;
inline constexpr int32_t c = 19;   // viscosity of the viscous stress
inline constexpr int32_t gi = 20;  // time constant of the strain-rate filter
inline constexpr int32_t xi = 21;
inline constexpr int32_t bfac = 22;
inline constexpr int32_t k_c = 23;  // fracture toughness of the brittle damage
inline constexpr int32_t ps = 31;   // derived: pressure of the tension cut-off
inline constexpr int32_t eta = 32;  // derived: slope of the shear strength

// History values a point.
inline constexpr int32_t history_length = 19;

// The history words of a point.
struct History {
  double& dev_plastic;  // deviatoric plastic strain
  double& compaction;   // compaction strain
  double& tensile_damage;
  double& compressive_damage;
  double& plastic_volume;  // plastic volumetric strain
  double& initial_damage;
  double& rate;            // plastic strain rate
  double& damage;          // damage shown
  double& largest_volume;  // largest plastic volumetric strain
  double& plastic_strain;  // plastic strain shown
  double& bulk_pressure;   // bulk-viscosity pressure
  double& length;          // characteristic length
  double* strain_rate;     // six words: filtered strain rate
  double& strength;        // strength of the step
  KESTOVA_HOST_DEVICE explicit History(double* his)
      : dev_plastic(his[0]),
        compaction(his[1]),
        tensile_damage(his[2]),
        compressive_damage(his[3]),
        plastic_volume(his[4]),
        initial_damage(his[5]),
        rate(his[6]),
        damage(his[7]),
        largest_volume(his[8]),
        plastic_strain(his[9]),
        bulk_pressure(his[10]),
        length(his[11]),
        strain_rate(his + 12),
        strength(his[18]) {}
};

// Iteration limits of the shear overstress and the cap searches.
inline constexpr int32_t shear_passes = 30;
inline constexpr int32_t cap_passes = 20;
inline constexpr int32_t passes_2018 = 100;

// The rate law of the overstress: linear (type 34) or a power of the rate
// (type 51, whose coefficient slot 15 and exponent slot 16 replace r_s, r_p).
struct RateLaw {
  bool power = false;
  double r = 0.0, k = 1.0;
  KESTOVA_HOST_DEVICE double shear(double h4, double rate) const {
    return power ? r * (1.0 - h4) * std::pow(rate, k) : r * (1.0 - h4) * rate;
  }
};

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double g = 0.0, rho = 0.0, k0 = 0.0, kl = 0.0, p0 = 0.0, pl = 0.0, eps_l = 0.0;
  int32_t n = 0;
  double epsf_t = 0.0, epsf_c = 0.0, c = 0.0, gi = 0.0, xi = 0.0, bfac = 0.0, ps = 0.0, eta = 0.0;
  double rp = 0.0;
  RateLaw law;
  bool revision = false;  // type 51
  int32_t max_shear = shear_passes, max_cap = cap_passes;
};

inline PointConstants point_constants(const double* prm, bool revision) {
  PointConstants q;
  q.g = prm[slot_shear_modulus - 1];
  q.rho = prm[slot_density - 1];
  q.k0 = prm[k0 - 1];
  q.kl = prm[kl - 1];
  q.p0 = prm[p0 - 1];
  q.pl = prm[pl - 1];
  q.eps_l = prm[eps_l - 1];
  q.n = rounded(prm[n - 1]);
  q.epsf_t = prm[epsf_t - 1];
  q.epsf_c = prm[epsf_c - 1];
  q.c = prm[c - 1];
  q.gi = prm[gi - 1];
  q.xi = prm[xi - 1];
  q.bfac = prm[bfac - 1];
  q.ps = prm[ps - 1];
  q.eta = prm[eta - 1];
  q.law.power = revision;
  q.law.r = prm[rs - 1];
  q.law.k = revision ? prm[rp - 1] : 1.0;
  q.rp = prm[rp - 1];
  q.revision = revision;
  q.max_shear = revision ? passes_2018 : shear_passes;
  q.max_cap = revision ? passes_2018 : cap_passes;
  return q;
}

KESTOVA_HOST_DEVICE inline double cap_pressure(double p0, double pl, int32_t n, double d) {
  return n == 0 ? (1.0 - d) * p0 + d * pl : p0 + (pl - p0) * std::pow(d, n);
}

// The Lode factor of the principal deviatoric stresses with the compressive
// damage h4: 1 on the tensile meridian, 2 on the compressive one; 1 at full
// damage and for a deviator of zero.
KESTOVA_HOST_DEVICE inline double lode_factor(double s1, double s2, double s3, double h4) {
  if (h4 == 1.0) return 1.0;
  const double big_s = s1 * s1 + s2 * s2 + s3 * s3;
  // A hydrostatic state has no Lode angle: the factor of the tensile
  // meridian keeps the strength a number.
  if (big_s == 0.0) return 1.0;
  const double x = std::clamp(2.598076211353316 * s1 * s2 * s3 / std::pow(0.5 * big_s, 1.5), -1.0, 1.0);
  const double theta = std::acos(x) / 3.0;
  return h4 + (1.0 - h4) / std::cos(theta);
}

// The deviator of the old stress plus 2 G times the deviatoric strain
// increment (engineering shear increments halved).
KESTOVA_HOST_DEVICE inline void deviatoric_trial_point(const double* sig, const double* deps, double g,
                                                       double s[6]) {
  const double mean = (sig[0] + sig[1] + sig[2]) / 3.0;
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  for (int i = 0; i < 3; ++i) s[i] = sig[i] - mean + 2.0 * g * (deps[i] - dv);
  for (int i = 3; i < 6; ++i) s[i] = sig[i] + g * deps[i];
}

// What a point update hands back: the bulk modulus of its compaction
// state, and the filter factor of its viscous stress when the filter ran
// (not at time 0).
struct PointResult {
  double bulk = 0.0;
  double filter = 0.0;
  bool filtered = false;
};

// One point: sig updated from the total strain eps and the increment deps
// (engineering shears); his the point's history; dt the step, t the time.
KESTOVA_HOST_DEVICE inline PointResult point_update(const PointConstants& cst, const double* eps,
                                                    const double* deps, double* sig, double* his,
                                                    double dt, double t) {
  PointResult result;
  const double g = cst.g, rho = cst.rho, k0 = cst.k0, kl = cst.kl, p0 = cst.p0, pl = cst.pl, eps_l = cst.eps_l;
  const int32_t n = cst.n;
  const double epsf_t = cst.epsf_t, epsf_c = cst.epsf_c, c = cst.c, gi = cst.gi, xi = cst.xi, bfac = cst.bfac,
               ps = cst.ps, eta = cst.eta, rp = cst.rp;
  const RateLaw& law = cst.law;
  const bool revision = cst.revision;
  const int32_t max_shear = cst.max_shear, max_cap = cst.max_cap;
  History h(his);

  // 1. The viscous stress of the last step comes off.
  for (int i = 0; i < 6; ++i) sig[i] -= c * h.strain_rate[i];

  // 2. Bulk viscosity.
  double q_bv = 0.0;
  if (dt > 1e-20) {
    const double rate_v = (deps[0] + deps[1] + deps[2]) / dt;
    if (rate_v < 0.0) {
      const double a = std::fabs(rate_v);
      q_bv = rho * h.length * a * (0.06 * std::sqrt(k0 / rho) + 1.5 * h.length * a);
    }
  }

  // 3, 4. Compaction state, bulk modulus and cap pressure.
  const double d = std::min(1.0, h.compaction / eps_l);
  const double kd = k0 * (1.0 - d) + kl * d;
  result.bulk = kd;
  const double pc = cap_pressure(p0, pl, n, d);

  // 5. Deviatoric trial.
  double s[6];
  deviatoric_trial_point(sig, deps, g, s);

  // 6. Pressure.
  const double ev = -(eps[0] + eps[1] + eps[2]);
  double p = kd * (ev - h.plastic_volume);

  // 7. Principal deviatoric stresses.
  double lambda[3];
  tensor_kernels::symmetric_eigenvalues(s, lambda);
  const double big_s = lambda[0] * lambda[0] + lambda[1] * lambda[1] + lambda[2] * lambda[2];
  const double q = std::sqrt(1.5 * big_s);

  // 8. Lode factor.
  const double m = lode_factor(lambda[0], lambda[1], lambda[2], h.compressive_damage);

  // 9. Cap ratio, tensile failure strain.
  const double r = std::min(1.0, p / (xi * pc));
  const double eps_ft = p > 0.0 ? epsf_t + (epsf_c - epsf_t) * p / pc : epsf_t;

  // 10. Static strength.
  const double y = std::max(0.0, eta * m * (std::min(p, xi * pc) - ps * (1.0 - h.compressive_damage) * (1.0 - h.initial_damage)));

  double strength = y;
  if (r < 1.0 || d == 1.0) {
    // 11. Shear branch.
    h.rate = 0.0;
    if (q > y) {
      const double three_g_dt = 3.0 * g * dt;
      double lo = 0.0, hi = (q - y) / three_g_dt, rate = 0.0, dy = 0.0, yd = y;
      for (int32_t pass = 1; pass <= max_shear; ++pass) {
        yd = y + dy;
        double error;
        if (yd > q) {
          hi = std::min(hi, rate);
          rate = 0.9 * lo + 0.1 * hi;
          error = 1.0;
        } else {
          const double v = (q - yd) / three_g_dt;
          if (rate < v) {
            hi = std::min(hi, v);
            lo = std::max(lo, rate);
          } else if (rate > v) {
            hi = std::min(hi, rate);
            lo = std::max(lo, v);
          }
          rate = 0.5 * (hi + lo);
          error = std::fabs((law.shear(h.compressive_damage, std::max(std::min(v, hi), lo)) + yd) / (dy + yd) - 1.0);
        }
        dy = law.shear(h.compressive_damage, rate);
        if (error <= 1e-4) break;
      }
      strength = yd;
      h.rate = rate;
      // Dilatancy.
      double gfac;
      if (p > 0.0) gfac = (yd == 0.0) ? 0.0 : std::min(1.0, q / (eta * p));
      else gfac = (h.plastic_volume <= h.largest_volume) ? 0.0 : 1.0;
      const double beta = bfac * (1.0 - std::max(0.0, r)) * gfac;
      const double dl = (q - yd) / (kd * eta * beta + 3.0 * g);
      const double scale = std::max(0.0, 1.0 - 3.0 * g * dl / q);
      for (double& x : s) x *= scale;
      const double devp = -eta * beta * dl;
      p -= kd * devp;
      h.dev_plastic += dl;
      if (revision) {
        if (h.compressive_damage < 1.0 && p <= 0.0) h.tensile_damage += dl / eps_ft;
      } else if (h.compressive_damage < 1.0) {
        h.tensile_damage += dl / eps_ft;
      }
      if (p > 0.0) h.compressive_damage += dl / epsf_c;
      h.plastic_volume = std::min(h.plastic_volume + devp, eps_l);
    }
  } else {
    // 12. Cap branch.
    const double yp = std::max(y, 1e-10);
    const double w = std::max((1.0 - xi) * pc, 1e-10);
    const double e = p - xi * pc;
    const double f0 = (q / yp) * (q / yp) + (e / w) * (e / w);
    strength = yp;
    if (f0 > 1.0) {
      double lo = 1.0 / std::sqrt(f0), hi = 1.0, sc = lo;
      double qs = 0.0, dec = 0.0, p_final = p, ys = yp, dprime = d;
      for (int32_t pass = 1; pass <= max_cap; ++pass) {
        qs = q == 0.0 ? 0.0 : q * sc;
        dec = (1.0 - sc) * e / kd;
        const double pp = p - kd * dec;
        const double pv = revision ? law.r * std::pow(dec / dt, law.k) : rp * dec / dt * (1.0 - h.compressive_damage);
        double dpc = 0.0;
        dprime = d + dec / eps_l;
        if (dec != 0.0) {
          dpc = n == 0 ? (dec / eps_l) * (pl - p0) : std::pow(dprime, n) * (pl - p0) + p0 - pc;
        }
        if (dprime > 1.0) {
          dec = (1.0 - d) * eps_l;
          p_final = p - kd * (1.0 - d) * eps_l;
        } else {
          p_final = pp;
        }
        ys = law.shear(h.compressive_damage, (q - qs) / (3.0 * g * dt)) + yp + (pv + dpc) * eta * m;
        const double a1 = qs / ys, a2 = (pp - xi * pc) / (pv + w + dpc);
        const double f = std::sqrt(a1 * a1 + a2 * a2);
        if (f >= 1.0) hi = std::min(hi, sc);
        else lo = std::max(lo, sc);
        sc = 0.5 * (lo + hi);
        if (std::fabs(f - 1.0) <= 0.001) break;
      }
      p = p_final;
      if (dec > 0.0) {
        h.compaction += dec;
        h.compressive_damage += dec / epsf_c;
        const double dd = std::min(1.0, h.compaction / eps_l);
        h.plastic_volume = ev - p / (k0 * (1.0 - dd) + kl * dd);
      }
      if (q != 0.0) {
        const double scale = qs / q;
        for (double& x : s) x *= scale;
      }
      const double dl = (q - qs) / (3.0 * g);
      h.dev_plastic += dl;
      h.compressive_damage += dl / epsf_c;
      h.rate = dl / dt;
      strength = ys;
    }
  }

  // 13. Pressure floor at full compressive damage.
  if (h.compressive_damage == 1.0 && p < ps) p = ps;

  // 14. Stress with the bulk viscosity.
  for (int i = 0; i < 6; ++i) sig[i] = s[i];
  double total = p;
  if (dt > 1e-20) {
    total += q_bv;
    h.bulk_pressure = q_bv;
  }
  for (int i = 0; i < 3; ++i) sig[i] -= total;

  // 15. Viscous stress from the filtered strain rate.
  if (t != 0.0) {
    const double alpha = gi != 0.0 ? std::exp(-dt / gi) : 0.0;
    result.filter = alpha;
    result.filtered = true;
    for (int i = 0; i < 3; ++i) h.strain_rate[i] = alpha * h.strain_rate[i] + (1.0 - alpha) * deps[i] / dt;
    for (int i = 3; i < 6; ++i)
      h.strain_rate[i] = alpha * h.strain_rate[i] + (1.0 - alpha) * 0.5 * deps[i] / dt;
  }
  for (int i = 0; i < 6; ++i) sig[i] += c * h.strain_rate[i];

  // 16. History.
  h.tensile_damage = std::min(h.tensile_damage, 2.0);
  h.compressive_damage = std::min(h.compressive_damage, 1.0);
  h.damage = std::max(h.tensile_damage, h.compressive_damage);
  h.largest_volume = std::max(h.largest_volume, h.plastic_volume);
  h.plastic_strain = h.dev_plastic + h.compaction;
  h.strength = strength;
  return result;
}

}  // namespace concrete
