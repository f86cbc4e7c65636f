// The point update of material type 48 (*MAT_TRIP), written once for the
// host model (mat_trip) and the device unit: the cooling transformation of
// austenite into martensite with its latent heat, the inheritance of plastic
// strain by new martensite, mixture plasticity with heating, and otherwise
// the stress-assisted transformation strain found by bisection. Properties
// over temperature come from the caller's curve look-up (the host's curve
// table, the device's copy of it).
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_common.h"
#include "state/material_slots.h"

// Bounds of the martensite fraction.
inline constexpr double trip_fraction_min = 1e-4;
inline constexpr double trip_fraction_max = 0.9999;

// Bisection passes of the stress-assisted transformation.
inline constexpr int32_t trip_transformation_max_passes = 100;

namespace trip {

// Parameter slots (1 to 3: density, E, nu): the phase properties of the
// austenite (_a) and the martensite (_m), the transformation, and the
// records of the curves over temperature of E, nu and the phase properties
// (0: none).
inline constexpr int32_t sigma0_a = 7, h_a = 8, c_a = 10, alpha_a = 11, p3_a = 12, p4_a = 13,
                         tref_a = 14;
inline constexpr int32_t sigma0_m = 15, h_m = 16, w = 17, c_m = 18, alpha_m = 19, p3_m = 20,
                         p4_m = 21, tref_m = 22;
inline constexpr int32_t ms = 23;  // martensite start temperature
inline constexpr int32_t b = 24;   // transformation coefficient
inline constexpr int32_t tp = 25;  // transformation plasticity
inline constexpr int32_t k = 26;   // kinetics exponent (0: the coefficient form)
inline constexpr int32_t q = 27;
inline constexpr int32_t kinetics = 28;    // kinetics curve (its record once set up)
inline constexpr int32_t latent = 29;      // latent heat
inline constexpr int32_t initial_fm = 30;  // initial martensite fraction
inline constexpr int32_t sigma0_a_curve = 31, h_a_curve = 32, c_a_curve = 33, alpha_a_curve = 34,
                         p3_a_curve = 35, sigma0_m_curve = 36, h_m_curve = 37, c_m_curve = 38,
                         alpha_m_curve = 39, e_curve = 45, nu_curve = 46, p3_m_curve = 47;

// History words of a point (counted from 0), of history_length.
inline constexpr int32_t history_length = 22;
inline constexpr int32_t his_ep_a = 0, his_ep_m = 1, his_dep_a = 2, his_dep_m = 3;
inline constexpr int32_t his_temperature = 4, his_transformed_temperature = 5;
inline constexpr int32_t his_fa = 6, his_fm = 7;
inline constexpr int32_t his_heat_capacity = 8, his_expansion = 9, his_p3 = 10, his_p4 = 11,
                         his_tref = 12;
inline constexpr int32_t his_elastic_strain = 13;  // six words
inline constexpr int32_t his_yield = 19, his_ep = 20, his_lowest_temperature = 21;

// A property: its constant, or the record of its curve over temperature
// (0: none).
struct Property {
  double value = 0.0;
  int32_t curve = 0;
};

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double density = 0.0;
  Property e, nu, sigma0_a, h_a, c_a, alpha_a, p3_a, sigma0_m, h_m, c_m, alpha_m, p3_m;
  double p4_a = 0.0, p4_m = 0.0, tref_a = 0.0, tref_m = 0.0, w = 0.0;
  double ms = 0.0, b = 0.0, tp = 0.0, k = 0.0, q = 0.0, latent = 0.0;
  int32_t kinetics = 0;  // record of the kinetics curve
};

inline Property property(const double* prm, int32_t k, int32_t curve_slot) {
  return {prm[k - 1], static_cast<int32_t>(std::lround(prm[curve_slot - 1]))};
}

