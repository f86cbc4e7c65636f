// The point update of material type 42 (*MAT_HOEK_BROWN), written once for
// the host model (mat_hoek_brown) and its device unit: jointed rock with
// the generalised Hoek-Brown strength in principal stresses and a
// pressure-dependent dilatancy, returned by bisection on the trial axes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "maths/tensor_kernels.h"
#include "platform/host_device.h"
#include "state/material_slots.h"

namespace hoek_brown {

// Parameter slots (1 to 3: density, E and nu).
inline constexpr int32_t sig_ci = 7;    // uniaxial compressive strength of the intact rock
inline constexpr int32_t m_i = 8;       // Hoek-Brown constant of the intact rock
inline constexpr int32_t gsi = 9;       // geological strength index
inline constexpr int32_t d = 10;        // disturbance factor
inline constexpr int32_t psi_max = 11;  // largest dilation angle (degrees)
inline constexpr int32_t sig_psi = 12;  // confining stress at which the dilation reaches 0
// Derived by the set-up: the rock-mass constants and the tensile strength.
inline constexpr int32_t m_b = 31, s = 32, a = 33, tension = 34;

// The history words of a point.
struct History {
  double& ep;          // equivalent plastic strain
  double& volumetric;  // mean stress / K minus the volumetric strain
  KESTOVA_HOST_DEVICE explicit History(double* his) : ep(his[0]), volumetric(his[1]) {}
};

// History values a point.
inline constexpr int32_t history_length = 2;

// Evaluations after which the return keeps its last factor.
inline constexpr int32_t max_evaluations = 40;

// The degree factor of the dilation angle as the model has always used it.
inline constexpr double degree = 0.017453;

// The constants of a point update, taken from the parameter block after the
// set-up has derived the rock-mass constants.
struct PointConstants {
  double g = 0.0, k = 0.0, sig_ci = 0.0, m_b = 0.0, s = 0.0, a = 0.0;
  double psi_max = 0.0, sig_psi = 0.0, tension = 0.0;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.g = prm[slot_shear_modulus - 1];
  q.k = prm[slot_bulk_modulus - 1];
  q.sig_ci = prm[sig_ci - 1];
  q.m_b = prm[m_b - 1];
  q.s = prm[s - 1];
  q.a = prm[a - 1];
  q.psi_max = prm[psi_max - 1];
  q.sig_psi = prm[sig_psi - 1];
  q.tension = prm[tension - 1];
  return q;
}

// Strength sig_ci max(1e-6, m_b s3 / sig_ci + s)^a at the confinement s3
// (compression positive).
KESTOVA_HOST_DEVICE inline double strength(const PointConstants& q, double s3) {
  const double base = q.m_b * s3 / q.sig_ci + q.s;
  return q.sig_ci * std::pow(std::max(1e-6, base), q.a);
}

KESTOVA_HOST_DEVICE inline double von_mises_principal(double a, double b, double c) {
  const double m = (a + b + c) / 3.0;
  return std::sqrt(1.5 * ((a - m) * (a - m) + (b - m) * (b - m) + (c - m) * (c - m)));
}

// The factor (1 + sin psi) / (1 - sin psi) of the dilation angle at the
// confinement s3.
KESTOVA_HOST_DEVICE inline double dilation_factor(const PointConstants& q, double s3) {
  double psi;
  if (q.sig_psi < s3) {
    psi = 0.0;
  } else if (s3 > 0.0) {
    psi = q.psi_max * (q.sig_psi - s3) / q.sig_psi;
  } else {
    psi = std::min(90.0, q.psi_max - (90.0 - q.psi_max) * s3 / q.tension);
  }
  const double sn = std::sin(psi * degree);
  return (1.0 + sn) / (1.0 - sn);
}

// One point: sig updated from the total strain eps and the increment deps
// (engineering shears); his the point's history.
KESTOVA_HOST_DEVICE inline void point_update(const PointConstants& q, const double* eps, const double* deps,
                                             double* sig, double* his) {
  const double g = q.g, k = q.k;
  History h(his);
  const double dv = deps[0] + deps[1] + deps[2];
  for (int i = 0; i < 3; ++i) sig[i] += k * dv + 2.0 * g * (deps[i] - dv / 3.0);
  for (int i = 3; i < 6; ++i) sig[i] += g * deps[i];

  double lambda[3], v[9];
  tensor_kernels::symmetric_eigenvalues(sig, lambda);  // largest, smallest, middle
  // Compression positive: s1 the largest compression.
  const double s1 = -lambda[1], s2 = -lambda[2], s3 = -lambda[0];
  const double d = s1 - s3;
  const double f3 = strength(q, s3);
  if (d > f3) {
    tensor_kernels::symmetric_eigenvectors(sig, lambda, v);  // columns: largest, smallest, middle
    const double kpsi = dilation_factor(q, s3);
    double lo = f3 / d, hi = 1.0, m = lo;
    double n1 = s1, n2 = s2, n3 = s3;
    for (int32_t pass = 1; pass <= max_evaluations; ++pass) {
      const double pp = d * (1.0 - m) / (2.0 * g), o = -kpsi * d * (1.0 - m) / (2.0 * g);
      const double r = (pp + o) / 3.0, shift = k * r;
      n1 = s1 - shift - (pp - r) * 2.0 * g;
      n3 = s3 - shift - (o - r) * 2.0 * g;
      n2 = std::clamp(s2 - shift + r * 2.0 * g, n3, n1);
      const double f = strength(q, n3);
      const double residual = (n1 - n3 - f) / f;
      if (residual > 0.0) hi = std::min(hi, m);
      else lo = std::max(lo, m);
      m = 0.5 * (lo + hi);
      if (std::fabs(residual) <= 0.001) break;
    }
    // Rebuild from the principal values (tension positive) on the trial axes.
    const double value[3] = {-n3, -n1, -n2};
    double out[6] = {};
    for (int c = 0; c < 3; ++c) {
      const double* col = v + 3 * c;
      out[0] += value[c] * col[0] * col[0];
      out[1] += value[c] * col[1] * col[1];
      out[2] += value[c] * col[2] * col[2];
      out[3] += value[c] * col[0] * col[1];
      out[4] += value[c] * col[1] * col[2];
      out[5] += value[c] * col[0] * col[2];
    }
    for (int i = 0; i < 6; ++i) sig[i] = out[i];
    h.ep += (von_mises_principal(s1, s2, s3) - von_mises_principal(n1, n2, n3)) / (3.0 * g);
  }
  h.volumetric = (sig[0] + sig[1] + sig[2]) / (3.0 * k) - (eps[0] + eps[1] + eps[2]);
}

}  // namespace hoek_brown
