// The point update of material type 26 (*MAT_MULTILAYER_ORTHOTROPIC),
// written once for the host model (mat_multilayer_orthotropic) and the
// device unit: orthotropic elasticity in the point's material axes from the
// total strain, a damage value from the normal strains along up to seven ply
// directions in the 1-2 plane, and an optional viscous stress on the strain
// rate in global axes.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_axes.h"
#include "materials/material_common.h"
#include "platform/host_device.h"

namespace multilayer {

// Parameter slots.
inline constexpr int32_t e1 = 2, e2 = 3, e3 = 7;        // Young's moduli
inline constexpr int32_t g12 = 4, g13 = 8, g23 = 9;     // shear moduli (G23 reported only)
inline constexpr int32_t pr12 = 5, pr13 = 10, pr23 = 11;  // Poisson's ratios
inline constexpr int32_t eps_t = 12;  // tensile failure strain of a ply (made positive)
inline constexpr int32_t eps_c = 13;  // compressive failure strain (made negative)
inline constexpr int32_t erode = 14;  // 0, 1 or 2
inline constexpr int32_t ndir = 15;   // number of ply directions
inline constexpr int32_t dir1 = 16;   // the ply angles, slots 16 to 22 (radians after the report)
inline constexpr int32_t c = 23;      // viscous coefficient
// Derived at set-up: the stiffness C11, C22, C33, C12, C23, C13 (slots 31
// to 36) and the shear stiffness 2 G12, 2 G23, 2 G13.
inline constexpr int32_t c11 = 31, c22 = 32, c33 = 33, c12 = 34, c23 = 35, c13 = 36;
inline constexpr int32_t shear12 = 37, shear23 = 38, shear13 = 39;

// History words of a point: the damage, the material axes (9 words) and
// the strain energy density in material axes.
inline constexpr int32_t history_length = 11;
inline constexpr int32_t his_damage = 0;
inline constexpr int32_t his_axes = 1;
inline constexpr int32_t his_energy = 10;

inline constexpr int32_t max_plies = 7;

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double eps_t = 0.0, eps_c = 0.0;
  int32_t erode = 0, plies = 0;
  double angle[max_plies] = {};
  double c11 = 0.0, c22 = 0.0, c33 = 0.0, c12 = 0.0, c23 = 0.0, c13 = 0.0;
  double shear12 = 0.0, shear23 = 0.0, shear13 = 0.0;
  double viscous = 0.0;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.eps_t = prm[eps_t - 1];
  q.eps_c = prm[eps_c - 1];
  q.erode = rounded(prm[erode - 1]);
  const int32_t plies = rounded(prm[ndir - 1]);
  q.plies = plies < 0 ? 0 : (plies > max_plies ? max_plies : plies);
  for (int32_t k = 0; k < max_plies; ++k) q.angle[k] = prm[dir1 + k - 1];
  q.c11 = prm[c11 - 1];
  q.c22 = prm[c22 - 1];
  q.c33 = prm[c33 - 1];
  q.c12 = prm[c12 - 1];
  q.c23 = prm[c23 - 1];
  q.c13 = prm[c13 - 1];
  q.shear12 = prm[shear12 - 1];
  q.shear23 = prm[shear23 - 1];
  q.shear13 = prm[shear13 - 1];
  q.viscous = prm[c - 1];
  return q;
}

// One point: the stress sig replaced from the total strain eps; deps the
// step's strain increment (engineering shears), dt the step. The viscous
// stress acts only when `viscous_step` holds (the host asks for a previous
// step-size calculation, the device for a step above 1e-20: the same steps
// of a run). Returns true when the point counts as failed in this step (a
// fully damaged point under erode 1, in every step).
KESTOVA_HOST_DEVICE inline bool point_update(const PointConstants& q, const double* eps, const double* deps,
                                             double* sig, double* his, double dt, bool viscous_step) {
  double damage = his[his_damage];
  // An increment beyond 1 in any component: no stress, full damage.
  for (int k = 0; k < 6; ++k)
    if (std::fabs(deps[k]) > 1.0) {
      for (int i = 0; i < 6; ++i) sig[i] = 0.0;
      his[his_damage] = 1.0;
      return q.erode == 1;
    }
  const double* axes = his + his_axes;
  const double halved[6] = {eps[0], eps[1], eps[2], 0.5 * eps[3], 0.5 * eps[4], 0.5 * eps[5]};
  double e[6];
  to_material_axes(halved, axes, e);
  double s[6] = {};
  if (damage != 1.0 || q.erode == 2) {
    s[0] = q.c11 * e[0] + q.c12 * e[1] + q.c13 * e[2];
    s[1] = q.c12 * e[0] + q.c22 * e[1] + q.c23 * e[2];
    s[2] = q.c13 * e[0] + q.c23 * e[1] + q.c33 * e[2];
    s[3] = q.shear12 * e[3];
    s[4] = q.shear23 * e[4];
    s[5] = q.shear13 * e[5];
    for (int32_t k = 0; k < q.plies; ++k) {
      const double t = q.angle[k];
      const double ply = 0.5 * (e[0] + e[1]) + 0.5 * (e[0] - e[1]) * std::cos(2.0 * t) +
                         e[3] * std::sin(2.0 * t);
      const double r = ply > 0.0 ? ply / q.eps_t : ply / q.eps_c;
      const double grown = damage < r ? r : damage;
      damage = 1.0 < grown ? 1.0 : grown;
    }
  }
  // Erode values other than 0, 1 and 2 behave as 0.
  bool failed = false;
  if (q.erode != 2 && damage == 1.0) {
    const double c_min12 = q.c22 < q.c11 ? q.c22 : q.c11;
    const double c_min = q.c33 < c_min12 ? q.c33 : c_min12;
    const double pressure = c_min * (e[0] + e[1] + e[2]) / 3.0;
    s[0] = s[1] = s[2] = pressure;
    s[3] = s[4] = s[5] = 0.0;
    failed = q.erode == 1;
  }
  his[his_energy] =
      0.5 * (s[0] * e[0] + s[1] * e[1] + s[2] * e[2]) + s[3] * e[3] + s[4] * e[4] + s[5] * e[5];
  to_global_axes(s, axes, sig);
  if (q.viscous != 0.0 && viscous_step)
    for (int k = 0; k < 6; ++k) sig[k] += q.viscous * deps[k] / dt;
  his[his_damage] = damage;
  return failed;
}

}  // namespace multilayer