inline PointConstants point_constants(const double* prm) {
  PointConstants r;
  r.density = prm[slot_density - 1];
  r.e = property(prm, slot_youngs_modulus, e_curve);
  r.nu = property(prm, slot_poissons_ratio, nu_curve);
  r.sigma0_a = property(prm, sigma0_a, sigma0_a_curve);
  r.h_a = property(prm, h_a, h_a_curve);
  r.c_a = property(prm, c_a, c_a_curve);
  r.alpha_a = property(prm, alpha_a, alpha_a_curve);
  r.p3_a = property(prm, p3_a, p3_a_curve);
  r.sigma0_m = property(prm, sigma0_m, sigma0_m_curve);
  r.h_m = property(prm, h_m, h_m_curve);
  r.c_m = property(prm, c_m, c_m_curve);
  r.alpha_m = property(prm, alpha_m, alpha_m_curve);
  r.p3_m = property(prm, p3_m, p3_m_curve);
  r.p4_a = prm[p4_a - 1];
  r.p4_m = prm[p4_m - 1];
  r.tref_a = prm[tref_a - 1];
  r.tref_m = prm[tref_m - 1];
  r.w = prm[w - 1];
  r.ms = prm[ms - 1];
  r.b = prm[b - 1];
  r.tp = prm[tp - 1];
  r.k = prm[k - 1];
  r.q = prm[q - 1];
  r.latent = prm[latent - 1];
  r.kinetics = static_cast<int32_t>(std::lround(prm[kinetics - 1]));
  return r;
}

// The curve slots of the properties (the kinetics curve is read only with
// a kinetics exponent).
inline constexpr int32_t property_curve_slots[] = {
    e_curve,  nu_curve, sigma0_a_curve, h_a_curve,     c_a_curve,     alpha_a_curve,
    p3_a_curve, sigma0_m_curve, h_m_curve, c_m_curve, alpha_m_curve, p3_m_curve};

// std::max and std::min as the host computes them, for both sides.
KESTOVA_HOST_DEVICE inline double larger(double a, double b) { return (a < b) ? b : a; }
KESTOVA_HOST_DEVICE inline double smaller(double a, double b) { return (b < a) ? b : a; }

// The property at temperature t: its curve when it has one.
template <typename Curve>
KESTOVA_HOST_DEVICE inline double at(const Property& p, double t, Curve curve) {
  return p.curve == 0 ? p.value : curve(p.curve, t);
}

// What a point update gives back besides the stress and history.
struct PointResult {
  double shear_stiffness = 0.0;
  double bulk_stiffness = 0.0;
};

