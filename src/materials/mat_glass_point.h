// The point update of material type 47 (*MAT_GLASS), written once for the
// host model (mat_glass) and the device unit: the elastic stress of the
// total strain, the damage growth from the largest principal stress and
// from the stress intensity at the point's flaw, and the viscous stress.
// The damage does not soften the stress.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_common.h"
#include "maths/tensor_kernels.h"
#include "platform/host_device.h"
#include "state/material_slots.h"

namespace glass {

// Parameter slots (1 to 3: density, Young's modulus, Poisson's ratio; the
// report puts the brittle damage model that tracks the flaws in slots 80
// to 85).
inline constexpr int32_t c = 7;       // viscosity (0 or less: none)
inline constexpr int32_t c_dec = 8;   // decay time of the viscous stress
inline constexpr int32_t sig_c = 9;   // critical principal stress
inline constexpr int32_t k_c = 10;    // fracture toughness
inline constexpr int32_t t_c = 11;    // time scale of the damage growth (0: damage jumps)
inline constexpr int32_t a_c = 12;    // exponent of the damage growth

inline constexpr int32_t history_length = 15;

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double g = 0.0, k = 0.0;
  double sig_c = 0.0, k_c = 0.0, t_c = 0.0, a_c = 0.0;
  double c = 0.0, c_dec = 0.0;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.g = slot(prm, slot_shear_modulus);
  q.k = slot(prm, slot_bulk_modulus);
  q.sig_c = slot(prm, sig_c);
  q.k_c = slot(prm, k_c);
  q.t_c = slot(prm, t_c);
  q.a_c = slot(prm, a_c);
  q.c = slot(prm, c);
  q.c_dec = slot(prm, c_dec);
  return q;
}

// Damage growth over one step from the overstress ratio: by the power law
// in time, or, without a time scale, to the next whole number.
KESTOVA_HOST_DEVICE inline double grown(double d, double ratio, double t_c, double a_c, double dt) {
  if (t_c != 0.0) return d + dt / t_c * std::pow(ratio, a_c);
  return std::floor(d) + 1.0;
}

// One point: the stress replaced from the total strain eps and the
// increment deps (engineering shears) over the step dt; his the point's
// history. k4 = the decay factor of the viscous stress (left alone without
// a viscosity).
KESTOVA_HOST_DEVICE inline void point_update(const PointConstants& q, const double* eps, const double* deps,
                                             double* sig, double* his, double dt, double& k4) {
  constexpr double pi = 3.141592653589793;
  double& damage = his[0];
  double* viscous = his + 1;
  // 1. Elastic stress of the total strain.
  const double tr = eps[0] + eps[1] + eps[2];
  for (int i = 0; i < 3; ++i) sig[i] = 2.0 * q.g * (eps[i] - tr / 3.0) + q.k * tr;
  for (int i = 3; i < 6; ++i) sig[i] = q.g * eps[i];

  // 2. Principal stress criterion.
  double lambda[3];
  tensor_kernels::symmetric_eigenvalues(sig, lambda);
  if (lambda[0] > q.sig_c) damage = grown(damage, lambda[0] / q.sig_c, q.t_c, q.a_c, dt);

  // 3. Flaw criterion: KI = Y sn sqrt(pi a), kept as the intensity of the
  // step.
  const double depth = his[7];
  if (depth > 0.0) {
    const double n[3] = {his[8], his[9], his[10]};
    const double t[3] = {sig[0] * n[0] + sig[3] * n[1] + sig[5] * n[2],
                         sig[3] * n[0] + sig[1] * n[1] + sig[4] * n[2],
                         sig[5] * n[0] + sig[4] * n[1] + sig[2] * n[2]};
    const double sn = n[0] * t[0] + n[1] * t[1] + n[2] * t[2];
    const double product = std::sqrt(pi * depth) * his[11] * sn;
    const double ki = 0.0 < product ? product : 0.0;  // std::max(0.0, product)
    his[12] = ki;
    if (ki > q.k_c) damage = grown(damage, ki / q.k_c, q.t_c, q.a_c, dt);
  }

  // 4. Viscous stress.
  if (q.c > 0.0) {
    const double alpha = q.c_dec != 0.0 ? std::exp(-dt / q.c_dec) : 0.0;
    k4 = alpha;
    const double dm = (deps[0] + deps[1] + deps[2]) / 3.0;
    // The set-up cycle runs with the step still at 1e-20: a round-off strain
    // there is no rate, so the step's rate counts as 0.
    double rate[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    if (dt > 1e-20) {
      for (int i = 0; i < 3; ++i) rate[i] = (deps[i] - dm) / dt;
      for (int i = 3; i < 6; ++i) rate[i] = 0.5 * deps[i] / dt;
    }
    for (int i = 0; i < 6; ++i) {
      viscous[i] = alpha * viscous[i] + 2.0 * q.c * (1.0 - alpha) * rate[i];
      sig[i] += viscous[i];
    }
  }
}

}  // namespace glass
