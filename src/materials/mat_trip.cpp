#include "materials/mat_trip.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"

namespace {

// Slots of the phase properties (austenite, martensite) and of their curves.
constexpr int32_t s_sigma0_a = 7, s_h_a = 8, s_c_a = 10, s_alpha_a = 11, s_p3_a = 12, s_p4_a = 13,
                  s_tref_a = 14;
constexpr int32_t s_sigma0_m = 15, s_h_m = 16, s_w = 17, s_c_m = 18, s_alpha_m = 19, s_p3_m = 20,
                  s_p4_m = 21, s_tref_m = 22;
constexpr int32_t s_ms = 23, s_b = 24, s_tp = 25, s_k = 26, s_q = 27, s_kinetics = 28,
                  s_latent = 29, s_initial_fm = 30;

double curve_value(int32_t curve, double t) {
  double value = 0.0;
  load_curve(curve, t, value);
  return value;
}

double equivalent_of_stress(const double* sig) {
  const double m = mean_normal(sig);
  const double s[6] = {sig[0] - m, sig[1] - m, sig[2] - m, sig[3], sig[4], sig[5]};
  return von_mises_of(s);
}

}  // namespace

void mat_trip(const double* eps, const double* deps, double* sig, double* his, const double* prm,
              double& k1, double& k2) {
  double t = his[4];
  double fa = his[6], fm = his[7];
  double ea = his[0], em = his[1];
  const double h3 = his[2], h4 = his[3], h6_before = his[5];
  const double rho = slot(prm, 1);
  const double e = parameter_or_curve(prm, 2, 45, t), nu = parameter_or_curve(prm, 3, 46, t);
  const double sigma0_a = parameter_or_curve(prm, s_sigma0_a, 31, t),
               h_a = parameter_or_curve(prm, s_h_a, 32, t),
               c_a = parameter_or_curve(prm, s_c_a, 33, t),
               alpha_a = parameter_or_curve(prm, s_alpha_a, 34, t),
               p3_a = parameter_or_curve(prm, s_p3_a, 35, t);
  const double sigma0_m = parameter_or_curve(prm, s_sigma0_m, 36, t),
               h_m = parameter_or_curve(prm, s_h_m, 37, t),
               c_m = parameter_or_curve(prm, s_c_m, 38, t),
               alpha_m = parameter_or_curve(prm, s_alpha_m, 39, t),
               p3_m = parameter_or_curve(prm, s_p3_m, 47, t);
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  const double c = fa * c_a + fm * c_m, alpha = fa * alpha_a + fm * alpha_m;
  const double p3 = fa * p3_a + fm * p3_m, p4 = fa * slot(prm, s_p4_a) + fm * slot(prm, s_p4_m);
  const double tr = fa * slot(prm, s_tref_a) + fm * slot(prm, s_tref_m);

  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  double el[6] = {his[13] + deps[0] - dv,  his[14] + deps[1] - dv,  his[15] + deps[2] - dv,
                  his[16] + 0.5 * deps[3], his[17] + 0.5 * deps[4], his[18] + 0.5 * deps[5]};
  double s[6];
  for (int i = 0; i < 6; ++i) s[i] = 2.0 * g * el[i];
  const double u = von_mises_of(s);
  const double s0 = equivalent_of_stress(sig);
  const double p = -k * (eps[0] + eps[1] + eps[2] - (t - tr) * alpha);

  // Transformation on reaching a new lowest temperature below Ms. A rate of
  // zero (no coefficient, a flat kinetics curve) transforms nothing.
  double df = 0.0;
  const double x = t - his[21];
  if (t <= slot(prm, s_ms) && x < 0.0) {
    const double kk = slot(prm, s_k);
    double z = 0.0;
    if (kk != 0.0) {
      const int32_t curve = rounded(slot(prm, s_kinetics));
      const double q = slot(prm, s_q);
      z = 1.0 / (1.0 + std::pow(kk * curve_value(curve, t), q)) -
          1.0 / (1.0 + std::pow(kk * curve_value(curve, t + 1.0), q));
    } else {
      z = -fa * slot(prm, s_b);
    }
    if (z != 0.0) {
      const double rc = rho * c;
      const double wanted = z * rc / (rc - slot(prm, s_latent) * z) * x;
      const double fm_new = std::clamp(fm + wanted, trip_fraction_min, trip_fraction_max);
      df = fm_new - fm;  // the change the bounds allow
      fm = fm_new;
      // Latent heat of the change: df / z - x, which is Lh df / (rho c),
      // written in the form that stays right when the bounds cut df.
      if (rc != 0.0) t += slot(prm, s_latent) * df / rc;
      fa = 1.0 - fm;
    }
  }
  his[5] = t;
  his[21] = std::min(t, his[21]);
  const double zeta = std::log(fm / (fm - df));

  const double sigma_a = sigma0_a + h_a * (ea - h3), sigma_m = sigma0_m + h_m * (em - h4);
  const double sig_y = fa * sigma_a + fm * sigma_m;
  const double w = slot(prm, s_w);
  double d = (w * (ea - h3) - em + h4) * zeta / (1.0 + zeta);
  double dea = 0.0, dem = 0.0;
  if (u > 0.99 * sig_y) {
    const double z = 1.0 + w * zeta;
    const double lambda =
        (u - sig_y - fm * d * h_m) * 0.816496580927726 /
        (2.449489742783178 * g + 0.816496580927726 * (h_a * fa + fm * z * h_m / (1.0 + zeta)));
    const double scale = 1.0 / (1.0 + 6.0 * g * lambda / (2.0 * u));
    for (int i = 0; i < 6; ++i) {
      s[i] *= scale;
      el[i] *= scale;
    }
    dea = std::max(0.0, lambda);
    d += z * lambda / (1.0 + zeta);
    dem = std::max(0.0, d);
    if (rho * c != 0.0) t += u * scale * dea / (rho * c);
  } else {
    double a = 1.0;
    if (s0 > 0.0 && u > 0.0 && std::min(fa, fm) > 0.001) {
      const double mismatch =
          std::fabs(3.0 * (alpha_a - alpha_m) * fm * (t - h6_before) * std::log(fm));
      const double fo = fm - df;
      const double r =
          3.0 * slot(prm, s_tp) * (fm * (1.0 - std::log(fm)) - fo * (1.0 - std::log(fo)));
      double lower = 0.0, upper = 1.0, delta = 0.0;
      a = 0.5;
      for (int32_t pass = 1; pass <= 100; ++pass) {
        const double au = a * u;
        const double ratio = au / sig_y;
        const double mult = ratio <= 0.5 ? 1.0 : 1.0 + 3.5 * (ratio - 0.5);
        const double h = pass == 1 ? sigma_a : sigma_a + h_a * delta / fa;
        delta = au * (std::max(0.0, 1.5 * fa * (au - s0) / e) + mismatch + mult * r) / h;
        const double residual = ((1.0 - a) * u - 3.0 * g * delta) / u;
        if (std::fabs(residual) < 1e-5) break;
        if (residual < 0.0)
          upper = a;
        else
          lower = a;
        a = 0.5 * (lower + upper);
      }
      dea = std::max(0.0, delta / fa);
      d += w * zeta * dea / (1.0 + zeta);
    }
    for (int i = 0; i < 6; ++i) {
      s[i] *= a;
      el[i] *= a;
    }
    dem = std::max(0.0, d);
  }
  ea += dea;
  em += dem;
  store_stress(s, p, sig);
  his[0] = ea;
  his[1] = em;
  his[2] = dea;
  his[3] = dem;
  his[4] = t;
  his[6] = fa;
  his[7] = fm;
  his[8] = c;
  his[9] = alpha;
  his[10] = p3;
  his[11] = p4;
  his[12] = tr;
  for (int i = 0; i < 6; ++i) his[13 + i] = el[i];
  his[19] = sig_y;
  his[20] = fa * ea + fm * em;
  k1 = std::max(k1, g);
  k2 = std::max(k2, k);
}

void init_mat_trip(double* prm, double* sig, double* his, double& k1, double& k2) {
  if (his[6] + his[7] == 0.0) {
    his[7] = slot(prm, s_initial_fm);
    his[6] = 1.0 - slot(prm, s_initial_fm);
  }
  const double t = his[4];
  const double e = parameter_or_curve(prm, 2, 45, t), nu = parameter_or_curve(prm, 3, 46, t);
  const double alpha_a = parameter_or_curve(prm, s_alpha_a, 34, t),
               alpha_m = parameter_or_curve(prm, s_alpha_m, 39, t);
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  his[6] = std::min(his[6], trip_fraction_max);
  his[7] = std::max(his[7], trip_fraction_min);
  const double fa = his[6], fm = his[7];
  const double mean = mean_normal(sig);
  const double normal = -(fm * alpha_m + fa * alpha_a) * k *
                            (t - (fm * slot(prm, s_tref_m) + fa * slot(prm, s_tref_a))) -
                        mean;
  sig[0] = sig[1] = sig[2] = normal;
  k1 = std::max(k1, g);
  k2 = std::max(k2, k);
  his[5] = his[21] = t;
}
