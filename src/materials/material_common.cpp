/*
 * Evaluates parts of a material's parameter block: a value that may come from a curve, the thermal
 * volumetric strain and the attached damage model; it also raises the shared erosion flag.
 */
#include "materials/material_common.h"

#include <atomic>

#include "materials/damage_models.h"
#include "materials/material_state.h"
#include "numerics/curves/curve_table.h"

double parameter_or_curve(const double* prm, int32_t k, int32_t curve_slot, double x) {
  // A curve_slot of 0 means the parameter has no curve slot; testing it first keeps slot() from
  // reading before the block.
  const int32_t curve = curve_slot != 0 ? rounded(slot(prm, curve_slot)) : 0;
  if (curve == 0) return slot(prm, k);
  return load_curve_value(curve, x);
}

double thermal_volumetric_strain(const double* prm, double t) {
  const double t_ref = slot(prm, slot_reference_temperature);
  const int32_t expansion_curve = rounded(slot(prm, slot_heat_expansion_curve));
  if (expansion_curve == 0)
    return thermal_volumetric_strain_constant(t, t_ref, slot(prm, slot_heat_expansion));
  // The factor 3 belongs only here, since the constant slot already holds three times the
  // coefficient. Curve values 0 at t_ref and 0.002 at t give -0.006.
  return 3.0 * (load_curve_value(expansion_curve, t_ref) - load_curve_value(expansion_curve, t));
}

void material_damage(const double* prm, double& damage, double& state, const double s[6],
                     double& equivalent, double pressure, const double strain[6],
                     double plastic_strain, double plastic_increment, double& rate,
                     double temperature, double volumetric_strain, const double* directions) {
  const int32_t type = rounded(slot(prm, slot_damage_type));
  const int32_t code = rounded(slot(prm, slot_erosion_flag));
  DAMAGE(&type, &code, prm + slot_damage_fields - 1, prm + slot_damage_parameters - 1, &damage,
         &state, s, &equivalent, &pressure, strain, &plastic_strain, &plastic_increment, &rate,
         &temperature, &volumetric_strain, directions);
}

void raise_erosion_in_step() {
  // Several threads may store the same 1 at once. Relaxed order publishes the flag alone, no other
  // data.
  std::atomic_ref<int32_t>(element_eroded_in_step).store(1, std::memory_order_relaxed);
}
