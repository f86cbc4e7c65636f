// The point update of material type 22 (*MAT_FOAM), written once for the
// host model (mat_foam) and its device unit: an elastic trial stress whose
// principal values are capped in magnitude by the crush stress of the
// largest compaction reached, a tensile cut-off, a viscous damping stress
// scaled by element size and wave speed, and the damage step, which at full
// damage (erosion flags 0 and 1) removes the largest principal stress.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "materials/damage_point.h"
#include "materials/material_common.h"
#include "materials/principal_directions.h"
#include "materials/yield_point.h"
#include "maths/tensor_kernels.h"
#include "platform/host_device.h"
#include "state/material_slots.h"

namespace foam {

// Parameter slots (1 to 4: density, E, nu and the damage property; 43 and
// 44 G and K; the damage area).
inline constexpr int32_t crush_curve = 7;     // crush stress curve (record index after the report)
inline constexpr int32_t tension_cutoff = 8;  // largest principal stress
inline constexpr int32_t damping = 9;         // factor of the viscous damping stress

// History values a point.
inline constexpr int32_t history_length = 10;

// The history words of a point.
struct History {
  double* damping_stress;      // 6 words: damping stress of the last step
  double& largest_compaction;  // largest compaction 1 - J
  double& crush_strain;        // crush strain
  double& damage;              // damage
  double& initial_damage;      // initial damage
  KESTOVA_HOST_DEVICE explicit History(double* his)
      : damping_stress(his),
        largest_compaction(his[6]),
        crush_strain(his[7]),
        damage(his[8]),
        initial_damage(his[9]) {}
};

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double g = 0.0, bulk = 0.0, density = 0.0, cutoff = 0.0, damping = 0.0;
  int32_t curve = 0;  // crush stress curve record (counted from 1)
  damage_point::Constants damage;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.g = prm[slot_shear_modulus - 1];
  q.bulk = prm[slot_bulk_modulus - 1];
  q.density = prm[slot_density - 1];
  q.cutoff = prm[tension_cutoff - 1];
  q.damping = prm[damping - 1];
  q.curve = rounded(prm[crush_curve - 1]);
  q.damage = damage_point::constants(prm);
  return q;
}

// One point: sig replaced from the total strain eps and the increment deps
// (engineering shears); esize the element size of the damping stress, dt
// the step. crush(x) is the crush stress at compaction x; damage(d, r, s,
// equivalent, p, eps, plastic strain, increment, rate, temperature,
// volumetric strain) the damage step, called for a damage type while D < 1
// or the erosion flag is 2 or more. Returns whether the point is fully
// damaged under erosion flag 1 (a failed point to count).
template <typename Crush, typename Damage>
KESTOVA_HOST_DEVICE inline bool point_update(const PointConstants& q, const double* eps, const double* deps,
                                             double* sig, double esize, double* his, double dt,
                                             Crush crush_at, Damage damage_step) {
  const double g = q.g, bulk = q.bulk;
  History h(his);
  // 1. Elastic trial stress from the old stress without its damping part.
  const double dv = deps[0] + deps[1] + deps[2];
  double trial[6];
  for (int k = 0; k < 3; ++k)
    trial[k] = sig[k] - h.damping_stress[k] + bulk * dv + 2.0 * g * (deps[k] - dv / 3.0);
  for (int k = 3; k < 6; ++k) trial[k] = sig[k] - h.damping_stress[k] + g * deps[k];
  // 2-3. Compaction and crush stress.
  const double j = std::exp(eps[0] + eps[1] + eps[2]);
  const double compaction = 1.0 - j;
  const double largest_compaction = std::max(compaction, h.largest_compaction);
  const double crush = crush_at(largest_compaction);
  // 4-5. Principal caps.
  double s[3], v[9];
  tensor_kernels::symmetric_eigenvalues(trial, s);
  tensor_kernels::symmetric_eigenvectors(trial, s, v);
  double crush_increment = 0.0;
  for (double& x : s) {
    if (std::fabs(x) > crush) {
      crush_increment += (std::fabs(x) - crush) / (2.0 * g);
      x = std::copysign(crush, x);
    }
    x = std::min(x, q.cutoff);
  }
  h.crush_strain += crush_increment;
  double stress[6];
  from_principal(s, v, stress);
  // 6. Damping stress. The set-up cycle runs with the step still at 1e-20: a
  // round-off strain there is no rate and gives no damping.
  const double rho = q.density / j;
  const double eta = q.damping * rho * std::sqrt((4.0 * g / 3.0 + bulk) / rho) * esize;
  double damping[6];
  for (int k = 0; k < 6; ++k) damping[k] = dt > 1e-20 ? eta * deps[k] / dt : 0.0;
  // 7-8. Damage.
  const int32_t failure = q.damage.erosion_flag;
  double& damage = h.damage;
  if (q.damage.type != 0 && !(damage >= 1.0 && failure < 2)) {
    const double p = -(stress[0] + stress[1] + stress[2]) / 3.0;
    double deviator[6] = {stress[0] + p, stress[1] + p, stress[2] + p, stress[3], stress[4], stress[5]};
    double equivalent = yield_point::von_mises(deviator);
    double rate = 0.0;
    damage_step(damage, h.initial_damage, deviator, equivalent, p, eps, h.crush_strain, crush_increment,
                rate, 0.0, largest_compaction - compaction);
    for (int k = 0; k < 3; ++k) stress[k] = deviator[k] - p;
    for (int k = 3; k < 6; ++k) stress[k] = deviator[k];
  }
  bool failed = false;
  if (damage >= 1.0 && failure < 2) {
    const double top = std::max(s[0], std::max(s[1], s[2]));
    for (double& x : s)
      if (x == top) x = 0.0;
    from_principal(s, v, stress);
    failed = failure == 1;
  }
  // 9. Damping stress kept and added.
  for (int k = 0; k < 6; ++k) {
    h.damping_stress[k] = damping[k];
    sig[k] = stress[k] + damping[k];
  }
  h.largest_compaction = largest_compaction;
  return failed;
}

}  // namespace foam
