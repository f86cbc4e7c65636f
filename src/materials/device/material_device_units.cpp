// The rows of the device material units (material_device_units.h).
#include "materials/device/material_device_units.h"

#include <cmath>

#include "materials/device/creep_unit.h"
#include "materials/device/elastic_unit.h"
#include "materials/device/johnson_cook_unit.h"
#include "materials/device/zerilli_armstrong_unit.h"
#include "state/material_type_codes.h"

void install_material_device_units() {
  install_elastic_unit();
  install_johnson_cook_unit();
  install_zerilli_armstrong_unit();
  install_creep_unit();
}

bool device_unit_takes_material(int32_t type, const double* prm) {
  const MaterialUnitRow* row = material_unit_row(type);
  if (row == nullptr || !row->damage_instances) return true;
  if (std::lround(prm[slot_damage_type - 1]) == damage_type_kes_general) return false;
  for (int32_t k = 0; k < 9; ++k)
    if (prm[slot_damage_fields - 1 + k] != 0.0) return false;
  if (type == material_type_creep && creep::has_curves(prm)) return false;
  return true;
}