// One point: sig written from the elastic strain of the history advanced by
// deps (engineering shears) and the pressure of the total strain eps; his
// the point's history. curve(record, x) is the value of a curve record.
template <typename Curve>
KESTOVA_HOST_DEVICE inline PointResult point_update(const PointConstants& pc, const double* eps,
                                                    const double* deps, double* sig, double* his,
                                                    Curve curve) {
  double t = his[his_temperature];
  double fa = his[his_fa], fm = his[his_fm];
  double ea = his[his_ep_a], em = his[his_ep_m];
  const double h3 = his[his_dep_a], h4 = his[his_dep_m], h6_before = his[his_transformed_temperature];
  const double rho = pc.density;
  const double e = at(pc.e, t, curve);
  const double nu = at(pc.nu, t, curve);
  const double sigma0_a = at(pc.sigma0_a, t, curve), h_a = at(pc.h_a, t, curve),
               c_a = at(pc.c_a, t, curve), alpha_a = at(pc.alpha_a, t, curve),
               p3_a = at(pc.p3_a, t, curve);
  const double sigma0_m = at(pc.sigma0_m, t, curve), h_m = at(pc.h_m, t, curve),
               c_m = at(pc.c_m, t, curve), alpha_m = at(pc.alpha_m, t, curve),
               p3_m = at(pc.p3_m, t, curve);
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  const double c = fa * c_a + fm * c_m, alpha = fa * alpha_a + fm * alpha_m;
  const double p3 = fa * p3_a + fm * p3_m, p4 = fa * pc.p4_a + fm * pc.p4_m;
  const double tr = fa * pc.tref_a + fm * pc.tref_m;

  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  const double* e0 = his + his_elastic_strain;
  double el[6] = {e0[0] + deps[0] - dv,  e0[1] + deps[1] - dv,  e0[2] + deps[2] - dv,
                  e0[3] + 0.5 * deps[3], e0[4] + 0.5 * deps[4], e0[5] + 0.5 * deps[5]};
  double s[6];
  for (int i = 0; i < 6; ++i) s[i] = 2.0 * g * el[i];
  const double u = von_mises_of(s);
  const double mean = mean_normal(sig);
  const double old_deviator[6] = {sig[0] - mean, sig[1] - mean, sig[2] - mean,
                                  sig[3],        sig[4],        sig[5]};
  const double s0 = von_mises_of(old_deviator);
  const double p = -k * (eps[0] + eps[1] + eps[2] - (t - tr) * alpha);

  // Transformation on reaching a new lowest temperature below Ms. A rate of
  // zero (no coefficient, a flat kinetics curve) transforms nothing.
  double df = 0.0;
  const double x = t - his[his_lowest_temperature];
  if (t <= pc.ms && x < 0.0) {
    const double kk = pc.k;
    double z = 0.0;
    if (kk != 0.0) {
      z = 1.0 / (1.0 + std::pow(kk * curve(pc.kinetics, t), pc.q)) -
          1.0 / (1.0 + std::pow(kk * curve(pc.kinetics, t + 1.0), pc.q));
    } else {
      z = -fa * pc.b;
    }
    if (z != 0.0) {
      // The change at which the latent heat and the cooling balance. With
      // neither heat capacity nor latent heat (0 / 0) the change follows the
      // rate alone.
      const double rc = rho * c;
      const double balance = rc - pc.latent * z;
      const double wanted = balance != 0.0 ? z * rc / balance * x : z * x;
      const double moved = fm + wanted;
      const double fm_new = moved < trip_fraction_min   ? trip_fraction_min
                            : trip_fraction_max < moved ? trip_fraction_max
                                                        : moved;
      df = fm_new - fm;  // the change the bounds allow
      fm = fm_new;
      // Latent heat of the change: df / z - x, which is Lh df / (rho c),
      // written in the form that stays right when the bounds cut df.
      if (rc != 0.0) t += pc.latent * df / rc;
      fa = 1.0 - fm;
    }
  }
  his[his_transformed_temperature] = t;
  his[his_lowest_temperature] = smaller(t, his[his_lowest_temperature]);
  const double zeta = std::log(fm / (fm - df));

  const double sigma_a = sigma0_a + h_a * (ea - h3), sigma_m = sigma0_m + h_m * (em - h4);
  const double sig_y = fa * sigma_a + fm * sigma_m;
  const double w = pc.w;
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
    dea = larger(0.0, lambda);
    d += z * lambda / (1.0 + zeta);
    dem = larger(0.0, d);
    if (rho * c != 0.0) t += u * scale * dea / (rho * c);
  } else {
    double a = 1.0;
    if (s0 > 0.0 && u > 0.0 && smaller(fa, fm) > 0.001) {
      const double mismatch =
          std::fabs(3.0 * (alpha_a - alpha_m) * fm * (t - h6_before) * std::log(fm));
      const double fo = fm - df;
      const double r = 3.0 * pc.tp * (fm * (1.0 - std::log(fm)) - fo * (1.0 - std::log(fo)));
      double lower = 0.0, upper = 1.0, delta = 0.0;
      a = 0.5;
      for (int32_t pass = 1; pass <= trip_transformation_max_passes; ++pass) {
        const double au = a * u;
        const double ratio = au / sig_y;
        const double mult = ratio <= 0.5 ? 1.0 : 1.0 + 3.5 * (ratio - 0.5);
        const double h = pass == 1 ? sigma_a : sigma_a + h_a * delta / fa;
        delta = au * (larger(0.0, 1.5 * fa * (au - s0) / e) + mismatch + mult * r) / h;
        const double residual = ((1.0 - a) * u - 3.0 * g * delta) / u;
        if (std::fabs(residual) < 1e-5) break;
        if (residual < 0.0)
          upper = a;
        else
          lower = a;
        a = 0.5 * (lower + upper);
      }
      dea = larger(0.0, delta / fa);
      d += w * zeta * dea / (1.0 + zeta);
    }
    for (int i = 0; i < 6; ++i) {
      s[i] *= a;
      el[i] *= a;
    }
    dem = larger(0.0, d);
  }
  ea += dea;
  em += dem;
  store_stress(s, p, sig);
  his[his_ep_a] = ea;
  his[his_ep_m] = em;
  his[his_dep_a] = dea;
  his[his_dep_m] = dem;
  his[his_temperature] = t;
  his[his_fa] = fa;
  his[his_fm] = fm;
  his[his_heat_capacity] = c;
  his[his_expansion] = alpha;
  his[his_p3] = p3;
  his[his_p4] = p4;
  his[his_tref] = tr;
  for (int i = 0; i < 6; ++i) his[his_elastic_strain + i] = el[i];
  his[his_yield] = sig_y;
  his[his_ep] = fa * ea + fm * em;
  PointResult out;
  out.shear_stiffness = g;
  out.bulk_stiffness = k;
  return out;
}

}  // namespace trip
