// The point update of material type 21 (*MAT_HJC_CONCRETE), written once for
// the host model (mat_hjc_concrete) and the device unit: a three-regime
// pressure law (elastic, crushing with compaction, fully compacted) with a
// tensile cut-off, a normalized strength over pressure, strain rate and
// damage, capped at a maximum, and damage from deviatoric and volumetric
// plastic strain.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/mat_jh_ceramic_point.h"
#include "materials/material_common.h"
#include "state/material_slots.h"

namespace hjc {

// Parameter slots (2: the deck's shear modulus, which the report turns into
// E and nu in slots 2 and 3 with the bulk modulus K1).
inline constexpr int32_t g = 2;
inline constexpr int32_t a = 7, b = 8, n = 9;  // normalized strength A (1 - D) + B p*^n
inline constexpr int32_t c = 10;               // strain-rate coefficient
inline constexpr int32_t fc = 11;              // quasi-static compressive strength
inline constexpr int32_t t = 12;               // largest tensile hydrostatic pressure
inline constexpr int32_t eps0 = 13;            // reference strain rate
inline constexpr int32_t efmin = 14;           // smallest plastic strain to fracture
inline constexpr int32_t sfmax = 15;           // largest normalized strength
inline constexpr int32_t pc = 16, uc = 17;     // crushing pressure and volumetric strain
inline constexpr int32_t pl = 18, ul = 19;     // locking pressure and volumetric strain
inline constexpr int32_t d1 = 20, d2 = 21;     // damage constant and exponent
inline constexpr int32_t k1 = 22, k2 = 23, k3 = 24;  // compacted pressure coefficients
inline constexpr int32_t erode = 25;
// Pressure over the volumetric strain (a curve record index; 0 none).
inline constexpr int32_t curve = 26;
// Derived at set-up: the crushing modulus and the curve's value at pl.
inline constexpr int32_t crush_modulus = 27, curve_at_pl = 28;

// History words of a point (the layout of History in mat_hjc_concrete.h).
inline constexpr int32_t history_length = 5;
inline constexpr int32_t his_plastic = 0;
inline constexpr int32_t his_damage = 1;
inline constexpr int32_t his_plastic_volume = 2;
inline constexpr int32_t his_tensile_damage = 3;
inline constexpr int32_t his_volumetric = 4;

// The constants of a point update, taken from the (completed) parameter
// block.
struct PointConstants {
  double shear = 0.0;
  double a = 0.0, b = 0.0, n = 0.0, c = 0.0, fc = 0.0, t = 0.0, eps0 = 0.0;
  double efmin = 0.0, sfmax = 0.0, pc = 0.0, uc = 0.0, pl = 0.0, ul = 0.0;
  double d1 = 0.0, d2 = 0.0, k1 = 0.0, k2 = 0.0, k3 = 0.0;
  double crush_modulus = 0.0, curve_at_pl = 0.0;
  int32_t curve = 0, erode = 0;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.shear = prm[slot_shear_modulus - 1];
  q.a = prm[a - 1];
  q.b = prm[b - 1];
  q.n = prm[n - 1];
  q.c = prm[c - 1];
  q.fc = prm[fc - 1];
  q.t = prm[t - 1];
  q.eps0 = prm[eps0 - 1];
  q.efmin = prm[efmin - 1];
  q.sfmax = prm[sfmax - 1];
  q.pc = prm[pc - 1];
  q.uc = prm[uc - 1];
  q.pl = prm[pl - 1];
  q.ul = prm[ul - 1];
  q.d1 = prm[d1 - 1];
  q.d2 = prm[d2 - 1];
  q.k1 = prm[k1 - 1];
  q.k2 = prm[k2 - 1];
  q.k3 = prm[k3 - 1];
  q.crush_modulus = prm[crush_modulus - 1];
  q.curve_at_pl = prm[curve_at_pl - 1];
  q.curve = rounded(prm[curve - 1]);
  q.erode = rounded(prm[erode - 1]);
  return q;
}

// One point: the stress updated from the total strain eps and the increment
// deps (engineering shears) over the step dt; his the point's history; curves.value(record, x)
// a curve's value at x. tangent gets the bulk modulus of the pressure law.
// Returns whether the point fails (erode 1 at full damage); its stress is
// zeroed then. The volumetric exponential and the rate factor's logarithm
// are taken in single precision.
template <typename Curves>
KESTOVA_HOST_DEVICE inline bool point_update(const PointConstants& q, const double* eps, const double* deps,
                                             double* sig, double* his, double dt,
                                             const Curves& curves, double& tangent) {
  const double g = q.shear, a = q.a, b = q.b, fc = q.fc, t = q.t, k1 = q.k1;
  const double ki = q.pc / q.uc;

  // 1. Volumetric state.
  const double mu = 1.0 - static_cast<double>(std::exp(static_cast<float>(eps[0] + eps[1] + eps[2])));
  double d = his[his_damage];
  double plastic_volume = his[his_plastic_volume];
  const double p_min = -t * (1.0 - d);

  // 2. Unloading modulus; a pressure kept continuous when the crushing
  // modulus takes over.
  const double ratio = plastic_volume / q.ul;
  const double r = 0.0 < ratio ? ratio : 0.0;
  double ku = ki * (1.0 - r) + k1 * r;
  if (mu > q.uc && ku < q.crush_modulus) {
    const double p_old = -mean_normal(sig);
    plastic_volume += p_old / ku - p_old / q.crush_modulus;
    ku = q.crush_modulus;
  }

  // 3. Pressure.
  double p, dmup = 0.0;
  bool tension = false;
  if (r < 1.0) {
    p = (mu - plastic_volume) * ku;
    double pcr;
    if (q.curve == 0) {
      pcr = (1.0 - r) * q.pc + r * q.pl;
    } else {
      const double pv = curves.value(q.curve, mu);
      pcr = q.pc < pv ? pv : q.pc;
    }
    if (p > pcr) {
      dmup = (p - pcr) / ku;
      p = pcr;
      if (pcr - ki * mu >= 0.0) {
        plastic_volume += dmup;
      } else {
        const double qa = (k1 - ki) * q.ul;
        const double qb = (ki * (mu + q.ul) - k1 * mu) / qa;
        plastic_volume = (std::sqrt(0.25 * qb * qb - (pcr - ki * mu) / qa) - 0.5 * qb) * q.ul;
      }
    } else if (p < p_min) {
      // The trial pressure was formed with Ku: the same modulus gives the
      // shift of mu_p that puts the pressure on the cut-off, so the next
      // step starts from it (with Ki the pressure jumped after compaction).
      dmup = (p_min - p) / ku;
      plastic_volume -= dmup;
      p = p_min;
      tension = true;
    }
    tangent = ku;
  } else {
    if (q.curve != 0 && mu >= q.curve_at_pl) {
      p = curves.value(q.curve, mu);
      tangent = (curves.value(q.curve, mu + 0.001) - p) / 0.001;
    } else {
      const double mb = mu - q.ul;
      p = ((q.k3 * mb + q.k2) * mb + k1) * mb;
      tangent = k1 + (2.0 * q.k2 + 3.0 * q.k3 * mb) * mb;
    }
    if (p < p_min) tension = true;
    p = p < p_min ? p_min : p;
  }

  // 4. Deviatoric trial.
  double s[6];
  deviatoric_trial(sig, deps, g, s);
  double vm = von_mises_of(s);
  double eq = vm / (3.0 * g);

  // 5. Rate factor.
  const double rel = equivalent_deviatoric_rate(deps, dt) / q.eps0;
  const double rf = 1.0 + q.c * static_cast<double>(std::log(static_cast<float>(1.0 < rel ? rel : 1.0)));

  // 6. Normalized strength.
  const double ps = p / fc;
  auto strength = [&](double dmg) {
    return ps <= 0.0 ? (1.0 - dmg) * a * (1.0 + p / t) * rf : (1.0 - dmg) * a * rf + b * rf * std::pow(ps, q.n);
  };
  double sn = strength(d);

  // 7. Fracture strain.
  const double base = ps + t / fc;
  const double ef_law = q.d1 * std::pow(1e-20 < base ? base : 1e-20, q.d2);
  const double ef = q.efmin < ef_law ? ef_law : q.efmin;

  // 8. Volumetric damage.
  double tensile_damage = his[his_tensile_damage];
  if (dmup > 0.0) {
    if (q.erode < 2 || !tension) {
      const double grown = d + dmup / ef;
      d = grown < 1.0 ? grown : 1.0;
      sn = strength(d);
    } else if (d < 1.0) {
      const double grown = tensile_damage + dmup / ef;
      tensile_damage = grown < 1.0 ? grown : 1.0;
    }
  }

  // 9. Maximum strength.
  double dep = 0.0;
  const double smax = q.sfmax * fc;
  if (vm > smax) {
    const double f = smax / vm;
    for (double& x : s) x *= f;
    dep = (1.0 - f) * eq;
    eq *= f;
    vm = smax;
    const double grown = d + dep / ef;
    d = grown < 1.0 ? grown : 1.0;
  }

  // 10. Yield.
  if (sn * fc < vm) {
    const double grown = d + (vm - sn * fc) / (3.0 * g * ef - a * fc * rf);
    d = grown < 1.0 ? grown : 1.0;
    const double f = fc * strength(d) / vm;
    for (double& x : s) x *= f;
    dep += (1.0 - f) * eq;
  }

  // 11. Stress and history.
  store_stress(s, p, sig);
  his[his_plastic] += dep;
  his[his_damage] = d;
  his[his_plastic_volume] = plastic_volume;
  his[his_tensile_damage] = tensile_damage;
  his[his_volumetric] = mu;

  // 12. Failure of the point.
  if (d >= 1.0 && q.erode == 1) {
    for (int i = 0; i < 6; ++i) sig[i] = 0.0;
    return true;
  }
  return false;
}

}  // namespace hjc
