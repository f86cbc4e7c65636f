// The point update of material type 9 (*MAT_ORTHOTROPIC), written once for
// the host model (mat_orthotropic) and the device unit: transversely
// isotropic elasticity in the point's material axes (axis 1 the fibre) from
// the total strain, an optional viscous stress on an exponentially filtered
// strain rate, and four sticky failure flags (fibre tension and
// compression, matrix tension and compression) that reduce the stress by
// the residual factor or fail the element.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_axes.h"
#include "materials/material_common.h"
#include "platform/host_device.h"
#include "state/material_slots.h"

inline constexpr int32_t orthotropic_axes_position = 11;

namespace orthotropic {

// Parameter slots (1 density; 81 the failure type the report derives).
inline constexpr int32_t e1 = 2;         // Young's modulus along axis 1
inline constexpr int32_t e2 = 3;         // Young's modulus along axes 2 and 3
inline constexpr int32_t g12 = 4;        // shear modulus in the planes 12 and 13
inline constexpr int32_t pr12 = 5;       // Poisson's ratio 12 (and 13)
inline constexpr int32_t pr23 = 6;       // Poisson's ratio 23
inline constexpr int32_t c = 7;          // viscous coefficient
inline constexpr int32_t cdec = 8;       // decay time of the viscous rate filter
inline constexpr int32_t xt = 9;         // fibre tensile strength
inline constexpr int32_t xc = 10;        // fibre compressive strength
inline constexpr int32_t yt = 11;        // matrix tensile strength
inline constexpr int32_t yc = 12;        // matrix compressive strength
inline constexpr int32_t beta = 13;      // weight of the shear term in the tension criteria
inline constexpr int32_t s = 14;         // shear strength
inline constexpr int32_t erode = 15;     // failure choice
inline constexpr int32_t residual = 16;  // factor of the stresses after failure
inline constexpr int32_t kc = 17;        // fracture toughness of the brittle damage
inline constexpr int32_t tc = 18;        // time constant of the brittle damage
inline constexpr int32_t ac = 19;        // exponent of the brittle damage
// Derived by the set-up: the stiffness terms C11, C22, C12, C23, 2 G12, 2 G23.
inline constexpr int32_t c11 = 24, c22 = 25, c12 = 26, c23 = 27, g12x2 = 28, g23x2 = 29;

// History words of a point: the filtered strain rate in material axes (6
// words), the four failure flags and the material axes (9 words).
inline constexpr int32_t history_length = 19;
inline constexpr int32_t his_rate = 0;
inline constexpr int32_t his_fibre_tension = 6;
inline constexpr int32_t his_fibre_compression = 7;
inline constexpr int32_t his_matrix_tension = 8;
inline constexpr int32_t his_matrix_compression = 9;
inline constexpr int32_t his_axes = orthotropic_axes_position - 1;

// The constants of a point update, taken from the parameter block; mode is
// the failure type the report derives (0 zero stress, 1 erosion, above 1
// the brittle damage).
struct PointConstants {
  double c11 = 0.0, c22 = 0.0, c12 = 0.0, c23 = 0.0, g12x2 = 0.0, g23x2 = 0.0;
  double viscous = 0.0, cdec = 0.0;
  double xt = 0.0, xc = 0.0, yt = 0.0, yc = 0.0, beta = 0.0, s = 0.0, residual = 0.0;
  int32_t mode = 0;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.c11 = prm[c11 - 1];
  q.c22 = prm[c22 - 1];
  q.c12 = prm[c12 - 1];
  q.c23 = prm[c23 - 1];
  q.g12x2 = prm[g12x2 - 1];
  q.g23x2 = prm[g23x2 - 1];
  q.viscous = prm[c - 1];
  q.cdec = prm[cdec - 1];
  q.xt = prm[xt - 1];
  q.xc = prm[xc - 1];
  q.yt = prm[yt - 1];
  q.yc = prm[yc - 1];
  q.beta = prm[beta - 1];
  q.s = prm[s - 1];
  q.residual = prm[residual - 1];
  q.mode = rounded(prm[slot_erosion_flag - 1]);
  return q;
}

// Engineering shears halved, then into material axes.
KESTOVA_HOST_DEVICE inline void tensor_into_axes(const double* x, const double* axes, double t[6]) {
  const double h[6] = {x[0], x[1], x[2], 0.5 * x[3], 0.5 * x[4], 0.5 * x[5]};
  to_material_axes(h, axes, t);
}

// One point: the stress sig replaced from the total strain eps; deps the
// step's strain increment (engineering shears), dt the step. `relax`
// receives the rate filter factor (0 without a viscous stress). Returns
// true when the point fails its element (fibre tension under mode 1, in
// every step once met).
KESTOVA_HOST_DEVICE inline bool point_update(const PointConstants& q, const double* eps, const double* deps,
                                             double* sig, double* his, double dt, double& relax) {
  const double* axes = his + his_axes;
  double e[6];
  tensor_into_axes(eps, axes, e);
  double s[6] = {q.c11 * e[0] + q.c12 * (e[1] + e[2]),
                 q.c12 * e[0] + q.c22 * e[1] + q.c23 * e[2],
                 q.c12 * e[0] + q.c23 * e[1] + q.c22 * e[2],
                 q.g12x2 * e[3],
                 q.g23x2 * e[4],
                 q.g12x2 * e[5]};
  if (q.viscous != 0.0) {
    double d[6];
    tensor_into_axes(deps, axes, d);
    const double r = q.cdec == 0.0 ? 0.0 : std::exp(-dt / q.cdec);
    double* rate = his + his_rate;
    for (int k = 0; k < 6; ++k) {
      rate[k] = r * rate[k] + (1.0 - r) * rate_over_step(d[k], dt);
      s[k] += q.viscous * rate[k];
    }
    relax = r;
  } else {
    relax = 0.0;
  }

  const double t = std::fabs(s[3]);
  double& fibre_tension = his[his_fibre_tension];
  double& fibre_compression = his[his_fibre_compression];
  double& matrix_tension = his[his_matrix_tension];
  double& matrix_compression = his[his_matrix_compression];
  if (s[0] > 0.0) {
    if (q.beta * t / q.s + (s[0] / q.xt) * (s[0] / q.xt) >= 1.0) fibre_tension = 1.0;
  } else if ((s[0] / q.xc) * (s[0] / q.xc) > 1.0) {
    fibre_compression = 1.0;
  }
  if (s[1] > 0.0) {
    if (q.beta * t / q.s + (s[1] / q.yt) * (s[1] / q.yt) > 1.0) matrix_tension = 1.0;
  } else if (s[1] < 0.0) {
    const double h = q.yc / (2.0 * q.s);
    const double m = s[1] / (2.0 * q.s);
    if (m * m + s[1] * (h * h - 1.0) / q.yc + (t / q.s) * (t / q.s) > 1.0) matrix_compression = 1.0;
  }

  const double f = q.residual;
  bool fails = false;
  if (fibre_tension == 1.0 && q.mode <= 1) {
    for (double& x : s) x *= f;
    fails = q.mode == 1;
  }
  if (fibre_compression == 1.0) {
    s[0] = s[0] < f * s[0] ? f * s[0] : s[0];
    s[3] *= f;
  }
  if (matrix_tension == 1.0 || matrix_compression == 1.0) {
    s[1] = f * s[1] < s[1] ? f * s[1] : s[1];
    s[3] *= f;
  }
  to_global_axes(s, axes, sig);
  return fails;
}

}  // namespace orthotropic
