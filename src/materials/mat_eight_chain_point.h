// The point update of material type 40 (*MAT_BERGSTROM_BOYCE), written once
// for the host model (mat_bergstrom_boyce) and the device unit: an
// eight-chain network A with a locking stretch and softening, a viscous
// network B on a filtered deviatoric strain rate through one of two flow
// laws, a pressure from the volumetric strain and damage from the largest
// principal viscous stress above the pressure.
#pragma once

#include <cmath>
#include <cstdint>

#include "maths/tensor_kernels.h"
#include "materials/material_common.h"
#include "state/material_slots.h"

namespace bergstrom_boyce {

// Parameter slots. The report sets slots 2 and 3 to 3 mu and 0.49 (the
// deck's bulk modulus in slot 2 is reported only).
inline constexpr int32_t bulk = 2;
inline constexpr int32_t mu = 7;        // shear modulus of network A
inline constexpr int32_t lam_lock = 8;  // locking stretch
inline constexpr int32_t a0 = 9, a1 = 10;  // rate and exponent of the softening
inline constexpr int32_t vf_max = 11;   // largest softening
inline constexpr int32_t gamma0 = 12;   // reference rate of the flow laws
inline constexpr int32_t xi = 13;       // second flow law: offset of the stretch term
inline constexpr int32_t b = 14;        // second flow law: exponent of the stretch term
inline constexpr int32_t tau0 = 15, q = 16, c = 17;  // second flow law: tau0 + Q (1 - exp(-C ...))
inline constexpr int32_t m = 18;        // second flow law: rate exponent (0: off)
inline constexpr int32_t cdec = 19;     // decay time of the rate filter
inline constexpr int32_t beta = 20;     // reported only
inline constexpr int32_t wc = 21;       // damage energy
inline constexpr int32_t erode = 22;
inline constexpr int32_t b0 = 23, b1 = 24, b2 = 25;  // first flow law (b0 = 0: off)
// Derived at set-up: the inverse Langevin value at 1 / lam_lock and the
// energy measure of the locked chain.
inline constexpr int32_t b_ref = 30, w0 = 31;

// History words of a point (word 3 unused).
inline constexpr int32_t history_length = 12;
inline constexpr int32_t his_soft = 0;
inline constexpr int32_t his_damage = 1;
inline constexpr int32_t his_chain = 2;       // chain stretch of the last step, 1 at set-up
inline constexpr int32_t his_viscous = 4;     // accumulated viscous strain
inline constexpr int32_t his_energy = 5;      // energy measure times volume
inline constexpr int32_t his_rate = 6;        // 6 words: filtered deviatoric rate (engineering shears)

// Inverse Langevin approximation: 100 at and beyond |y| = 1.
KESTOVA_HOST_DEVICE inline double inverse_langevin_value(double y) {
  const double a = std::fabs(y);
  if (a < 0.8413599729537964) return 1.314460039138794 * std::tan(1.589859962463379 * y) + 0.912090003490448 * y;
  if (a < 1.0) return 1.0 / ((y > 0.0 ? 1.0 : -1.0) - y);
  return 100.0;
}

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double bulk = 0.0, mu = 0.0, lock = 0.0, a0 = 0.0, a1 = 0.0, vf_max = 0.0, gamma0 = 0.0;
  double xi = 0.0, b = 0.0, tau0 = 0.0, q = 0.0, c = 0.0, m = 0.0, cdec = 0.0, wc = 0.0;
  double b0 = 0.0, b1 = 0.0, b2 = 0.0, b_ref = 0.0, w0 = 0.0;
  int32_t erode = 0;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants k;
  k.bulk = prm[slot_bulk_modulus - 1];
  k.mu = prm[mu - 1];
  k.lock = prm[lam_lock - 1];
  k.a0 = prm[a0 - 1];
  k.a1 = prm[a1 - 1];
  k.vf_max = prm[vf_max - 1];
  k.gamma0 = prm[gamma0 - 1];
  k.xi = prm[xi - 1];
  k.b = prm[b - 1];
  k.tau0 = prm[tau0 - 1];
  k.q = prm[q - 1];
  k.c = prm[c - 1];
  k.m = prm[m - 1];
  k.cdec = prm[cdec - 1];
  k.wc = prm[wc - 1];
  k.b0 = prm[b0 - 1];
  k.b1 = prm[b1 - 1];
  k.b2 = prm[b2 - 1];
  k.b_ref = prm[b_ref - 1];
  k.w0 = prm[w0 - 1];
  k.erode = rounded(prm[erode - 1]);
  return k;
}

// std::max and std::min as the host takes them, on both sides.
KESTOVA_HOST_DEVICE inline double larger(double x, double y) { return x < y ? y : x; }
KESTOVA_HOST_DEVICE inline double smaller(double x, double y) { return y < x ? y : x; }

// log(r / sinh r) for r > 0; past 700, where sinh overflows (just below the
// locking stretch the inverse Langevin value grows without bound), as
// log(2 r) - r, exact there in double precision.
KESTOVA_HOST_DEVICE inline double log_r_over_sinh(double r) {
  return r > 700.0 ? std::log(2.0 * r) - r : std::log(r / std::sinh(r));
}

