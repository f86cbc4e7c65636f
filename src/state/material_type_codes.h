// Material type codes: the type a material's keyword gives (ip_mat_type,
// 1 to 52), one name each. Every area that asks for a material's type
// compares with these names; the material layer's type table
// (materials/material_types.h) holds what each type is and does. Declared
// here, at the ground, so that the model database, the set-up and every
// physics area can include them.
#pragma once

#include <cstdint>

inline constexpr int32_t material_type_elastic = 1;                // *MAT_ELASTIC
inline constexpr int32_t material_type_johnson_cook = 2;           // *MAT_JC
inline constexpr int32_t material_type_metal = 3;                  // *MAT_METAL
inline constexpr int32_t material_type_rigid = 4;                  // *MAT_RIGID
inline constexpr int32_t material_type_unnamed = 5;                // no keyword
inline constexpr int32_t material_type_forming = 6;                // *MAT_FORMING
inline constexpr int32_t material_type_granular = 7;               // *MAT_GRANULAR
inline constexpr int32_t material_type_fluid = 8;                  // *MAT_FLUID
inline constexpr int32_t material_type_orthotropic = 9;            // *MAT_ORTHOTROPIC
inline constexpr int32_t material_type_user_1 = 10;                // *MAT_USER_1
inline constexpr int32_t material_type_user_2 = 11;                // *MAT_USER_2
inline constexpr int32_t material_type_user_3 = 12;                // *MAT_USER_3
inline constexpr int32_t material_type_user_4 = 13;                // *MAT_USER_4
inline constexpr int32_t material_type_user_5 = 14;                // *MAT_USER_5
inline constexpr int32_t material_type_user_6 = 15;                // *MAT_USER_6
inline constexpr int32_t material_type_user_7 = 16;                // *MAT_USER_7
inline constexpr int32_t material_type_user_8 = 17;                // *MAT_USER_8
inline constexpr int32_t material_type_user_9 = 18;                // *MAT_USER_9
inline constexpr int32_t material_type_user_script = 19;           // *MAT_USER_JS
inline constexpr int32_t material_type_jh_ceramic = 20;            // *MAT_JH_CERAMIC
inline constexpr int32_t material_type_hjc_concrete = 21;          // *MAT_HJC_CONCRETE
inline constexpr int32_t material_type_foam = 22;                  // *MAT_FOAM
inline constexpr int32_t material_type_composite_damage = 23;      // *MAT_COMPOSITE_DAMAGE
inline constexpr int32_t material_type_creep = 24;                 // *MAT_CREEP
inline constexpr int32_t material_type_fibre = 25;                 // *MAT_ORTHOTROPIC_2
inline constexpr int32_t material_type_multilayer = 26;            // *MAT_MULTILAYER_ORTHOTROPIC
inline constexpr int32_t material_type_granular_cap = 27;          // *MAT_GRANULAR_CAP
inline constexpr int32_t material_type_mooney_rivlin = 28;         // *MAT_MOONEY_RIVLIN
inline constexpr int32_t material_type_jc_field = 29;              // *MAT_JC_FIELD (density per point)
inline constexpr int32_t material_type_tissue = 30;                // *MAT_TISSUE_DISPERSED
inline constexpr int32_t material_type_ceramic = 31;               // *MAT_CERAMIC
inline constexpr int32_t material_type_visco_plastic = 32;         // *MAT_VISCO_PLASTIC
inline constexpr int32_t material_type_forming_r = 33;             // *MAT_FORMING_R
inline constexpr int32_t material_type_concrete = 34;              // *MAT_CONCRETE
inline constexpr int32_t material_type_cable = 35;                 // *MAT_CABLE
inline constexpr int32_t material_type_composite = 36;             // *MAT_COMPOSITE
inline constexpr int32_t material_type_composite_woven = 37;       // *MAT_COMPOSITE_WOVEN
inline constexpr int32_t material_type_rebar = 38;                 // *MAT_REBAR
inline constexpr int32_t material_type_powder_burn = 39;           // *MAT_POWDER_BURN
inline constexpr int32_t material_type_bergstrom_boyce = 40;       // *MAT_BERGSTROM_BOYCE
inline constexpr int32_t material_type_zerilli_armstrong = 41;     // *MAT_ZA
inline constexpr int32_t material_type_hoek_brown = 42;            // *MAT_HOEK_BROWN
inline constexpr int32_t material_type_hybrix = 43;                // *MAT_HYBRIX
inline constexpr int32_t material_type_fabric = 44;                // *MAT_FABRIC
inline constexpr int32_t material_type_viscous_foam = 45;          // *MAT_VISCOUS_FOAM
inline constexpr int32_t material_type_lee_tarver = 46;            // *MAT_LEE_TARVER
inline constexpr int32_t material_type_glass = 47;                 // *MAT_GLASS
inline constexpr int32_t material_type_trip = 48;                  // *MAT_TRIP
inline constexpr int32_t material_type_cam_clay = 49;              // *MAT_MCC
inline constexpr int32_t material_type_hss = 50;                   // *MAT_HSS
inline constexpr int32_t material_type_concrete_2018 = 51;         // *MAT_CONCRETE_2018
inline constexpr int32_t material_type_tervane = 52;               // *MAT_TERVANE
inline constexpr int32_t max_material_type = material_type_tervane;
inline constexpr int32_t material_type_user_first = material_type_user_1;
inline constexpr int32_t material_type_user_last = material_type_user_9;

// The user materials: the nine library slots and the script material.
inline constexpr bool is_user_material_type(int32_t type) {
  return type >= material_type_user_first && type <= material_type_user_script;
}
