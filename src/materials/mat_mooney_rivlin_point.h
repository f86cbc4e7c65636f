// The point update of material type 28 (*MAT_MOONEY_RIVLIN), written once
// for the host model (mat_mooney_rivlin) and the device unit: Mooney-Rivlin
// rubber on the principal stretches of the deformation gradient, a linear
// volumetric response from the total strain, and up to ten Maxwell
// elements on the deviatoric strain rate.
#pragma once

#include <cmath>
#include <cstdint>

#include "maths/tensor_kernels.h"
#include "state/material_slots.h"

inline constexpr int32_t mooney_rivlin_maxwell_elements = 10;

namespace mooney {

// Parameter slots: 1 density, 2 the bulk modulus K on the deck (the
// material report then leaves E = 6 (C1 + C2) there, nu in slot 3 and K in
// slot 44), C1, C2, and the pairs (G_i, beta_i) of Maxwell elements 1 to 10.
inline constexpr int32_t bulk = 2;
inline constexpr int32_t c1 = 7;
inline constexpr int32_t c2 = 8;
// G and beta of Maxwell element i (0 to 9): slots 9 to 28.
inline constexpr int32_t maxwell_g(int32_t i) {
  return 9 + 2 * i;
}
inline constexpr int32_t maxwell_beta(int32_t i) {
  return 10 + 2 * i;
}

// History values a point: six a Maxwell element (its filtered deviatoric
// strain rate, tensor shears), then the accumulated viscous work per unit
// volume.
inline constexpr int32_t history_length = 6 * mooney_rivlin_maxwell_elements + 1;
inline constexpr int32_t his_work = 6 * mooney_rivlin_maxwell_elements;

// The constants of a point update, taken from the parameter block (the
// bulk modulus from slot 44: the material report leaves the small-strain
// Young's modulus 6 (C1 + C2) in slot 2).
struct PointConstants {
  double c1 = 0.0, c2 = 0.0, bulk = 0.0;
  double g[mooney_rivlin_maxwell_elements] = {};
  double beta[mooney_rivlin_maxwell_elements] = {};
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.c1 = prm[c1 - 1];
  q.c2 = prm[c2 - 1];
  q.bulk = prm[slot_bulk_modulus - 1];
  for (int32_t i = 0; i < mooney_rivlin_maxwell_elements; ++i) {
    q.g[i] = prm[maxwell_g(i) - 1];
    q.beta[i] = prm[maxwell_beta(i) - 1];
  }
  return q;
}

// One point: the stress replaced from the total strain eps, the strain
// increment deps (engineering shears) and the deformation gradient f (its
// columns one after the other); his the point's history, dt the step.
// Returns the smallest relaxation factor of the point's Maxwell elements
// (1 without any, and while the step is still 1e-20, when only the
// elastic stress is formed). The loop over the Maxwell elements ends at
// the first with G = 0.
KESTOVA_HOST_DEVICE inline double point_update(const PointConstants& q, const double* eps,
                                               const double* deps, double* sig, const double* f,
                                               double* his, double dt) {
  // C = F^T F from the columns of F.
  const double* f1 = f;
  const double* f2 = f + 3;
  const double* f3 = f + 6;
  const double c[6] = {f1[0] * f1[0] + f1[1] * f1[1] + f1[2] * f1[2],
                       f2[0] * f2[0] + f2[1] * f2[1] + f2[2] * f2[2],
                       f3[0] * f3[0] + f3[1] * f3[1] + f3[2] * f3[2],
                       f1[0] * f2[0] + f1[1] * f2[1] + f1[2] * f2[2],
                       f2[0] * f3[0] + f2[1] * f3[1] + f2[2] * f3[2],
                       f1[0] * f3[0] + f1[1] * f3[1] + f1[2] * f3[2]};
  // The principal values of C - I, whose values are small, shifted back:
  // small strains keep their precision.
  const double d[6] = {c[0] - 1.0, c[1] - 1.0, c[2] - 1.0, c[3], c[4], c[5]};
  double l2[3], v[9];
  tensor_kernels::symmetric_eigenvalues(d, l2);
  tensor_kernels::symmetric_eigenvectors(d, l2, v);
  for (int i = 0; i < 3; ++i) l2[i] += 1.0;
  const double u = std::pow(l2[0] * l2[1] * l2[2], -1.0 / 3.0);
  const double a1 = u * l2[0], a2 = u * l2[1], a3 = u * l2[2];
  const double h1 = 2.0 * q.c1 * (a1 - a3) - 2.0 * q.c2 * (1.0 / a1 - 1.0 / a3);
  const double h2 = 2.0 * q.c1 * (a2 - a3) - 2.0 * q.c2 * (1.0 / a2 - 1.0 / a3);
  const double volumetric = q.bulk * (eps[0] + eps[1] + eps[2]);
  const double principal[3] = {(2.0 * h1 - h2) / 3.0 + volumetric,
                               (2.0 * h2 - h1) / 3.0 + volumetric,
                               -(h1 + h2) / 3.0 + volumetric};
  for (int k = 0; k < 6; ++k) sig[k] = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double* n = v + 3 * i;
    const double x = principal[i];
    sig[0] += x * n[0] * n[0];
    sig[1] += x * n[1] * n[1];
    sig[2] += x * n[2] * n[2];
    sig[3] += x * n[0] * n[1];
    sig[4] += x * n[1] * n[2];
    sig[5] += x * n[0] * n[2];
  }

  double relax = 1.0;
  if (dt <= 1e-20) return relax;
  // Deviatoric increment with tensor shears.
  const double mean = (deps[0] + deps[1] + deps[2]) / 3.0;
  const double de[6] = {deps[0] - mean, deps[1] - mean, deps[2] - mean,
                        0.5 * deps[3],  0.5 * deps[4],  0.5 * deps[5]};
  double viscous[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int32_t i = 0; i < mooney_rivlin_maxwell_elements; ++i) {
    const double g = q.g[i], beta = q.beta[i];
    if (g == 0.0) break;
    const double xi = beta == 0.0 ? 0.0 : std::exp(-dt / beta);
    double* h = his + 6 * i;
    for (int k = 0; k < 6; ++k) {
      h[k] = xi * h[k] + (1.0 - xi) * de[k] / dt;
      viscous[k] += 2.0 * g * h[k];
    }
    relax = xi < relax ? xi : relax;
  }
  for (int k = 0; k < 6; ++k) sig[k] += viscous[k];
  his[his_work] += viscous[0] * de[0] + viscous[1] * de[1] + viscous[2] * de[2] +
                   2.0 * (viscous[3] * de[3] + viscous[4] * de[4] + viscous[5] * de[5]);
  return relax;
}

}  // namespace mooney
