// The point update of material type 20 (*MAT_JH_CERAMIC), written once for
// the host model (mat_jh_ceramic) and the device unit: intact and fractured
// strength surfaces normalized by the Hugoniot elastic limit, damage that
// blends between them, a cubic pressure law and bulking pressure from the
// elastic energy that damage releases, with a filtered equivalent stress.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_common.h"
#include "state/material_slots.h"

// Pressure of the cubic law at mu = V0/V - 1 (linear in tension) and its
// tangent modulus (K1 + 2 K2 mu + 3 K3 mu^2) e^mu in compression, K1 in
// tension. Shared with the ceramic of type 31.
KESTOVA_HOST_DEVICE inline double ceramic_cubic_pressure(double k1, double k2, double k3, double mu,
                                                         double& tangent) {
  if (mu > 0.0) {
    tangent = (k1 + 2.0 * k2 * mu + 3.0 * k3 * mu * mu) * std::exp(mu);
    return k1 * mu + k2 * mu * mu + k3 * mu * mu * mu;
  }
  tangent = k1;
  return k1 * mu;
}

// The equivalent strain rate sqrt(2/3 de : de) / dt of the deviatoric
// strain increment (engineering shears halved). Shared with the concrete of
// type 21.
KESTOVA_HOST_DEVICE inline double equivalent_deviatoric_rate(const double* deps, double dt) {
  const double dm = (deps[0] + deps[1] + deps[2]) / 3.0;
  const double e0 = deps[0] - dm, e1 = deps[1] - dm, e2 = deps[2] - dm;
  const double h3 = 0.5 * deps[3], h4 = 0.5 * deps[4], h5 = 0.5 * deps[5];
  return std::sqrt(2.0 / 3.0 * (e0 * e0 + e1 * e1 + e2 * e2 + 2.0 * (h3 * h3 + h4 * h4 + h5 * h5))) / dt;
}

namespace jh_ceramic {

// Parameter slots (2: the deck's shear modulus, which the report turns into
// E and nu in slots 2 and 3 with the bulk modulus K1).
inline constexpr int32_t g = 2;
inline constexpr int32_t a = 7, b = 8;     // intact and fractured strength coefficients
inline constexpr int32_t c = 9;            // strain-rate coefficient
inline constexpr int32_t m = 10, n = 11;   // fractured and intact strength exponents
inline constexpr int32_t eps0 = 12;        // reference strain rate
inline constexpr int32_t t = 13;           // largest tensile hydrostatic pressure
inline constexpr int32_t sfmax = 14;       // reported only
inline constexpr int32_t hel = 15;         // Hugoniot elastic limit
inline constexpr int32_t phel = 16;        // pressure at the Hugoniot elastic limit
inline constexpr int32_t beta = 17;        // share of the released energy that bulks
inline constexpr int32_t d1 = 18, d2 = 19; // damage constant and exponent
inline constexpr int32_t k1 = 20, k2 = 21, k3 = 22;  // pressure coefficients
inline constexpr int32_t erode = 23;
inline constexpr int32_t y = 24;           // rate of the stress filter
inline constexpr int32_t shel = 25;        // derived by the report: 1.5 (hel - phel)

// History words of a point (the layout of History in mat_jh_ceramic.h; the
// sixth word is kept free).
inline constexpr int32_t history_length = 6;
inline constexpr int32_t his_plastic = 0;
inline constexpr int32_t his_bulking = 1;
inline constexpr int32_t his_filtered = 2;  // filtered equivalent stress
inline constexpr int32_t his_damage = 3;
inline constexpr int32_t his_volume_ratio = 4;

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double shear = 0.0;
  double a = 0.0, b = 0.0, c = 0.0, m = 0.0, n = 0.0, eps0 = 0.0, t = 0.0;
  double phel = 0.0, shel = 0.0, beta = 0.0, d1 = 0.0, d2 = 0.0;
  double k1 = 0.0, k2 = 0.0, k3 = 0.0, y = 0.0;
  int32_t erode = 0;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.shear = prm[slot_shear_modulus - 1];
  q.a = prm[a - 1];
  q.b = prm[b - 1];
  q.c = prm[c - 1];
  q.m = prm[m - 1];
  q.n = prm[n - 1];
  q.eps0 = prm[eps0 - 1];
  q.t = prm[t - 1];
  q.phel = prm[phel - 1];
  q.shel = prm[shel - 1];
  q.beta = prm[beta - 1];
  q.d1 = prm[d1 - 1];
  q.d2 = prm[d2 - 1];
  q.k1 = prm[k1 - 1];
  q.k2 = prm[k2 - 1];
  q.k3 = prm[k3 - 1];
  q.y = prm[y - 1];
  q.erode = rounded(prm[erode - 1]);
  return q;
}

