// The point updates of material types 7 (*MAT_GRANULAR) and 27
// (*MAT_GRANULAR_CAP), written once for the host models (mat_granular,
// mat_granular_cap) and the device units. Type 7: a loading curve of the
// pressure over the volumetric strain, unloading on the bulk modulus, a
// tensile limit, a pressure-dependent shear strength and damage that grows
// with the plastic strain and heals back on the loading curve. Type 27: a
// shear line and an elliptical cap whose size follows a curve of the
// compaction, with damage and tension failure.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_common.h"
#include "state/material_slots.h"

namespace granular {

// The constants of a point update, taken from the parameter block: the
// moduli, the curve records (a setting of 0 means none) and the damage
// divisor and exponent.
struct PointConstants {
  double g = 0.0, k = 0.0;
  int32_t loading_curve = 0, strength_curve = 0, extra_curve = 0, tension_curve = 0;
  bool has_extra = false, has_tension = false;
  double divisor = 0.0, exponent = 0.0;
};

// History words of a point (the layout of History in mat_granular.h).
inline constexpr int32_t history_length = 5;
inline constexpr int32_t his_plastic = 0;
inline constexpr int32_t his_volume_ratio = 1;  // exp(ev), 1 at set-up
inline constexpr int32_t his_largest_ev = 2;
inline constexpr int32_t his_envelope_pressure = 3;
inline constexpr int32_t his_damage = 4;

// Parameter slots (1 to 3: density, Young's modulus, Poisson's ratio).
inline constexpr int32_t loading = 7;    // pressure over the volumetric strain on loading
inline constexpr int32_t strength = 8;   // shear strength over the pressure
inline constexpr int32_t extra = 9;      // extra strength over the largest ev (0 none)
inline constexpr int32_t tension = 10;   // tensile limit pressure over the largest ev (0: limit 0)
inline constexpr int32_t b0 = 11;        // damage divisor
inline constexpr int32_t b1 = 12;        // damage exponent

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.g = prm[slot_shear_modulus - 1];
  q.k = prm[slot_bulk_modulus - 1];
  q.loading_curve = rounded(prm[loading - 1]);
  q.strength_curve = rounded(prm[strength - 1]);
  q.extra_curve = rounded(prm[extra - 1]);
  q.tension_curve = rounded(prm[tension - 1]);
  q.has_extra = prm[extra - 1] != 0.0;
  q.has_tension = prm[tension - 1] != 0.0;
  q.divisor = prm[b0 - 1];
  q.exponent = prm[b1 - 1];
  return q;
}

// One point: the stress updated from the total strain eps and the
// increment deps (engineering shears); his the point's history (volume
// ratio 1 at set-up). curves.value(record, x) is a curve's value at x.
// Damage grows only while the envelope pressure is positive: a loading
// curve through the origin leaves (1 - p / P0)^B1 undefined at P0 = 0.
template <typename Curves>
KESTOVA_HOST_DEVICE inline void point_update(const PointConstants& q, const double* eps, const double* deps,
                                             double* sig, double* his, const Curves& curves) {
  const double ev = -(eps[0] + eps[1] + eps[2]);
  double d = his[his_damage];

  // Envelope or unloading.
  const double em = his[his_largest_ev] < ev ? ev : his[his_largest_ev];
  double p;
  if (em <= ev) {
    p = curves.value(q.loading_curve, ev);
    his[his_envelope_pressure] = p;
  } else {
    p = his[his_envelope_pressure] - q.k * (em - ev);
  }

  // Tensile limit.
  const double pt = q.has_tension ? curves.value(q.tension_curve, em) : 0.0;
  if (p < pt) {
    d = 1.0;
    p = 0.0;
  }

  // Strength.
  double y = curves.value(q.strength_curve, p);
  y = 0.0 < y ? y : 0.0;
  if (q.has_extra && d < 1.0) y += curves.value(q.extra_curve, em);

  // Shear return and damage.
  double s[6];
  deviatoric_trial(sig, deps, q.g, s);
  const double vm = von_mises_of(s);
  if (vm > y) {
    const double f = y / vm;
    for (double& x : s) x *= f;
    const double dep = vm * (1.0 - f) / (2.0 * q.g);
    his[his_plastic] += dep;
    const double p0 = his[his_envelope_pressure];
    if (q.divisor != 0.0 && p0 > 0.0)
      d += q.exponent == 0.0 ? dep / q.divisor : dep * std::pow(1.0 - p / p0, q.exponent) / q.divisor;
  }

  // Healing on the envelope; full damage carries no tension.
  if (ev == em) d = 0.0;
  if (d >= 1.0) {
    d = 1.0;
    p = 0.0 < p ? p : 0.0;
  }

  store_stress(s, p, sig);
  his[his_volume_ratio] = std::exp(ev);
  his[his_largest_ev] = em;
  his[his_damage] = d;
}

}  // namespace granular

