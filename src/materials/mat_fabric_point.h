// The point update of material type 44 (*MAT_FABRIC), written once for the
// host model (mat_fabric) and the device unit: an elastic-perfectly plastic
// matrix deviator, a pressure with compaction, up to four fibre families
// along the stretched reference directions with damage between two failure
// strains scaled by rate and pressure, and an optional viscous stress.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_common.h"
#include "state/material_slots.h"

namespace fabric {

// Parameter slots (2, 3: Young's modulus and Poisson's ratio of the matrix;
// the bulk modulus in its common slot).
inline constexpr int32_t e_f = 7;         // fibre modulus
inline constexpr int32_t eps_l = 8;       // locking strain
inline constexpr int32_t eps_f0 = 9;      // fibre strain at the start of damage
inline constexpr int32_t eps_f1 = 10;     // fibre strain at the end of damage
inline constexpr int32_t eps_erode = 11;  // fibre strain above which a broken point fails
inline constexpr int32_t sig_y = 12;      // matrix yield stress
inline constexpr int32_t comp_c = 13;     // coefficient of the compaction pressure
inline constexpr int32_t comp_n = 14;     // exponent of the compaction pressure
inline constexpr int32_t angle1 = 15;     // fibre angles, slots 15 to 18 (radians after the report)
inline constexpr int32_t fraction1 = 19;  // fibre volume fractions, slots 19 to 22
inline constexpr int32_t c = 23;          // viscous coefficient
inline constexpr int32_t xi = 24;         // compressive fibre stiffness factor
inline constexpr int32_t rate_exponent = 25;
inline constexpr int32_t eps_0 = 26;      // reference strain rate
inline constexpr int32_t p_exponent = 27;
inline constexpr int32_t p_reference = 28;
inline constexpr int32_t families = 30;   // derived: the number of families with a positive fraction

// History words of a point (the layout of History in mat_fabric.h).
inline constexpr int32_t history_length = 38;
inline constexpr int32_t his_plastic = 0;
inline constexpr int32_t his_dissipated = 1;
inline constexpr int32_t his_damage = 2;          // largest family damage
inline constexpr int32_t his_normal = 3;          // 3 words
inline constexpr int32_t his_deviator = 6;        // 6 words
inline constexpr int32_t his_family_damage = 12;  // 4 words
inline constexpr int32_t his_directions = 16;     // 12 words
inline constexpr int32_t his_viscous = 28;        // 6 words
inline constexpr int32_t his_last_strain = 34;    // 4 words

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double matrix_shear = 0.0, bulk = 0.0, yield = 0.0, fibre_fraction = 0.0;
  double comp_c = 0.0, comp_n = 0.0;
  double ef = 0.0, locking = 0.0, xi = 0.0, eps_f0 = 0.0, eps_f1 = 0.0, eps_erode = 0.0;
  double fraction[4] = {};
  double rate_exponent = 0.0, eps_0 = 0.0, p_exponent = 0.0, p_reference = 0.0;
  double c = 0.0;
  int32_t active = 0;   // families with a positive fraction (set-up's count)
  int32_t highest = 0;  // the last family with a fraction other than 0 (0: none)
};

// The sum of the four volume fractions.
inline double fibre_fraction(const double* prm) {
  return prm[fraction1 - 1] + prm[fraction1] + prm[fraction1 + 1] + prm[fraction1 + 2];
}

