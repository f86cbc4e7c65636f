// The rows of the device material units (material_device_units.h).
#include "materials/device/material_device_units.h"

#include "materials/device/concrete_unit.h"
#include "materials/device/elastic_unit.h"
#include "materials/device/johnson_cook_unit.h"
#include "materials/device/lee_tarver_unit.h"
#include "materials/device/mooney_rivlin_unit.h"

void install_material_device_units() {
  install_elastic_unit();
  install_johnson_cook_unit();
  install_lee_tarver_unit();
  install_concrete_unit();
  install_mooney_rivlin_unit();
}