namespace granular_cap {

// Parameter slots (1 to 3: density, Young's modulus, Poisson's ratio).
inline constexpr int32_t cap_curve = 7;  // cap pressure X over the compaction measure
inline constexpr int32_t cohesion = 8;   // cohesion curve (0 none)
inline constexpr int32_t xi = 9;         // share of X at which the cap starts (0: no cap)
inline constexpr int32_t eta = 10;       // slope of the shear strength with X
inline constexpr int32_t sig_cap = 11;   // largest shear strength
inline constexpr int32_t b0 = 12;        // damage divisor
inline constexpr int32_t b1 = 13;        // damage exponent
inline constexpr int32_t offset = 14;    // offset of the compaction measure

// History words of a point (the layout of History in mat_granular.h).
inline constexpr int32_t history_length = 5;
inline constexpr int32_t his_plastic = 0;
inline constexpr int32_t his_volume_measure = 1;  // exp(ev) - p / K, 1 at set-up
inline constexpr int32_t his_compaction = 2;
inline constexpr int32_t his_strength = 3;        // shear strength of the last step
inline constexpr int32_t his_damage = 4;

// Passes of the cap projection.
inline constexpr int32_t max_passes = 10;

// The constants of a point update, taken from the parameter block: the
// moduli, the curve records (cohesion 0: none), the cap's shape, the damage
// divisor and the exponent (rounded to a whole number).
struct PointConstants {
  double g = 0.0, k = 0.0;
  int32_t cap_curve = 0, cohesion_curve = 0;
  bool has_cohesion = false;
  double offset = 0.0, xi = 0.0, eta = 0.0, sig_cap = 0.0;
  double divisor = 0.0, exponent = 0.0;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.g = prm[slot_shear_modulus - 1];
  q.k = prm[slot_bulk_modulus - 1];
  q.cap_curve = rounded(prm[cap_curve - 1]);
  q.cohesion_curve = rounded(prm[cohesion - 1]);
  q.has_cohesion = prm[cohesion - 1] != 0.0;
  q.offset = prm[offset - 1];
  q.xi = prm[xi - 1];
  q.eta = prm[eta - 1];
  q.sig_cap = prm[sig_cap - 1];
  q.divisor = prm[b0 - 1];
  q.exponent = std::round(prm[b1 - 1]);
  return q;
}

// The projection of a trial state onto the cap ellipse: centre pc0 on the
// pressure axis, half widths w (pressure) and o (shear).
struct Projection {
  double q = 0.0, p = 0.0;            // equivalent stress and pressure, in and out
  double s[6] = {};                   // deviator, scaled with q
  double pc0 = 0.0, w = 0.0, o = 0.0;
  double k = 0.0, g = 0.0, ev = 0.0;  // moduli, volumetric strain
  double plastic = 0.0, compaction = 0.0;  // history words 0 and 2, in and out
  bool healed = false;                // compaction caught up with ev
};

// Projects while F > 1 and sqrt(F) - 1 > 0.001, at most `passes` times;
// returns the passes taken.
KESTOVA_HOST_DEVICE inline int32_t project(Projection& c, int32_t passes_allowed) {
  double qq = c.p - c.pc0;
  double f = (qq / c.w) * (qq / c.w) + (c.q / c.o) * (c.q / c.o);
  int32_t passes = 0;
  while (f > 1.0 && passes < passes_allowed && std::sqrt(f) - 1.0 > 0.001) {
    ++passes;
    const double v = std::sqrt(f);
    double e = v - 1.0;
    const double a = c.q / (v * c.o * c.o), b = qq / (v * c.w * c.w);
    e /= a * a + b * b;
    if (c.q != 0.0) {
      const double r = 1.0 - a * e / c.q;
      const double scale = r > 0.0 ? r : 0.0;
      c.q *= scale;
      for (double& t : c.s) t *= scale;
      c.plastic += (1.0 - scale) * c.q / (3.0 * c.g);
    }
    if (qq != 0.0) {
      const double share = b * e / qq;
      const double dc = qq * (share < 1.0 ? share : 1.0) / c.k;
      c.compaction += dc;
      c.p -= c.k * dc;
      if (c.compaction < c.ev) c.healed = true;
      qq = c.p - c.pc0;
    }
    f = (qq / c.w) * (qq / c.w) + (c.q / c.o) * (c.q / c.o);
  }
  return passes;
}

// One point: the stress updated from the total strain eps and the
// increment deps (engineering shears); his the point's history (volume
// measure 1 at set-up). curves.value(record, x) is a curve's value at x.
// The volumetric strain and the volume measure's exponential are taken in
// single precision.
template <typename Curves>
KESTOVA_HOST_DEVICE inline void point_update(const PointConstants& q, const double* eps, const double* deps,
                                             double* sig, double* his, const Curves& curves) {
  const double g = q.g, k = q.k;
  const double ev = static_cast<double>(static_cast<float>(-(eps[0] + eps[1] + eps[2])));
  double d = his[his_damage];

  // 1. Trial.
  double p = -mean_normal(sig) - k * (deps[0] + deps[1] + deps[2]);
  double s[6];
  deviatoric_trial(sig, deps, g, s);
  double vm = von_mises_of(s);

  // 2. Cap, shear limit and cohesion at the compaction measure.
  const double c = q.offset + his[his_compaction];
  const double xc = curves.value(q.cap_curve, c);
  const double x = 1e-10 < xc ? xc : 1e-10;
  const double ex = q.eta * x;
  const double ys = ex < q.sig_cap ? ex : q.sig_cap;
  const double m = (q.has_cohesion && d < 1.0) ? curves.value(q.cohesion_curve, c) : 0.0;

  // 3. Cap ratio.
  const double n = q.xi != 0.0 ? p / (q.xi * x) : 0.0;
  if (n < 1.0) {
    // 4. Shear region.
    double y;
    if (n >= 0.0) {
      y = m + ys * n;
    } else if (m != 0.0) {
      const double share = std::fabs(p) / std::fabs(m);
      y = (1.0 - (share < 1.0 ? share : 1.0)) * m;
    } else {
      y = his[his_strength];
    }
    y = 0.0 < y ? y : 0.0;
    his[his_strength] = y;
    if (vm > y) {
      const double f = y / vm;
      for (double& v : s) v *= f;
      const double dep = vm * (1.0 - f) / (3.0 * g);
      his[his_plastic] += dep;
      if (q.divisor != 0.0 && x > 0.0)
        d += q.exponent == 0.0 ? dep / q.divisor : dep * std::pow(1.0 - p / x, q.exponent) / q.divisor;
    }
  } else {
    // 5. Cap region: projection onto the ellipse.
    Projection r;
    r.q = vm;
    r.p = p;
    for (int i = 0; i < 6; ++i) r.s[i] = s[i];
    r.pc0 = q.xi * x;
    const double w = (1.0 - q.xi) * x, o = ys + m;
    r.w = 1e-10 < w ? w : 1e-10;
    r.o = 1e-10 < o ? o : 1e-10;
    r.k = k;
    r.g = g;
    r.ev = ev;
    r.plastic = his[his_plastic];
    r.compaction = his[his_compaction];
    his[his_strength] = r.o;
    project(r, max_passes);
    vm = r.q;
    p = r.p;
    for (int i = 0; i < 6; ++i) s[i] = r.s[i];
    his[his_plastic] = r.plastic;
    his[his_compaction] = r.compaction;
    if (r.healed) d = 0.0;
  }

  // 6. Tension beyond the cohesion fails the point; full damage carries no
  // tension.
  if (p <= -m) d = 1.0;
  if (d >= 1.0) {
    d = 1.0;
    p = 0.0 < p ? p : 0.0;
  }

  // 7. Stress and history.
  store_stress(s, p, sig);
  his[his_volume_measure] = static_cast<double>(std::exp(static_cast<float>(ev))) - p / k;
  his[his_damage] = d;
}

}  // namespace granular_cap