// Pressure-only stress of a fully damaged point.
KESTOVA_HOST_DEVICE inline void pressure_only(double p, double* sig) {
  sig[0] = sig[1] = sig[2] = -p;
  sig[3] = sig[4] = sig[5] = 0.0;
}

// One point: the stress replaced from the total strain eps, the increment
// deps (engineering shears) and the deformation gradient f (rows f[0..2],
// f[3..5], f[6..8]) at the point volume vol over the step dt; his the
// point's history. Returns the rate filter factor (0 for a point that is
// already fully damaged and left at once); failed is set when a
// fully damaged point counts as failed (erode 1).
KESTOVA_HOST_DEVICE inline double point_update(const PointConstants& k, const double* eps, const double* deps,
                                               double* sig, const double* f, double* his, double vol, double dt,
                                               bool& failed) {
  failed = false;
  const double p = -k.bulk * (eps[0] + eps[1] + eps[2]);
  double damage = his[his_damage];
  // 1. Fully damaged: pressure only.
  if (damage == 1.0 && k.erode <= 1) {
    pressure_only(p, sig);
    failed = k.erode == 1;
    return 0.0;
  }
  // 2. Isochoric kinematics and the chain stretch.
  const double* f1 = f;
  const double* f2 = f + 3;
  const double* f3 = f + 6;
  auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
  const double j = (f[4] * f[8] - f[5] * f[7]) * f[0] + (f[5] * f[6] - f[8] * f[3]) * f[1] +
                   (f[7] * f[3] - f[4] * f[6]) * f[2];
  const double scale = std::pow(j, -2.0 / 3.0);
  double cb[6] = {dot(f1, f1), dot(f2, f2), dot(f3, f3), dot(f1, f2), dot(f2, f3), dot(f1, f3)};
  for (double& x : cb) x *= scale;
  const double trace = cb[0] + cb[1] + cb[2];
  const double chain = std::sqrt(trace / 3.0);
  const double y = chain / k.lock;
  // 3. Softening while the chain stretch grows.
  double soft = his[his_soft];
  soft += k.a0 * (k.vf_max - soft) * larger(chain - his[his_chain], 0.0) * std::pow(y, k.a1);
  soft = smaller(soft, k.vf_max);
  // 4. Network A.
  const double r = inverse_langevin_value(y);
  const double factor = k.mu * (1.0 - soft) / (j * chain) * r / k.b_ref;
  double stress_a[6];
  for (int i = 0; i < 6; ++i) stress_a[i] = factor * (cb[i] - (i < 3 ? trace / 3.0 : 0.0));
  // 5. Filtered deviatoric rate.
  const double relax = k.cdec > 0.0 ? std::exp(-dt / k.cdec) : 0.0;
  const double step = larger(dt, 1e-10);
  const double mean = (deps[0] + deps[1] + deps[2]) / 3.0;
  double* h = his + his_rate;
  for (int i = 0; i < 6; ++i) {
    const double rate = (deps[i] - (i < 3 ? mean : 0.0)) / step;
    h[i] = relax * h[i] + (1.0 - relax) * rate;
  }
  const double g = std::sqrt(2.0 / 3.0 *
                             (h[0] * h[0] + h[1] * h[1] + h[2] * h[2] +
                              2.0 * (h[3] * h[3] + h[4] * h[4] + h[5] * h[5])));
  // 6. Network B.
  double stress_b[6] = {};
  if (g > 0.0 && k.gamma0 > 0.0) {
    double t = 0.0;
    if (k.b0 != 0.0) {
      t = k.b0 * std::pow(larger(chain - 1.0, 0.0), k.b1) * std::pow(g / k.gamma0, k.b2);
    } else if (k.m != 0.0) {
      // The stretch term's base is kept positive: at L = 1 with xi = 0 it
      // would divide by zero.
      const double base = larger(chain - 1.0 + k.xi, 1e-6);
      const double flow = k.tau0 + k.q * (1.0 - std::exp(-k.c * his[his_viscous]));
      t = std::pow(g / (k.gamma0 * std::pow(base, k.b)), 1.0 / k.m) * flow;
    }
    for (int i = 0; i < 6; ++i) stress_b[i] = 2.0 / 3.0 * t / g * h[i];
  }
  // 7-8. Viscous strain and damage.
  const double viscous = dt * g;
  his[his_viscous] += viscous;
  if (k.wc != 0.0) {
    double values[3];
    tensor_kernels::symmetric_eigenvalues(stress_b, values);
    damage = smaller(damage + larger(values[0] - p, 0.0) * viscous / k.wc, 1.0);
  }
  // 9. Stress.
  for (int i = 0; i < 6; ++i) sig[i] = stress_a[i] + stress_b[i];
  for (int i = 0; i < 3; ++i) sig[i] -= p;
  if (damage == 1.0 && k.erode <= 1) {
    pressure_only(p, sig);
    failed = k.erode == 1;
  }
  // 10. History.
  his[his_soft] = soft;
  his[his_damage] = damage;
  his[his_chain] = chain;
  his[his_energy] = (2.25 * k.mu * (1.0 - soft) * (k.lock * (chain * r + k.lock * log_r_over_sinh(r)) - k.w0) /
                         (k.w0 * k.w0) -
                     0.5 * (eps[0] + eps[1] + eps[2]) * p) *
                    vol;
  return relax;
}

}  // namespace bergstrom_boyce