// One point: the stress updated from the increment deps (engineering
// shears) at the point volumes vol (now) and vol0 (initial) over the step
// dt; his the point's history. tangent gets the pressure law's tangent
// modulus. Returns whether the point fails its element (erode 1 at full
// damage). The filtered equivalent stress is written back every call: it
// drives the yield check of the next step.
KESTOVA_HOST_DEVICE inline bool point_update(const PointConstants& q, const double* deps, double* sig, double* his,
                                             double vol, double vol0, double dt, double& tangent) {
  const double g = q.shear, k1 = q.k1;

  // Pressure law.
  const double mu = vol0 / vol - 1.0;
  const double p = ceramic_cubic_pressure(k1, q.k2, q.k3, mu, tangent);

  // Deviatoric trial.
  double s[6];
  deviatoric_trial(sig, deps, g, s);
  const double vm = von_mises_of(s);

  // Filtered equivalent stress.
  double qf = vm;
  if (q.y != 0.0) {
    const double z = std::exp(-q.y * dt);
    qf = his[his_filtered] * z + (1.0 - z) * vm;
  }
  his[his_filtered] = qf;

  // Rate factor.
  const double rate = equivalent_deviatoric_rate(deps, dt) / q.eps0;
  const double rf = 1.0 + q.c * std::log(1.0 < rate ? rate : 1.0);

  // Strengths and fracture strain.
  double bulking = his[his_bulking];
  const double ps = (p + bulking) / q.phel, ts = q.t / q.phel;
  const double sum = 0.0 < ps + ts ? ps + ts : 0.0;
  const double si = q.a * q.shel * std::pow(sum, q.n) * rf;
  const double sf = q.erode < 2 ? q.b * q.shel * std::pow(0.0 < ps ? ps : 0.0, q.m) * rf : si;
  const double ef = q.d2 != 0.0 ? q.d1 * std::pow(sum, q.d2) : q.d1;

  // Yield with damage and bulking.
  double d = his[his_damage];
  const double sd = si + d * (sf - si);
  if (qf > sd && vm > sd) {
    double f;
    if (d < 1.0) {
      const double num = sd * 3.0 * g * ef + vm * (sf - si);
      if (num > 0.0) f = num / (3.0 * g * ef * vm + vm * (sf - si));
      else f = sd > 0.0 ? sf / sd : 0.0;
    } else {
      f = sd / vm;
    }
    for (double& x : s) x *= f;
    const double dep = vm * (1.0 - f) / (3.0 * g);
    his[his_plastic] += dep;
    d = d + dep / ef;
    d = d < 1.0 ? d : 1.0;
    if (mu > 0.0) {
      const double snew = si + (sf - si) * d;
      // The released energy can be smaller than the stored bulking energy
      // when the fractured strength exceeds the intact one: the radicand is
      // held at 0 then, so the pressure stays a number.
      const double radicand =
          (bulking + k1 * mu) * (bulking + k1 * mu) + 2.0 * q.beta * k1 * (sd * sd - snew * snew) / (6.0 * g);
      bulking = std::sqrt(0.0 < radicand ? radicand : 0.0) - k1 * mu;
    }
    his[his_bulking] = bulking;
    his[his_damage] = d;
  }

  // Total pressure, failure.
  his[his_volume_ratio] = mu + 1.0;
  double total = p + bulking;
  if (q.erode < 2 && d == 1.0) total = 0.0 < total ? total : 0.0;
  store_stress(s, total, sig);
  return q.erode == 1 && d == 1.0;
}

}  // namespace jh_ceramic
