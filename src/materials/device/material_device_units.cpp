// The rows of the device material units (material_device_units.h).
#include "materials/device/material_device_units.h"

#include <cmath>

#include "materials/device/creep_unit.h"
#include "materials/device/elastic_unit.h"
#include "materials/device/johnson_cook_unit.h"
#include "materials/device/visco_plastic_unit.h"
#include "materials/device/zerilli_armstrong_unit.h"
#include "numerics/curves/curve_table.h"
#include "state/material_type_codes.h"

void install_material_device_units() {
  install_elastic_unit();
  install_johnson_cook_unit();
  install_zerilli_armstrong_unit();
  install_creep_unit();
  install_visco_plastic_unit();
}

namespace {

// Whether the visco-plastic unit follows a material's viscosity: none, or a
// tabulated curve that no field drives. The device holds the curve tables
// only; a function or a field is evaluated by the host's look-up alone.
bool visco_plastic_viscosity_on_device(const double* prm) {
  const int32_t record = static_cast<int32_t>(std::lround(prm[visco::viscosity_curve - 1]));
  if (record == 0) return true;
  if (record < 1 || record > n_curves) return false;
  return lc_int(record, lc_kind) == kind_tabulated && lc_int(record, lc_field_number) == 0;
}

}  // namespace

bool device_unit_takes_material(int32_t type, const double* prm) {
  const MaterialUnitRow* row = material_unit_row(type);
  if (row == nullptr || !row->damage_instances) return true;
  if (std::lround(prm[slot_damage_type - 1]) == damage_type_kes_general) return false;
  for (int32_t k = 0; k < 9; ++k)
    if (prm[slot_damage_fields - 1 + k] != 0.0) return false;
  if (type == material_type_creep && creep::has_curves(prm)) return false;
  if (type == material_type_visco_plastic && !visco_plastic_viscosity_on_device(prm)) return false;
  return true;
}
