// The slots (counted from 1) of the common areas of a material's block of
// 100 parameters: read by the host material models and by the device
// material units alike, so each is named once here.
#pragma once

#include <cstdint>

// Slots of the common areas of the parameter block. Slots 1 to 3 hold the
// density, E and nu of the types whose elastic data the report checks;
// slots 4 to 6 the damage, thermal and equation-of-state IDs of the types
// that take them; 40 to 44 the moduli the report derives.
inline constexpr int32_t slot_density = 1;
inline constexpr int32_t slot_youngs_modulus = 2;
inline constexpr int32_t slot_poissons_ratio = 3;
inline constexpr int32_t slot_damage_property = 4;
inline constexpr int32_t slot_thermal_property = 5;
inline constexpr int32_t slot_eos_property = 6;
inline constexpr int32_t slot_constrained_modulus = 40;  // lambda + 2 G from E and nu
inline constexpr int32_t slot_lame_lambda = 41;
inline constexpr int32_t slot_elastic_shear_modulus = 42;  // G from E and nu
inline constexpr int32_t slot_shear_modulus = 43;
inline constexpr int32_t slot_bulk_modulus = 44;
inline constexpr int32_t slot_damage_fields = 60;
inline constexpr int32_t slot_damage_cap = 69;        // largest raise of the regularization
inline constexpr int32_t slot_thermal_type = 70;      // of the thermal property, 0 none
inline constexpr int32_t slot_heat_expansion = 71;    // 3 times the property's coefficient
inline constexpr int32_t slot_heat_capacity = 72;
inline constexpr int32_t slot_heat_conductivity = 73;
inline constexpr int32_t slot_work_conversion = 74;
inline constexpr int32_t slot_reference_temperature = 75;
inline constexpr int32_t slot_heat_expansion_curve = 77;
inline constexpr int32_t slot_heat_capacity_curve = 78;
inline constexpr int32_t slot_heat_conductivity_curve = 79;
inline constexpr int32_t slot_damage_type = 80;
inline constexpr int32_t slot_erosion_flag = 81;       // the damage property's failure code
inline constexpr int32_t slot_damage_parameters = 82;  // 16 parameters, to slot 97
inline constexpr int32_t slot_damage_interface = 98;
inline constexpr int32_t slot_damage_regularization = 99;
inline constexpr int32_t slot_equation_of_state = 100;  // the part's equation-of-state ID