// The matrix shear modulus: the smaller of the fibres' share and the
// matrix's own over its volume share (at least 1e-6).
inline double matrix_shear(const double* prm) {
  const double v = fibre_fraction(prm), nu = prm[slot_poissons_ratio - 1];
  const double share = 1.0 - v < 1e-6 ? 1e-6 : 1.0 - v;
  const double a = v * prm[e_f - 1] / (2.0 * (1.0 + nu));
  const double b = prm[slot_youngs_modulus - 1] / (share * 2.0 * (1.0 + nu));
  return b < a ? b : a;
}

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.matrix_shear = matrix_shear(prm);
  q.bulk = prm[slot_bulk_modulus - 1];
  q.yield = prm[sig_y - 1];
  q.fibre_fraction = fibre_fraction(prm);
  q.comp_c = prm[comp_c - 1];
  q.comp_n = prm[comp_n - 1];
  q.ef = prm[e_f - 1];
  q.locking = prm[eps_l - 1];
  q.xi = prm[xi - 1];
  q.eps_f0 = prm[eps_f0 - 1];
  q.eps_f1 = prm[eps_f1 - 1];
  q.eps_erode = prm[eps_erode - 1];
  for (int32_t k = 0; k < 4; ++k) {
    q.fraction[k] = prm[fraction1 - 1 + k];
    if (q.fraction[k] != 0.0) q.highest = k + 1;
  }
  q.rate_exponent = prm[rate_exponent - 1];
  q.eps_0 = prm[eps_0 - 1];
  q.p_exponent = prm[p_exponent - 1];
  q.p_reference = prm[p_reference - 1];
  q.c = prm[c - 1];
  const int32_t n = rounded(prm[families - 1]);
  q.active = n < 0 ? 0 : n > 4 ? 4 : n;
  return q;
}

// Fibre stress s and energy w of a family of stiffness ek at log strain e:
// a quadratic toe up to the locking strain, linear beyond; in compression
// xi times the linear law, nothing without xi.
KESTOVA_HOST_DEVICE inline void fibre_stress(double ek, double e, double locking, double xi, double& s,
                                             double& w) {
  if (e >= 0.0 || xi == 0.0) {
    if (e < locking) {
      const double a = ek * e * e / (2.0 * locking), b = ek * e * e * e / (6.0 * locking);
      s = 0.0 < a ? a : 0.0;
      w = 0.0 < b ? b : 0.0;
    } else {
      s = ek * (e - locking / 2.0);
      w = ek * (3.0 * e * (e - locking) + locking * locking) / 6.0;
    }
  } else {
    s = xi * ek * e;
    w = e * s / 2.0;
  }
}

// (value / reference + 1)^exponent with the base floored at 0; 1 for a
// zero reference.
KESTOVA_HOST_DEVICE inline double scaling(double value, double reference, double exponent) {
  if (reference == 0.0) return 1.0;
  const double base = value / reference + 1.0;
  return std::pow(base < 0.0 ? 0.0 : base, exponent);
}

