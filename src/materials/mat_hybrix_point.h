// The point update of material type 43 (*MAT_HYBRIX), written once for the
// host model (mat_hybrix) and the device unit: a glued stack of thin sheets
// from the total strain in the point's material axes (kept in its history,
// the third the stacking direction).
#pragma once

#include <cmath>
#include <cstdint>

#include "maths/tensor_kernels.h"
#include "maths/vector_routines.h"
#include "platform/host_device.h"
#include "state/material_slots.h"

namespace hybrix {

// Parameter slots (2, 3: Young's modulus and Poisson's ratio of the sheets,
// whose shear and bulk moduli are in the common slots).
inline constexpr int32_t glue_stiffness = 7;  // Kg
inline constexpr int32_t eps_gap = 8;         // gap strain of the glue layer
inline constexpr int32_t beta = 9;            // exponent of the glue law
inline constexpr int32_t p_buckling = 10;     // stiffening of the shear with stretch
inline constexpr int32_t t_0 = 11;            // principal strain at which tensile damage starts
inline constexpr int32_t t_max = 12;          // principal strain at which it ends
inline constexpr int32_t s_0 = 13;            // largest compaction damage of the glue
inline constexpr int32_t s_max = 14;          // compression at which s_0 is reached
inline constexpr int32_t gap = 15;            // derived: -ln(1 - eps_gap)

// History words of a point: the material axes (9 words, axis after axis),
// the energy released by the damage, the tensile damage D and the glue
// compaction damage w.
inline constexpr int32_t history_length = 17;
inline constexpr int32_t his_axes = 0;
inline constexpr int32_t his_released = 9;
inline constexpr int32_t his_damage = 11;
inline constexpr int32_t his_compaction = 12;

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double g = 0.0, bulk = 0.0, kg = 0.0, beta = 0.0, gap = 0.0, p_buckling = 0.0;
  double t0 = 0.0, tmax = 0.0, s0 = 0.0, smax = 0.0;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.g = prm[slot_shear_modulus - 1];
  q.bulk = prm[slot_bulk_modulus - 1];
  q.kg = prm[glue_stiffness - 1];
  q.beta = prm[beta - 1];
  q.gap = prm[gap - 1];
  q.p_buckling = prm[p_buckling - 1];
  q.t0 = prm[t_0 - 1];
  q.tmax = prm[t_max - 1];
  q.s0 = prm[s_0 - 1];
  q.smax = prm[s_max - 1];
  return q;
}

// One point: the stress sig replaced from the total strain eps; vol the
// point's volume (for the released energy).
KESTOVA_HOST_DEVICE inline void point_update(const PointConstants& q, const double* eps, double* sig, double* his,
                                             double vol) {
  const double* axes = his + his_axes;
  double e[6];
  vector_detail::rotated_components(eps, axes, 1, false, e);
  // Tensile damage from the largest principal strain.
  double values[3];
  tensor_kernels::symmetric_eigenvalues(e, values);
  const double old_damage = his[his_damage];
  double damage = old_damage;
  if (values[0] > q.t0) {
    const double grown = (values[0] - q.t0) / (q.tmax - q.t0);
    const double larger = damage < grown ? grown : damage;
    damage = 1.0 < larger ? 1.0 : larger;
  }
  // Glue compaction damage.
  const double h = -e[2];
  double w = his[his_compaction];
  if (h > 0.0) {
    const double reached = q.s0 * h / q.smax;
    const double larger = w < reached ? reached : w;
    w = larger < q.s0 ? larger : q.s0;
  }
  // Sheet stress; at full damage 1 % of the stiffness stays.
  const double stretch = std::sqrt((std::exp(2.0 * values[0]) + std::exp(2.0 * values[1]) +
                                    std::exp(2.0 * values[2])) / 3.0) - 1.0;
  const double left = 1.0 - damage * damage;
  const double keep = 0.01 < left ? left : 0.01;
  const double shear = 2.0 * q.g * (1.0 + q.p_buckling * (stretch < 0.0 ? 0.0 : stretch)) * keep;
  const double volumetric = e[0] + e[1] + e[2], mean = volumetric / 3.0;
  double s[6];
  for (int k = 0; k < 3; ++k) s[k] = shear * (e[k] - mean) + q.bulk * volumetric * keep;
  for (int k = 3; k < 6; ++k) s[k] = shear * e[k];
  // Glue under through-thickness compression; the branches meet at the gap.
  if (h > 0.0) {
    if (h < q.gap)
      s[2] -= q.kg * (1.0 - w) * std::pow(h, 1.0 + q.beta) / ((1.0 + q.beta) * std::pow(q.gap, q.beta));
    else
      s[2] -= q.kg * (1.0 - w) * (q.gap / (1.0 + q.beta) - q.gap + h);
  }
  // Energy released by the growth of the damage.
  if (damage > old_damage)
    his[his_released] += (s[3] * e[3] + s[4] * e[4] + s[5] * e[5] +
                          0.5 * (s[0] * e[0] + s[1] * e[1] + s[2] * e[2])) *
                         vol * (damage - old_damage);
  vector_detail::rotated_components(s, axes, 0, false, sig);
  his[his_damage] = damage;
  his[his_compaction] = w;
}

}  // namespace hybrix
