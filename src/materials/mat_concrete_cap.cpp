#include "materials/mat_concrete_cap.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "maths/tensor_algebra.h"
#include "state/run_control.h"

namespace {

constexpr int32_t s_k0 = 7, s_kl = 8, s_p0 = 9, s_pl = 10, s_eps_l = 11, s_n = 12, s_rs = 15,
                  s_rp = 16, s_epsf_t = 17, s_epsf_c = 18, s_c = 19, s_gi = 20, s_xi = 21,
                  s_bfac = 22, s_ps = 31, s_eta = 32;

// The rate law of the overstress: linear (type 34) or a power of the rate
// (type 51, whose coefficient slot 15 and exponent slot 16 replace r_s, r_p).
struct RateLaw {
  bool power = false;
  double r = 0.0, k = 1.0;
  double shear(double h4, double rate) const {
    return power ? r * (1.0 - h4) * std::pow(rate, k) : r * (1.0 - h4) * rate;
  }
};

double cap_pressure(double p0, double pl, int32_t n, double d) {
  return n == 0 ? (1.0 - d) * p0 + d * pl : p0 + (pl - p0) * std::pow(d, n);
}

void concrete_update(const double* eps, const double* deps, double* sig, double* his,
                     const double* prm, double& k2, double& k4, bool revision) {
  const double dt = time_step, t = sim_time;
  const double g = slot(prm, slot_shear_modulus), rho = slot(prm, 1);
  const double k0 = slot(prm, s_k0), kl = slot(prm, s_kl), p0 = slot(prm, s_p0),
               pl = slot(prm, s_pl), eps_l = slot(prm, s_eps_l);
  const int32_t n = rounded(slot(prm, s_n));
  const double epsf_t = slot(prm, s_epsf_t), epsf_c = slot(prm, s_epsf_c);
  const double c = slot(prm, s_c), gi = slot(prm, s_gi), xi = slot(prm, s_xi),
               bfac = slot(prm, s_bfac), ps = slot(prm, s_ps), eta = slot(prm, s_eta);
  RateLaw law;
  law.power = revision;
  law.r = slot(prm, s_rs);
  law.k = revision ? slot(prm, s_rp) : 1.0;
  const double rp = slot(prm, s_rp);
  const int32_t max_shear = revision ? concrete_2018_passes : concrete_shear_passes;
  const int32_t max_cap = revision ? concrete_2018_passes : concrete_cap_passes;
  double* h = his - 1;  // h[k]: history value k counted from 1

  // 1. The viscous stress of the last step comes off.
  for (int i = 0; i < 6; ++i) sig[i] -= c * h[13 + i];

  // 2. Bulk viscosity.
  double q_bv = 0.0;
  if (dt > 1e-20) {
    const double rate_v = (deps[0] + deps[1] + deps[2]) / dt;
    if (rate_v < 0.0) {
      const double a = std::fabs(rate_v);
      q_bv = rho * h[12] * a * (0.06 * std::sqrt(k0 / rho) + 1.5 * h[12] * a);
    }
  }

  // 3, 4. Compaction state, bulk modulus and cap pressure.
  const double d = std::min(1.0, h[2] / eps_l);
  const double kd = k0 * (1.0 - d) + kl * d;
  k2 = std::max(k2, kd);
  const double pc = cap_pressure(p0, pl, n, d);

  // 5. Deviatoric trial.
  double s[6];
  deviatoric_trial(sig, deps, g, s);

  // 6. Pressure.
  const double ev = -(eps[0] + eps[1] + eps[2]);
  double p = kd * (ev - h[5]);

  // 7. Principal deviatoric stresses.
  double lambda[3];
  EIGVAL_3X3_SYMM(s, lambda);
  const double big_s = lambda[0] * lambda[0] + lambda[1] * lambda[1] + lambda[2] * lambda[2];
  const double q = std::sqrt(1.5 * big_s);

  // 8. Lode factor.
  const double m = concrete_lode_factor(lambda[0], lambda[1], lambda[2], h[4]);

  // 9. Cap ratio, tensile failure strain.
  const double r = std::min(1.0, p / (xi * pc));
  const double eps_ft = p > 0.0 ? epsf_t + (epsf_c - epsf_t) * p / pc : epsf_t;

  // 10. Static strength.
  const double y = std::max(0.0, eta * m * (std::min(p, xi * pc) - ps * (1.0 - h[4]) * (1.0 - h[6])));

  double strength = y;
  if (r < 1.0 || d == 1.0) {
    // 11. Shear branch.
    h[7] = 0.0;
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
          error = std::fabs((law.shear(h[4], std::max(std::min(v, hi), lo)) + yd) / (dy + yd) - 1.0);
        }
        dy = law.shear(h[4], rate);
        if (error <= 1e-4) break;
      }
      strength = yd;
      h[7] = rate;
      // Dilatancy.
      double gfac;
      if (p > 0.0) gfac = (yd == 0.0) ? 0.0 : std::min(1.0, q / (eta * p));
      else gfac = (h[5] <= h[9]) ? 0.0 : 1.0;
      const double beta = bfac * (1.0 - std::max(0.0, r)) * gfac;
      const double dl = (q - yd) / (kd * eta * beta + 3.0 * g);
      const double scale = std::max(0.0, 1.0 - 3.0 * g * dl / q);
      for (double& x : s) x *= scale;
      const double devp = -eta * beta * dl;
      p -= kd * devp;
      h[1] += dl;
      if (revision) {
        if (h[4] < 1.0 && p <= 0.0) h[3] += dl / eps_ft;
      } else if (h[4] < 1.0) {
        h[3] += dl / eps_ft;
      }
      if (p > 0.0) h[4] += dl / epsf_c;
      h[5] = std::min(h[5] + devp, eps_l);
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
        const double pv = revision ? law.r * std::pow(dec / dt, law.k) : rp * dec / dt * (1.0 - h[4]);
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
        ys = law.shear(h[4], (q - qs) / (3.0 * g * dt)) + yp + (pv + dpc) * eta * m;
        const double a1 = qs / ys, a2 = (pp - xi * pc) / (pv + w + dpc);
        const double f = std::sqrt(a1 * a1 + a2 * a2);
        if (f >= 1.0) hi = std::min(hi, sc);
        else lo = std::max(lo, sc);
        sc = 0.5 * (lo + hi);
        if (std::fabs(f - 1.0) <= 0.001) break;
      }
      p = p_final;
      if (dec > 0.0) {
        h[2] += dec;
        h[4] += dec / epsf_c;
        const double dd = std::min(1.0, h[2] / eps_l);
        h[5] = ev - p / (k0 * (1.0 - dd) + kl * dd);
      }
      if (q != 0.0) {
        const double scale = qs / q;
        for (double& x : s) x *= scale;
      }
      const double dl = (q - qs) / (3.0 * g);
      h[1] += dl;
      h[4] += dl / epsf_c;
      h[7] = dl / dt;
      strength = ys;
    }
  }

  // 13. Pressure floor at full compressive damage.
  if (h[4] == 1.0 && p < ps) p = ps;

  // 14. Stress with the bulk viscosity.
  for (int i = 0; i < 6; ++i) sig[i] = s[i];
  double total = p;
  if (dt > 1e-20) {
    total += q_bv;
    h[11] = q_bv;
  }
  for (int i = 0; i < 3; ++i) sig[i] -= total;

  // 15. Viscous stress from the filtered strain rate.
  if (t != 0.0) {
    const double alpha = gi != 0.0 ? std::exp(-dt / gi) : 0.0;
    k4 = alpha;
    for (int i = 0; i < 3; ++i) h[13 + i] = alpha * h[13 + i] + (1.0 - alpha) * deps[i] / dt;
    for (int i = 3; i < 6; ++i)
      h[13 + i] = alpha * h[13 + i] + (1.0 - alpha) * 0.5 * deps[i] / dt;
  }
  for (int i = 0; i < 6; ++i) sig[i] += c * h[13 + i];

  // 16. History.
  h[3] = std::min(h[3], 2.0);
  h[4] = std::min(h[4], 1.0);
  h[8] = std::max(h[3], h[4]);
  h[9] = std::max(h[9], h[5]);
  h[10] = h[1] + h[2];
  h[19] = strength;
}

}  // namespace

