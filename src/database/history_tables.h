// Material history tables, indexed by material type (1..99; entry 0 unused).
//
// Every integration point of a solid element keeps his_length[t] history
// values of its material type t. The position tables name where a value of
// common meaning lies within a point's values (1-based); 0 means that the
// type keeps no such value. The model set-up fills the tables before any
// element is set up; further tables of the set-up belong here beside them.
#pragma once

#include <cstdint>

#include "state/material_type_codes.h"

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

// The number of history values per point of a built-in material type, 0
// for the user types (their library declares theirs): the material layer's
// type table holds it, which this layer may not include, so the main program
// installs the function that reads it (the material layer's
// install_material_tables()) at start-up.
using MaterialHistoryCount = int32_t (*)(int32_t type);
inline MaterialHistoryCount material_history_count = nullptr;

// Fills the tables with the layouts of the built-in material types (all
// other entries 0) and clears the user-material slot table. Stops the
// program when no history count is installed.
void fill_history_tables();

// True when every position of every table lies within 0..his_length.
bool history_positions_within_length();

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
// Ten slots: slot s (1 to 10) is material type 9 + s; slots 1 to 9 are the
// routines of a native user-material library, slot 10 the script material.
// These are the only slot tables: the library's declaration routine
// receives them as they are, MAT_USER_SET_NAME and MAT_USER_SET_DAMAGE write
// them, the history layout, the material report and the result database
// read them. The two-dimensional tables are slot-major: value v (1 to 25)
// of slot s lies at index (s - 1) * 25 + (v - 1), so each slot owns one row
// of 25 entries, and that index is also the result database's code of the
// named history value.
inline constexpr int32_t user_material_slots = 10;
inline constexpr int32_t user_material_slot_values = 25;
inline constexpr int32_t user_material_name_width = 40;
inline constexpr int32_t user_material_table_size = user_material_slots * user_material_slot_values;
// History values per point of each slot (his_length of types 10 to 19).
inline int32_t mat_user_history_count[user_material_slots] = {};
// First of the nine material-direction values (0 = none).
inline int32_t mat_user_direction_position[user_material_slots] = {};
// 1 when history value v of slot s has a name.
inline int32_t mat_user_name_flags[user_material_table_size] = {};
// Failure setting: a value of 0 or more is itself, -n the value of material
// parameter n.
inline int32_t user_mat_failure_setting[user_material_slots] = {};
// Parameter positions (1 to 100) that hold curve IDs, 0 = unused entry.
inline int32_t user_mat_curve_positions[user_material_table_size] = {};
// The names, 40 characters each.
inline char mat_user_history_names[user_material_table_size * user_material_name_width] = {};
// Set by the material set-up for every slot that a live element uses.
inline int32_t user_slot_used[user_material_slots + 1] = {};

// Index of value v (1 to 25) of slot s (1 to 10) in the flat tables.
inline int32_t user_slot_index(int32_t s, int32_t v) {
  return (s - 1) * user_material_slot_values + (v - 1);
}

inline void clear_user_material_name_flags() {
  for (int32_t& flag : mat_user_name_flags) flag = 0;
}
