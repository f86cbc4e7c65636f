// The point update of material type 7 (*MAT_GRANULAR), written once for
// the host model (mat_granular) and the device unit: a loading curve of the
// pressure over the volumetric strain, unloading on the bulk modulus, a
// tensile limit, a pressure-dependent shear strength and damage that grows
// with the plastic strain and heals back on the loading curve.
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