// One point with fibre families 1 to N (those with a fraction other than
// 0; N at least the last of them): the stress replaced from the total
// strain eps, the increment deps (engineering shears), the stretch tensor u
// (11, 22, 33, 12, 23, 13) and the point volume; dt the step and t the
// time. Returns whether the point counts as failed: every active family
// fully damaged and the largest fibre strain at eps_erode or beyond.
template <int32_t N>
KESTOVA_HOST_DEVICE inline bool point_update(const PointConstants& q, const double* eps, const double* deps,
                                             double* sig, double* his, double vol, const double* u, double dt,
                                             double t) {
  const double v = q.fibre_fraction, gm = q.matrix_shear, yield = q.yield;
  // 1. Elastic-perfectly-plastic matrix deviator.
  double* dev = his + his_deviator;
  const double mean = (deps[0] + deps[1] + deps[2]) / 3.0;
  for (int k = 0; k < 3; ++k) dev[k] += 2.0 * gm * (deps[k] - mean);
  for (int k = 3; k < 6; ++k) dev[k] += gm * deps[k];
  const double vm = std::sqrt(1.5 * (dev[0] * dev[0] + dev[1] * dev[1] + dev[2] * dev[2]) +
                              3.0 * (dev[3] * dev[3] + dev[4] * dev[4] + dev[5] * dev[5]));
  if (vm > yield) {
    for (int k = 0; k < 6; ++k) dev[k] *= yield / vm;
    const double dp = (1.0 - yield / vm) * yield / (3.0 * gm);
    his[his_plastic] += dp;
    his[his_dissipated] += vol * yield * (1.0 - v) * dp;
  }
  // 2. Pressure with compaction.
  const double ev = eps[0] + eps[1] + eps[2];
  double p = -q.bulk * ev;
  if (ev < 0.0) p += v * q.comp_c * std::pow(std::fabs(ev), q.comp_n);
  for (int k = 0; k < 3; ++k) sig[k] = dev[k] - p;
  for (int k = 3; k < 6; ++k) sig[k] = dev[k];
  // 3. Fibre families: every one with a fraction other than 0.
  double largest = -1e30;
  for (int32_t k = 0; k < N; ++k) {
    const double fraction = q.fraction[k];
    if (fraction == 0.0) continue;
    const double* a = his + his_directions + 3 * k;
    double n[3] = {u[0] * a[0] + u[3] * a[1] + u[5] * a[2], u[3] * a[0] + u[1] * a[1] + u[4] * a[2],
                   u[5] * a[0] + u[4] * a[1] + u[2] * a[2]};
    const double stretch = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (stretch != 0.0) {
      n[0] /= stretch;
      n[1] /= stretch;
      n[2] /= stretch;
    }
    const double e = std::log(stretch);
    largest = largest < e ? e : largest;
    double& family_damage = his[his_family_damage + k];
    double& last = his[his_last_strain + k];
    if ((e > 0.0 || q.xi != 0.0) && family_damage < 1.0) {
      // A step of 1e-20 (the set-up cycle) has no rate: its round-off strain
      // would read as a large one.
      const double fibre_rate = dt > 1e-20 ? std::fabs(e - last) / dt : 0.0;
      const double r = scaling(fibre_rate, q.eps_0, q.rate_exponent);
      const double pq = scaling(p, q.p_reference, q.p_exponent);
      const double e0 = q.eps_f0 * r * pq, e1 = q.eps_f1 * r * pq;
      double d = family_damage > 0.0 ? family_damage : 0.0;
      if (e > e1) {
        d = 1.0;
      } else if (e > e0) {
        const double grown = (e - e0) / (e1 - e0);
        d = family_damage < grown ? grown : family_damage;
      }
      d = 1.0 < d ? 1.0 : d;
      const double ek = fraction * q.ef * (1.0 - d * d);
      double s = 0.0, w = 0.0;
      fibre_stress(ek, e, q.locking, q.xi, s, w);
      his[his_dissipated] += (d - family_damage) * vol * w;
      family_damage = d;
      sig[0] += s * n[0] * n[0];
      sig[1] += s * n[1] * n[1];
      sig[2] += s * n[2] * n[2];
      sig[3] += s * n[0] * n[1];
      sig[4] += s * n[1] * n[2];
      sig[5] += s * n[0] * n[2];
    }
    last = e;
  }
  // 4. Viscous stress on the deviatoric rate; none at time 0 or on a step of
  // 1e-20 (the set-up cycle), where a round-off strain is no rate.
  if (q.c != 0.0 && t > 0.0 && dt > 1e-20) {
    double* viscous = his + his_viscous;
    const double rate[6] = {deps[0] - mean, deps[1] - mean, deps[2] - mean,
                            0.5 * deps[3],  0.5 * deps[4],  0.5 * deps[5]};
    for (int k = 0; k < 6; ++k) {
      const double qk = 2.0 * q.c * rate[k] / dt;
      his[his_dissipated] += vol / 2.0 * (viscous[k] + qk) * deps[k];
      sig[k] += qk;
      viscous[k] = qk;
    }
  }
  // 5. Largest damage and failure of a fully broken, stretched point.
  const double* fd = his + his_family_damage;
  double most = fd[0];
  for (int k = 1; k < 4; ++k) most = most < fd[k] ? fd[k] : most;
  his[his_damage] = most;
  const double total = fd[0] + fd[1] + fd[2] + fd[3];
  return q.active > 0 && largest >= q.eps_erode && total == static_cast<double>(q.active);
}

}  // namespace fabric
