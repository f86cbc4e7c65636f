#include "materials/mat_crushable_foam.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/principal_directions.h"
#include "numerics/curves/curve_table.h"
#include "maths/vector_routines.h"
#include "state/run_control.h"

void mat_foam(const double* eps, const double* deps, double* sig, double esize, double* his,
              const double* prm, int32_t& nfail) {
  const double g = slot(prm, slot_shear_modulus), bulk = slot(prm, slot_bulk_modulus);
  const double dt = time_step;
  foam::History h(his);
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
  double crush = 0.0;
  crush = load_curve_value(rounded(slot(prm, foam::crush_curve)), largest_compaction);
  // 4-5. Principal caps.
  double s[3], v[9];
  principal_directions(trial, s, v);
  double crush_increment = 0.0;
  const double cutoff = slot(prm, foam::tension_cutoff);
  for (double& x : s) {
    if (std::fabs(x) > crush) {
      crush_increment += (std::fabs(x) - crush) / (2.0 * g);
      x = std::copysign(crush, x);
    }
    x = std::min(x, cutoff);
  }
  h.crush_strain += crush_increment;
  double stress[6];
  from_principal(s, v, stress);
  // 6. Damping stress. The set-up cycle runs with the step still at 1e-20: a
  // round-off strain there is no rate and gives no damping.
  const double rho = slot(prm, slot_density) / j;
  const double eta =
      slot(prm, foam::damping) * rho * std::sqrt((4.0 * g / 3.0 + bulk) / rho) * esize;
  double damping[6];
  for (int k = 0; k < 6; ++k) damping[k] = dt > 1e-20 ? eta * deps[k] / dt : 0.0;
  // 7-8. Damage of the damage property.
  const int32_t damage_type = rounded(slot(prm, slot_damage_type));
  const int32_t failure = rounded(slot(prm, slot_erosion_flag));
  double& damage = h.damage;
  if (damage_type != 0 && !(damage >= 1.0 && failure < 2)) {
    const double p = -(stress[0] + stress[1] + stress[2]) / 3.0;
    double deviator[6] = {stress[0] + p, stress[1] + p, stress[2] + p,
                          stress[3],     stress[4],     stress[5]};
    double equivalent = vonmises_norm(deviator);
    double rate = 0.0;
    // The foam keeps no material axes: the damage models measure along the
    // global ones.
    material_damage(prm, damage, h.initial_damage, deviator, equivalent, p, eps, h.crush_strain,
                    crush_increment, rate, 0.0, largest_compaction - compaction, global_axes);
    for (int k = 0; k < 3; ++k) stress[k] = deviator[k] - p;
    for (int k = 3; k < 6; ++k) stress[k] = deviator[k];
  }
  if (damage >= 1.0 && failure < 2) {
    const double top = std::max({s[0], s[1], s[2]});
    for (double& x : s)
      if (x == top) x = 0.0;
    from_principal(s, v, stress);
    if (failure == 1) ++nfail;
  }
  // 9. Damping stress kept and added.
  for (int k = 0; k < 6; ++k) {
    h.damping_stress[k] = damping[k];
    sig[k] = stress[k] + damping[k];
  }
  h.largest_compaction = largest_compaction;
}

void init_mat_foam(double* his) {
  foam::History h(his);
  h.initial_damage = h.damage;
}
