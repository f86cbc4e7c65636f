// The rows of the device material units (material_device_units.h).
#include "materials/device/material_device_units.h"

#include <cmath>

#include "materials/device/bergstrom_boyce_unit.h"
#include "materials/device/cable_unit.h"
#include "materials/device/ceramic_unit.h"
#include "materials/device/concrete_unit.h"
#include "materials/device/creep_unit.h"
#include "materials/device/elastic_unit.h"
#include "materials/device/fabric_unit.h"
#include "materials/device/foam_unit.h"
#include "materials/device/forming_r_unit.h"
#include "materials/device/glass_unit.h"
#include "materials/device/granular_cap_unit.h"
#include "materials/device/granular_unit.h"
#include "materials/device/hjc_concrete_unit.h"
#include "materials/device/hoek_brown_unit.h"
#include "materials/device/hss_unit.h"
#include "materials/device/hybrix_unit.h"
#include "materials/device/jc_field_unit.h"
#include "materials/device/jh_ceramic_unit.h"
#include "materials/device/johnson_cook_unit.h"
#include "materials/device/lee_tarver_unit.h"
#include "materials/device/metal_unit.h"
#include "materials/device/mooney_rivlin_unit.h"
#include "materials/device/trip_unit.h"
#include "materials/device/viscous_foam_unit.h"
#include "materials/device/tissue_unit.h"
#include "materials/device/visco_plastic_unit.h"
#include "materials/device/zerilli_armstrong_unit.h"
#include "numerics/curves/curve_table.h"
#include "state/family_codes.h"
#include "state/material_type_codes.h"

void install_material_device_units() {
  install_elastic_unit();
  install_johnson_cook_unit();
  install_zerilli_armstrong_unit();
  install_creep_unit();
  install_lee_tarver_unit();
  install_concrete_unit();
  install_mooney_rivlin_unit();
  install_visco_plastic_unit();
  install_trip_unit();
  install_metal_unit();
  // Granular and ceramic units.
  install_granular_unit();
  install_jh_ceramic_unit();
  install_ceramic_unit();
  // Holmquist-Johnson-Cook concrete unit.
  install_hjc_concrete_unit();
  // Units C.
  install_concrete_2018_unit();
  install_foam_unit();
  install_hss_unit();
  install_hoek_brown_unit();
  // Field Johnson-Cook unit.
  install_jc_field_unit();
  // Glued laminate unit.
  install_hybrix_unit();
  // Rubber unit.
  install_bergstrom_boyce_unit();
  // Granular cap unit.
  install_granular_cap_unit();
  // Fabric unit.
  install_fabric_unit();
  // Stretch-tensor units: cable, viscous foam.
  install_cable_unit();
  install_viscous_foam_unit();
  // Tissue, sheet forming and glass units.
  install_tissue_unit();
  install_forming_r_unit();
  install_glass_unit();
}

namespace {

// Whether a unit can follow curve record `record` (0: none): a tabulated
// curve that no field drives. The device holds the curve tables only; a
// function or a field is evaluated by the host's look-up alone.
bool curve_on_device(double record_slot) {
  const int32_t record = static_cast<int32_t>(std::lround(record_slot));
  if (record == 0) return true;
  if (record < 1 || record > n_curves) return false;
  return lc_int(record, lc_kind) == kind_tabulated && lc_int(record, lc_field_number) == 0;
}

// Whether the TRIP unit follows every curve of a material: the properties'
// and, with a kinetics exponent, the kinetics curve.
bool trip_curves_on_device(const double* prm) {
  for (const int32_t k : trip::property_curve_slots)
    if (!curve_on_device(prm[k - 1])) return false;
  return prm[trip::k - 1] == 0.0 || curve_on_device(prm[trip::kinetics - 1]);
}

// Whether the HSS unit follows every curve of a material: those over the
// temperature, the viscous one and the heat expansion curve.
bool hss_curves_on_device(const double* prm) {
  for (const int32_t k : {hss::e_curve, hss::nu_curve, hss::a_curve, hss::b_curve, hss::n_curve,
                          hss::viscous_curve, slot_heat_capacity_curve, slot_heat_expansion_curve})
    if (!curve_on_device(prm[k - 1])) return false;
  return true;
}

// Whether every curve of a granular material (type 7) is on the device.
bool granular_curves_on_device(const double* prm) {
  for (const int32_t k : {granular::loading, granular::strength, granular::extra, granular::tension})
    if (!curve_on_device(prm[k - 1])) return false;
  return true;
}

// Whether both curves of a granular cap material (type 27) are on the
// device.
bool granular_cap_curves_on_device(const double* prm) {
  return curve_on_device(prm[granular_cap::cap_curve - 1]) && curve_on_device(prm[granular_cap::cohesion - 1]);
}

// Whether every curve of a sheet-forming material (type 33) is on the
// device: the hardening curve and those of xi and the Lankford
// coefficients.
bool forming_r_curves_on_device(const double* prm) {
  if (!curve_on_device(prm[forming_r::curve - 1])) return false;
  for (int32_t k = 0; k < 4; ++k)
    if (!curve_on_device(prm[forming_r::xi_curve - 1 + k])) return false;
  return true;
}

}  // namespace

bool device_unit_takes_material(int32_t type, const double* prm) {
  const MaterialUnitRow* row = material_unit_row(type);
  if (row == nullptr) return true;
  if (type == material_type_trip && !trip_curves_on_device(prm)) return false;
  if (type == material_type_granular && !granular_curves_on_device(prm)) return false;
  if (type == material_type_hjc_concrete && !curve_on_device(prm[hjc::curve - 1])) return false;
  if (type == material_type_forming_r && !forming_r_curves_on_device(prm)) return false;
  if (type == material_type_granular_cap && !granular_cap_curves_on_device(prm)) return false;
  if (type == material_type_viscous_foam && (!curve_on_device(prm[viscous_foam::crush_curve - 1]) ||
                                             !curve_on_device(prm[viscous_foam::viscous_curve - 1])))
    return false;
  if (!row->damage_instances) return true;
  if (std::lround(prm[slot_damage_type - 1]) == damage_type_kes_general) return false;
  for (int32_t k = 0; k < 9; ++k)
    if (prm[slot_damage_fields - 1 + k] != 0.0) return false;
  if (type == material_type_creep && creep::has_curves(prm)) return false;
  if (type == material_type_visco_plastic && !curve_on_device(prm[visco::viscosity_curve - 1]))
    return false;
  if (type == material_type_foam && !curve_on_device(prm[foam::crush_curve - 1])) return false;
  if (type == material_type_hss && !hss_curves_on_device(prm)) return false;
  if (type == material_type_metal && (!curve_on_device(prm[metal::curve - 1]) ||
                                      !curve_on_device(prm[slot_heat_expansion_curve - 1])))
    return false;
  return true;
}

bool device_unit_takes_material_in_family(int32_t type, const double* prm, int32_t family) {
  // The glass's node splitting works on the host's point data every step.
  if (type == material_type_glass) return false;
  if (type == material_type_foam && prm[foam::damping - 1] != 0.0) return family == family_hexc;
  return true;
}