double concrete_lode_factor(double s1, double s2, double s3, double h4) {
  if (h4 == 1.0) return 1.0;
  const double big_s = s1 * s1 + s2 * s2 + s3 * s3;
  // A hydrostatic state has no Lode angle: the factor of the tensile
  // meridian keeps the strength a number.
  if (big_s == 0.0) return 1.0;
  const double x = std::clamp(2.598076211353316 * s1 * s2 * s3 / std::pow(0.5 * big_s, 1.5), -1.0, 1.0);
  const double theta = std::acos(x) / 3.0;
  return h4 + (1.0 - h4) / std::cos(theta);
}

void mat_concrete(const double* eps, const double* deps, double* sig, double* his,
                  const double* prm, double& k2, double& k4) {
  concrete_update(eps, deps, sig, his, prm, k2, k4, false);
}

void mat_concrete_2018(const double* eps, const double* deps, double* sig, double* his,
                       const double* prm, double& k2, double& k4) {
  concrete_update(eps, deps, sig, his, prm, k2, k4, true);
}

void init_mat_concrete(const double* prm, double* his, double& s3, double point_volume) {
  his[11] = std::cbrt(point_volume);
  s3 = slot(prm, s_c) / std::sqrt(2.0 * slot(prm, 2) * slot(prm, 1));
}

void init_mat_concrete_2018(const double* prm, double* his, double& s3, double point_volume) {
  init_mat_concrete(prm, his, s3, point_volume);
}
