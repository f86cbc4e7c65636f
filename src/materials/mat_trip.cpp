#include "materials/mat_trip.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"

namespace {

double equivalent_of_stress(const double* sig) {
  const double m = mean_normal(sig);
  const double s[6] = {sig[0] - m, sig[1] - m, sig[2] - m, sig[3], sig[4], sig[5]};
  return von_mises_of(s);
}

}  // namespace

void mat_trip(const double* eps, const double* deps, double* sig, double* his, const double* prm,
              double& k1, double& k2) {
  trip::History hv(his);
  double t = hv.temperature;
  double fa = hv.fa, fm = hv.fm;
  double ea = hv.ep_a, em = hv.ep_m;
  const double h3 = hv.dep_a, h4 = hv.dep_m, h6_before = hv.transformed_temperature;
  const double rho = slot(prm, slot_density);
  const double e = parameter_or_curve(prm, slot_youngs_modulus, trip::e_curve, t);
  const double nu = parameter_or_curve(prm, slot_poissons_ratio, trip::nu_curve, t);
  const double sigma0_a = parameter_or_curve(prm, trip::sigma0_a, trip::sigma0_a_curve, t),
               h_a = parameter_or_curve(prm, trip::h_a, trip::h_a_curve, t),
               c_a = parameter_or_curve(prm, trip::c_a, trip::c_a_curve, t),
               alpha_a = parameter_or_curve(prm, trip::alpha_a, trip::alpha_a_curve, t),
               p3_a = parameter_or_curve(prm, trip::p3_a, trip::p3_a_curve, t);
  const double sigma0_m = parameter_or_curve(prm, trip::sigma0_m, trip::sigma0_m_curve, t),
               h_m = parameter_or_curve(prm, trip::h_m, trip::h_m_curve, t),
               c_m = parameter_or_curve(prm, trip::c_m, trip::c_m_curve, t),
               alpha_m = parameter_or_curve(prm, trip::alpha_m, trip::alpha_m_curve, t),
               p3_m = parameter_or_curve(prm, trip::p3_m, trip::p3_m_curve, t);
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  const double c = fa * c_a + fm * c_m, alpha = fa * alpha_a + fm * alpha_m;
  const double p3 = fa * p3_a + fm * p3_m, p4 = fa * slot(prm, trip::p4_a) + fm * slot(prm, trip::p4_m);
  const double tr = fa * slot(prm, trip::tref_a) + fm * slot(prm, trip::tref_m);

  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  const double* e0 = hv.elastic_strain;
  double el[6] = {e0[0] + deps[0] - dv,  e0[1] + deps[1] - dv,  e0[2] + deps[2] - dv,
                  e0[3] + 0.5 * deps[3], e0[4] + 0.5 * deps[4], e0[5] + 0.5 * deps[5]};
  double s[6];
  for (int i = 0; i < 6; ++i) s[i] = 2.0 * g * el[i];
  const double u = von_mises_of(s);
  const double s0 = equivalent_of_stress(sig);
  const double p = -k * (eps[0] + eps[1] + eps[2] - (t - tr) * alpha);

  // Transformation on reaching a new lowest temperature below Ms. A rate of
  // zero (no coefficient, a flat kinetics curve) transforms nothing.
  double df = 0.0;
  const double x = t - hv.lowest_temperature;
  if (t <= slot(prm, trip::ms) && x < 0.0) {
    const double kk = slot(prm, trip::k);
    double z = 0.0;
    if (kk != 0.0) {
      const int32_t curve = rounded(slot(prm, trip::kinetics));
      const double q = slot(prm, trip::q);
      z = 1.0 / (1.0 + std::pow(kk * load_curve_value(curve, t), q)) -
          1.0 / (1.0 + std::pow(kk * load_curve_value(curve, t + 1.0), q));
    } else {
      z = -fa * slot(prm, trip::b);
    }
    if (z != 0.0) {
      const double rc = rho * c;
      const double wanted = z * rc / (rc - slot(prm, trip::latent) * z) * x;
      const double fm_new = std::clamp(fm + wanted, trip_fraction_min, trip_fraction_max);
      df = fm_new - fm;  // the change the bounds allow
      fm = fm_new;
      // Latent heat of the change: df / z - x, which is Lh df / (rho c),
      // written in the form that stays right when the bounds cut df.
      if (rc != 0.0) t += slot(prm, trip::latent) * df / rc;
      fa = 1.0 - fm;
    }
  }
  hv.transformed_temperature = t;
  hv.lowest_temperature = std::min(t, hv.lowest_temperature);
  const double zeta = std::log(fm / (fm - df));

  const double sigma_a = sigma0_a + h_a * (ea - h3), sigma_m = sigma0_m + h_m * (em - h4);
  const double sig_y = fa * sigma_a + fm * sigma_m;
  const double w = slot(prm, trip::w);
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
          3.0 * slot(prm, trip::tp) * (fm * (1.0 - std::log(fm)) - fo * (1.0 - std::log(fo)));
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
  hv.ep_a = ea;
  hv.ep_m = em;
  hv.dep_a = dea;
  hv.dep_m = dem;
  hv.temperature = t;
  hv.fa = fa;
  hv.fm = fm;
  hv.heat_capacity = c;
  hv.expansion = alpha;
  hv.p3 = p3;
  hv.p4 = p4;
  hv.tref = tr;
  for (int i = 0; i < 6; ++i) hv.elastic_strain[i] = el[i];
  hv.yield = sig_y;
  hv.ep = fa * ea + fm * em;
  k1 = std::max(k1, g);
  k2 = std::max(k2, k);
}

void init_mat_trip(double* prm, double* sig, double* his, double& k1, double& k2) {
  trip::History hv(his);
  if (hv.fa + hv.fm == 0.0) {
    hv.fm = slot(prm, trip::initial_fm);
    hv.fa = 1.0 - slot(prm, trip::initial_fm);
  }
  const double t = hv.temperature;
  const double e = parameter_or_curve(prm, slot_youngs_modulus, trip::e_curve, t);
  const double nu = parameter_or_curve(prm, slot_poissons_ratio, trip::nu_curve, t);
  const double alpha_a = parameter_or_curve(prm, trip::alpha_a, trip::alpha_a_curve, t),
               alpha_m = parameter_or_curve(prm, trip::alpha_m, trip::alpha_m_curve, t);
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  hv.fa = std::min(hv.fa, trip_fraction_max);
  hv.fm = std::max(hv.fm, trip_fraction_min);
  const double fa = hv.fa, fm = hv.fm;
  const double mean = mean_normal(sig);
  const double normal = -(fm * alpha_m + fa * alpha_a) * k *
                            (t - (fm * slot(prm, trip::tref_m) + fa * slot(prm, trip::tref_a))) -
                        mean;
  sig[0] = sig[1] = sig[2] = normal;
  k1 = std::max(k1, g);
  k2 = std::max(k2, k);
  hv.transformed_temperature = hv.lowest_temperature = t;
}
