#include "materials/material_common.h"

#include <atomic>

#include "materials/damage_models.h"
#include "materials/material_state.h"
#include "numerics/curves/curve_table.h"

void deviatoric_trial(const double* sig, const double* deps, double g, double s[6]) {
  const double mean = (sig[0] + sig[1] + sig[2]) / 3.0;
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  for (int i = 0; i < 3; ++i) s[i] = sig[i] - mean + 2.0 * g * (deps[i] - dv);
  for (int i = 3; i < 6; ++i) s[i] = sig[i] + g * deps[i];
}

double parameter_or_curve(const double* prm, int32_t k, int32_t curve_slot, double x) {
  const int32_t curve = curve_slot != 0 ? rounded(slot(prm, curve_slot)) : 0;
  if (curve == 0) return slot(prm, k);
  return load_curve_value(curve, x);
}

double thermal_volumetric_strain(const double* prm, double t) {
  const double t_ref = slot(prm, slot_reference_temperature);
  const int32_t expansion_curve = rounded(slot(prm, slot_heat_expansion_curve));
  if (expansion_curve == 0) return -(t - t_ref) * slot(prm, slot_heat_expansion);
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
  std::atomic_ref<int32_t>(element_eroded_in_step).store(1, std::memory_order_relaxed);
}
