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

// Temperature.
inline int32_t his_pos_temperature[history_table_size] = {};
// First of the nine values of the material axis matrix.
inline int32_t his_pos_material_axes[history_table_size] = {};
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
