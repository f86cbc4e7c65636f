#include "materials/damage_models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "numerics/curves/curve_table.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "state/run_control.h"

namespace {

// Normalised third invariant 13.5 s1 s2 s3 / q^3, clamped to [-1, 1].
double third_invariant(const double d[3], double q) {
  return std::clamp(13.5 * d[0] * d[1] * d[2] / (q * q * q), -1.0, 1.0);
}

double lode_parameter(double xi) { return 1.0 - 0.63622 * std::acos(xi); }

// Deviatoric principal values of s (principal values minus a third of the
// trace), their equivalent q, and xi (0 when q is 0).
void deviatoric_invariants(const double s[6], double& q, double& xi) {
  double l[3];
  EIGVAL_3X3_SYMM(s, l);
  const double m = (s[0] + s[1] + s[2]) / 3.0;
  const double d[3] = {l[0] - m, l[1] - m, l[2] - m};
  q = std::sqrt(1.5 * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
  xi = q > 0.0 ? third_invariant(d, q) : 0.0;
}

// Largest principal value and its unit eigenvector of the total stress.
void largest_total_principal(const double s[6], double p, double& lambda1, double v[3]) {
  const double sigma[6] = {s[0] - p, s[1] - p, s[2] - p, s[3], s[4], s[5]};
  double l[3], vectors[9];
  EIGVAL_3X3_SYMM(sigma, l);
  EIGVEC_3X3_SYMM(sigma, l, vectors);
  lambda1 = l[0];
  v[0] = vectors[0];
  v[1] = vectors[1];
  v[2] = vectors[2];
}

}  // namespace

[[noreturn]] void stop_damage_not_finished() {
  std::printf(" %s\n", damage_not_finished_text);
  std::fflush(stdout);
  exit_program(1);
}

KESTOVA_EXPORT void DAMAGE(const int32_t* damage_type, const int32_t* failure_code,
                           const double* field_index, const double* parameters, double* damage,
                           double* state, const double* s, double* equivalent,
                           const double* pressure, const double* strain,
                           const double* plastic_strain, const double* plastic_increment,
                           double* strain_rate, const double* temperature,
                           const double* volumetric_strain, const double* directions) {
  // par[k]: damage parameter k counted from 1 (the names of damage_models.h).
  // Field-driven parameters replace the stored ones for this call only.
  double par[10];
  const std::vector<double>& row = point_field_row();
  for (int i = 0; i < 9; ++i) {
    par[i + 1] = parameters[i];
    if (field_index[i] != 0.0) {
      const long k = std::lround(field_index[i]);
      if (k >= 1 && k < static_cast<long>(row.size())) par[i + 1] = row[static_cast<size_t>(k)];
    }
  }
  const double dt = time_step;
  const double p = *pressure;
  const double dep = *plastic_increment;
  double& d = *damage;
  double& r = *state;

  double principal[3];
  auto sigma1 = [&]() {
    EIGVAL_3X3_SYMM(s, principal);
    return principal[0] - p;
  };

  switch (*damage_type) {
    case damage_type_jc: {
      if (dep == 0.0) break;
      if (*equivalent == 0.0) *equivalent = vonmises_norm(s);
      if (*strain_rate == 0.0) *strain_rate = dep / dt;
      const double d1v = par[jc_damage::d1], d2v = par[jc_damage::d2], d3v = par[jc_damage::d3],
                   d4v = par[jc_damage::d4], d5v = par[jc_damage::d5];
      const double eps0v = par[jc_damage::eps0], t0v = par[jc_damage::t0],
                   tmv = par[jc_damage::tm];
      const double rate_f =
          (d4v != 0.0 && *strain_rate > eps0v) ? 1.0 + d4v * std::log(*strain_rate / eps0v) : 1.0;
      const double temp_f =
          (d5v != 0.0 && tmv > t0v) ? 1.0 + d5v * (*temperature - t0v) / (tmv - t0v) : 1.0;
      double ef = (d1v + d2v * std::exp(std::fabs(d3v) * p / *equivalent)) * rate_f * temp_f;
      // With D1 < 0 (or a rate or temperature factor below 0) the failure
      // strain turns negative at high triaxiality, where the metal has no
      // ductility left: it fails, D never falls.
      if (!(ef > jc_failure_strain_floor)) ef = jc_failure_strain_floor;
      d += dep / ef;
      break;
    }
    case damage_type_cl: {
      const double wc = par[cl_damage::wc], sigs = par[cl_damage::sigs], ts = par[cl_damage::ts],
                   as = par[cl_damage::as], bs = par[cl_damage::bs],
                   w = par[cl_damage::lode_weight];
      if (dep == 0.0 && sigs == 0.0) break;
      const double s1 = sigma1();
      const double sb = s1 + bs * p;
      double lode = 1.0;
      if (w != 0.0) {
        // No Lode weighting at zero equivalent stress: the invariant is undefined.
        const double q = *equivalent;
        if (q != 0.0) {
          const double xi = third_invariant(principal, q);
          lode = (1.0 - w) + w * xi * xi;
        }
      }
      if (wc > 0.0) d += std::max(s1, 0.0) * dep / (wc * lode);
      if (sigs != 0.0 && sb > sigs) {
        if (ts != 0.0) {
          const double f = as != 0.0 ? std::pow(sb / sigs, as) : 1.0;
          d += f * dt / ts;
        } else {
          d = std::max(d, 1.0);
        }
      }
      break;
    }
    case damage_type_kes_iso: {
      using namespace kes_iso_damage;
      const double s1p = std::max(sigma1(), 0.0);
      r += par[aimp] * dep * s1p;
      d = std::max(d, (par[bimp] * *plastic_strain * s1p + r) / par[wimp]);
      break;
    }
    case damage_type_kes_general: {
      const double aimp = par[kes_general_damage::aimp], bimp = par[kes_general_damage::bimp],
                   cimp = par[kes_general_damage::cimp], wimp = par[kes_general_damage::wimp];
      const double s1p = std::max(sigma1(), 0.0);
      r = aimp != 0.0 ? r + aimp * dep * s1p : 0.0;
      if (strain[3] != 0.0 || strain[4] != 0.0 || strain[5] != 0.0) {
        if (damage_defer_stop != 0) {
          damage_stop_requested = 1;
          break;
        }
        stop_damage_not_finished();
      }
      const double e[3] = {strain[0], strain[1], strain[2]};
      const double emax = std::max({e[0], e[1], e[2]});
      const double sig[9] = {s[0] - p, s[3], s[5], s[3], s[1] - p, s[4], s[5], s[4], s[2] - p};
      double m[9];
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
          m[i + 3 * j] = sig[i + 3 * j] * cimp * (emax - e[j]) +
                         (i == j ? bimp * *plastic_strain : 0.0);
      d = std::max(d, (largest_principal_value(m) + r) / wimp);
      break;
    }
    case damage_type_strain: {
      using namespace strain_damage;
      const double* e = strain;
      double m = 0.0;
      if (par[egeo] != 0.0) {
        const double geo = std::sqrt(2.0 / 3.0 * (e[0] * e[0] + e[1] * e[1] + e[2] * e[2] +
                                                   0.5 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5])));
        m = std::max(m, geo / par[egeo]);
      }
      if (par[emax] != 0.0 || par[emin] != 0.0) {
        const double t[6] = {e[0], e[1], e[2], 0.5 * e[3], 0.5 * e[4], 0.5 * e[5]};
        double l[3];
        EIGVAL_3X3_SYMM(t, l);
        if (par[emax] != 0.0) m = std::max(m, l[0] / par[emax]);
        if (par[emin] != 0.0) m = std::max(m, l[1] / par[emin]);
      }
      if (par[evol] != 0.0) m = std::max(m, *volumetric_strain / par[evol]);
      if (par[edev] != 0.0) {
        const double em = (e[0] + e[1] + e[2]) / 3.0;
        const double a = e[0] - em, b = e[1] - em, c = e[2] - em;
        const double dev = std::sqrt(
            2.0 / 3.0 *
            (a * a + b * b + c * c +
             2.0 * (0.25 * e[3] * e[3] + 0.25 * e[4] * e[4] + 0.25 * e[5] * e[5])));
        m = std::max(m, dev / par[edev]);
      }
      d = m + r;
      break;
    }
    case damage_type_kes: {
      if (dep == 0.0) break;
      double l[3], u[9];
      EIGVAL_3X3_SYMM(strain, l);
      EIGVEC_3X3_SYMM(strain, l, u);
      double a[9] = {};
      for (int k = 0; k < 3; ++k) {
        const double f =
            1.0 + par[kes_damage::n] * std::max(0.0, -l[k] - par[kes_damage::threshold]);
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i) a[i + 3 * j] += f * u[i + 3 * k] * u[j + 3 * k];
      }
      const double sig[6] = {s[0] - p, s[1] - p, s[2] - p, s[3], s[4], s[5]};
      double star[6], ls[3];
      rotate_sym_tensor6(sig, a, star, 0);
      EIGVAL_3X3_SYMM(star, ls);
      d += std::max(0.0, ls[0]) * dep / par[kes_damage::wc];
      break;
    }
    case damage_type_mtsb: {
      using namespace mtsb_damage;
      if (dep > 0.0) {
        const double ef =
            std::max(1e-20, par[an] + par[bn] * p + (dep / dt) * (par[a1] + par[b1] * p));
        d += std::min(1.0, dep / ef);
      }
      break;
    }
    case damage_type_brittle: {
      const double sigs = par[brittle_damage::sigs], ts = par[brittle_damage::ts],
                   as = par[brittle_damage::as], bs = par[brittle_damage::bs];
      EIGVAL_3X3_SYMM(s, principal);
      const double sb = principal[0] - (1.0 - bs) * p;
      const double strength = r != 0.0 ? sigs * (1.0 - r) : sigs;
      if (ts == 0.0) {
        d = std::max(0.0, sb / strength);
      } else if (sb > strength) {
        d += (dt / ts) * std::pow(sb / strength, as);
      }
      break;
    }
    case damage_type_cl_anisotropic: {
      using namespace cl_anisotropic_damage;
      if (dep == 0.0) break;
      double l1, v[3];
      largest_total_principal(s, p, l1, v);
      if (l1 <= 0.0) break;
      double a[3];
      for (int k = 0; k < 3; ++k)
        a[k] = v[0] * directions[3 * k] + v[1] * directions[3 * k + 1] + v[2] * directions[3 * k + 2];
      double lode = 1.0;
      const double w = par[lode_weight];
      if (w != 0.0) {
        const double sig[6] = {s[0] - p, s[1] - p, s[2] - p, s[3], s[4], s[5]};
        double l[3];
        EIGVAL_3X3_SYMM(sig, l);
        const double dv[3] = {l[0] + p, l[1] + p, l[2] + p};
        const double q = std::sqrt(1.5 * (dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]));
        if (q > 0.0) {
          const double tb = lode_parameter(third_invariant(dv, q));
          lode = (1.0 - w) + w * tb * tb;
        }
      }
      const double wc = std::sqrt((par[wc1] * a[0]) * (par[wc1] * a[0]) +
                                  (par[wc2] * a[1]) * (par[wc2] * a[1]) +
                                  (par[wc3] * a[2]) * (par[wc3] * a[2]));
      d += dep * l1 / (lode * wc);
      break;
    }
    case damage_type_cl_0_45_90: {
      using namespace cl_0_45_90_damage;
      if (dep == 0.0) break;
      double l1, v[3];
      largest_total_principal(s, p, l1, v);
      if (l1 <= 0.0) break;
      const double a1 = v[0] * directions[0] + v[1] * directions[1] + v[2] * directions[2];
      const double a2 = v[0] * directions[3] + v[1] * directions[4] + v[2] * directions[5];
      const double rho2 = a1 * a1 + a2 * a2;
      if (rho2 <= 0.0) break;
      const double rho = std::sqrt(rho2);
      const double phi = std::acos(std::min(1.0, std::fabs(a1) / rho));
      double wc;
      if (phi < 0.785398) {
        const double w = phi / 0.785398;
        wc = ((1.0 - w) * par[wc0] + w * par[wc45]) / rho;
      } else {
        const double w = (phi - 0.785398) / 0.785398;
        wc = ((1.0 - w) * par[wc45] + w * par[wc90]) / rho;
      }
      d += dep * l1 / wc;
      break;
    }
    case damage_type_shear_band: {
      using namespace shear_band_damage;
      double g = 0.0;
      if (dep > 0.0) {
        const double eta = -p / *equivalent;
        double q, xi;
        deviatoric_invariants(s, q, xi);
        const double tb = lode_parameter(xi);
        g = dep * par[h0] * std::exp(-par[h1] * tb * tb) *
            (1.0 + std::erf(par[h2] * (eta - par[h3])));
      }
      r = g + std::exp(-dt / par[h4]) * r;
      d = std::max(d, std::min(par[dmg_max], r));
      break;
    }
    case damage_type_hosford_coulomb: {
      const double a = par[hc_damage::a], b = par[hc_damage::b], c = par[hc_damage::c],
                   n = par[hc_damage::n], ta = par[hc_damage::ta], tb = par[hc_damage::tb];
      const double sigs = par[hc_damage::sigs], ts = par[hc_damage::ts], as = par[hc_damage::as];
      if (dep != 0.0) {
        EIGVAL_3X3_SYMM(s, principal);
        const double th = lode_parameter(third_invariant(principal, *equivalent));
        const double eta = std::min(-p / *equivalent, 2.0);
        const double f1 = 2.0 / 3.0 * std::cos(0.5236 * (1.0 - th));
        const double f2 = 2.0 / 3.0 * std::cos(0.5236 * (3.0 + th));
        const double f3 = -2.0 / 3.0 * std::cos(0.5236 * (1.0 + th));
        const double h = std::pow(0.5 * (std::pow(std::fabs(f1 - f2), a) +
                                         std::pow(std::fabs(f2 - f3), a) +
                                         std::pow(std::fabs(f3 - f1), a)),
                                  1.0 / a);
        const double sh = h + c * (2.0 * eta + f1 + f3);
        if (sh > 0.0) {
          double ef = b * std::pow((1.0 + c) / sh, 1.0 / n);
          if (tb != 0.0 && *temperature > ta) ef *= std::exp((*temperature - ta) / tb);
          d += dep / ef;
        }
      }
      if (sigs != 0.0) {
        const double s1 = sigma1();
        if (ts == 0.0) {
          if (s1 > sigs) r = std::max(r, 1.0);
        } else {
          const double k = std::exp(-dt / ts);
          const double floor_r = std::floor(r);
          double q;
          if (s1 < 0.0) {
            q = 0.0;
          } else if (s1 > sigs) {
            q = (1.0 - k) * (1.0 + as * (1.0 - std::exp(-(s1 - sigs) / (sigs * as)))) + k * r;
          } else {
            q = (1.0 - k) * s1 / sigs + k * r;
          }
          r = std::max(q, floor_r);
        }
      }
      break;
    }
    case damage_type_xue_wierzbicki: {
      // No increment, no change: the failure strain is not needed (and may be
      // undefined at zero stress).
      if (dep == 0.0) break;
      const double c1 = par[xw_damage::c1], c2 = par[xw_damage::c2], c3 = par[xw_damage::c3],
                   c4 = par[xw_damage::c4], n = par[xw_damage::n];
      const double eta = -p / *equivalent;
      double q, xi;
      deviatoric_invariants(s, q, xi);
      const double th = lode_parameter(xi);
      const double e1 = c1 * std::exp(-c2 * eta);
      // The root of a negative Lode parameter is taken of its magnitude.
      const double ef = e1 - (e1 - c3 * std::exp(-c4 * eta)) *
                                 std::pow(1.0 - std::pow(std::fabs(th), 1.0 / n), n);
      d += dep / ef;
      break;
    }
    default:
      break;
  }
  if (*failure_code < 2) d = std::min(d, 1.0);
}
