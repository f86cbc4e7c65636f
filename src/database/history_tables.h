// Material history tables, indexed by material type (1..99; entry 0 unused).
//
// Every integration point of a solid element keeps his_length[t] history
// values of its material type t. The position tables name where a value of
// common meaning lies within a point's values (1-based); 0 means that the
// type keeps no such value. The model set-up fills the tables before any
// element is set up; further tables of the set-up belong here beside them.
#pragma once

#include <cstdint>

inline constexpr int32_t history_table_size = 100;

// Number of history values per integration point.
inline int32_t his_length[history_table_size] = {};
// Damage.
inline int32_t his_pos_damage[history_table_size] = {};
// Damage that drives crack splitting and the splitting statistics.
inline int32_t his_pos_crack_damage[history_table_size] = {};
// Where damage increments are added, when not at the damage itself.
inline int32_t his_pos_damage_increment[history_table_size] = {};
// Per-point yield stress assigned by set-up commands.
inline int32_t his_pos_yield_stress[history_table_size] = {};
// Effective plastic strain.
inline int32_t his_pos_plastic_strain[history_table_size] = {};
// First of the material-direction values.
inline int32_t his_pos_material_direction[history_table_size] = {};
// Temperature.
inline int32_t his_pos_temperature[history_table_size] = {};
// Value by which a sensor divides its result (0: the quotient is 0).
inline int32_t his_pos_sensor_divisor[history_table_size] = {};

// Fills the tables with the layouts of the built-in material types (all
// other entries 0) and clears the user-material slot table.
void fill_history_tables();

// True when every position of every table lies within 0..his_length.
bool history_positions_within_length();

// Material type that keeps its density per integration point as history
// value 1 instead of in its parameters.
inline constexpr int32_t material_type_jc_field = 29;

// Clears every position that lies outside 1..his_length of its type (such a
// value would be read from the next point's history), and returns how many
// were cleared. The set-up calls it once the tables are filled.
int32_t clear_history_positions_beyond_length();

// The position of a named history value of type t as the accessors use it:
// 0 when the type keeps none or the position lies beyond its his_length.
inline int32_t history_position(const int32_t* table, int32_t t) {
  const int32_t p = table[t];
  return p <= his_length[t] ? p : 0;
}

// ---- user-material slots --------------------------------------------------
// Ten slots (material types 10 to 19) of the native user materials and the
// script material, kept beside the history tables: per slot 25 name flags,
// 25 names of 40 characters, a second table of 25 integers and one failure
// setting.
inline constexpr int32_t user_material_slots = 10;
inline constexpr int32_t user_material_slot_values = 25;
inline int32_t user_material_name_flags[user_material_slots][user_material_slot_values] = {};
inline char user_material_names[user_material_slots * user_material_slot_values * 40] = {};
inline int32_t user_material_slot_table[user_material_slots][user_material_slot_values] = {};
inline int32_t user_material_failure[user_material_slots] = {};

inline void clear_user_material_name_flags() {
  for (auto& slot : user_material_name_flags)
    for (int32_t& flag : slot) flag = 0;
}
