#include "materials/mat_concrete_cap.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "maths/tensor_algebra.h"
#include "state/run_control.h"

namespace {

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
  const double g = slot(prm, slot_shear_modulus), rho = slot(prm, slot_density);
  const double k0 = slot(prm, concrete::k0), kl = slot(prm, concrete::kl), p0 = slot(prm, concrete::p0),
               pl = slot(prm, concrete::pl), eps_l = slot(prm, concrete::eps_l);
  const int32_t n = rounded(slot(prm, concrete::n));
  const double epsf_t = slot(prm, concrete::epsf_t), epsf_c = slot(prm, concrete::epsf_c);
  const double c = slot(prm, concrete::c), gi = slot(prm, concrete::gi), xi = slot(prm, concrete::xi),
               bfac = slot(prm, concrete::bfac), ps = slot(prm, concrete::ps), eta = slot(prm, concrete::eta);
  RateLaw law;
  law.power = revision;
  law.r = slot(prm, concrete::rs);
  law.k = revision ? slot(prm, concrete::rp) : 1.0;
  const double rp = slot(prm, concrete::rp);
  const int32_t max_shear = revision ? concrete_2018_passes : concrete_shear_passes;
  const int32_t max_cap = revision ? concrete_2018_passes : concrete_cap_passes;
  concrete::History h(his);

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
  k2 = std::max(k2, kd);
  const double pc = cap_pressure(p0, pl, n, d);

  // 5. Deviatoric trial.
  double s[6];
  deviatoric_trial(sig, deps, g, s);

  // 6. Pressure.
  const double ev = -(eps[0] + eps[1] + eps[2]);
  double p = kd * (ev - h.plastic_volume);

  // 7. Principal deviatoric stresses.
  double lambda[3];
  EIGVAL_3X3_SYMM(s, lambda);
  const double big_s = lambda[0] * lambda[0] + lambda[1] * lambda[1] + lambda[2] * lambda[2];
  const double q = std::sqrt(1.5 * big_s);

  // 8. Lode factor.
  const double m = concrete_lode_factor(lambda[0], lambda[1], lambda[2], h.compressive_damage);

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
    k4 = alpha;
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
  concrete::History(his).length = std::cbrt(point_volume);
  // Slot 2 holds E once the report has set the material up.
  s3 = slot(prm, concrete::c) /
       std::sqrt(2.0 * slot(prm, slot_youngs_modulus) * slot(prm, slot_density));
}

void init_mat_concrete_2018(const double* prm, double* his, double& s3, double point_volume) {
  init_mat_concrete(prm, his, s3, point_volume);
}
