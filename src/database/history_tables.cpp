#include "database/history_tables.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct HistoryLayout {
  int32_t type, plastic_strain, damage, crack_damage, damage_increment, yield_stress,
      material_direction, temperature, sensor_divisor;
};

// Where the material types that keep history values keep the values of
// common meaning (the number of values is the type table's).
// Crack damage is the damage position except where a type names its own.
// Type 31 (*MAT_CERAMIC) keeps no effective plastic strain among its six
// values.
constexpr HistoryLayout history_layouts[] = {
    // type eps  dmg crack incr  ys  dir temp sens
    {1, 0, 8, 8, 0, 0, 0, 7, 0},      // *MAT_ELASTIC
    {2, 1, 4, 4, 0, 6, 0, 3, 0},      // *MAT_JC
    {3, 1, 3, 3, 0, 25, 16, 2, 5},    // *MAT_METAL
    {4, 0, 0, 0, 0, 0, 0, 1, 0},      // *MAT_RIGID
    {5, 0, 0, 0, 0, 0, 0, 0, 0},      // (no command)
    {6, 1, 15, 15, 0, 0, 19, 17, 0},  // *MAT_FORMING
    {7, 0, 5, 5, 0, 0, 0, 0, 0},      // *MAT_GRANULAR
    {8, 0, 0, 0, 0, 0, 0, 1, 0},      // *MAT_FLUID
    {9, 0, 0, 7, 0, 0, 11, 0, 0},     // *MAT_ORTHOTROPIC
    {20, 0, 4, 4, 0, 0, 0, 0, 0},     // *MAT_JH_CERAMIC
    {21, 0, 2, 4, 0, 0, 0, 0, 0},     // *MAT_HJC_CONCRETE
    {22, 0, 9, 9, 0, 0, 0, 0, 0},     // *MAT_FOAM
    {23, 0, 0, 10, 0, 0, 0, 0, 0},    // *MAT_COMPOSITE_DAMAGE
    {24, 1, 5, 5, 0, 0, 0, 4, 0},     // *MAT_CREEP
    {25, 0, 0, 0, 0, 0, 0, 0, 0},     // *MAT_ORTHOTROPIC_2
    {26, 0, 1, 1, 0, 0, 2, 0, 0},     // *MAT_MULTILAYER_ORTHOTROPIC
    {27, 0, 5, 5, 0, 0, 0, 0, 0},     // *MAT_GRANULAR_CAP
    {28, 0, 0, 0, 0, 0, 0, 0, 0},     // *MAT_MOONEY_RIVLIN
    {29, 17, 18, 18, 0, 4, 0, 0, 0},  // *MAT_JC_FIELD
    {30, 0, 0, 0, 0, 0, 1, 0, 0},     // *MAT_TISSUE_DISPERSED
    {31, 0, 6, 5, 0, 0, 0, 0, 0},     // *MAT_CERAMIC
    {32, 1, 2, 2, 0, 7, 0, 4, 0},     // *MAT_VISCO_PLASTIC
    {33, 1, 3, 3, 0, 2, 5, 21, 0},    // *MAT_FORMING_R: the temperature beside its 20 values
    {34, 10, 8, 3, 6, 0, 0, 0, 0},    // *MAT_CONCRETE
    {36, 0, 0, 10, 0, 0, 1, 0, 0},    // *MAT_COMPOSITE
    {37, 0, 0, 10, 0, 0, 1, 0, 0},    // *MAT_COMPOSITE_WOVEN
    {39, 0, 0, 0, 0, 0, 0, 1, 0},     // *MAT_POWDER_BURN
    {40, 5, 2, 2, 0, 0, 0, 0, 0},     // *MAT_BERGSTROM_BOYCE
    {41, 1, 4, 4, 0, 0, 0, 3, 0},     // *MAT_ZA
    {42, 0, 0, 0, 0, 0, 0, 0, 0},     // *MAT_HOEK_BROWN
    {43, 0, 12, 12, 0, 0, 1, 0, 0},   // *MAT_HYBRIX: the model keeps its damage at 12
    {44, 0, 3, 3, 0, 0, 17, 0, 0},    // *MAT_FABRIC
    {45, 0, 10, 10, 0, 0, 0, 0, 0},   // *MAT_VISCOUS_FOAM
    {46, 0, 0, 0, 0, 0, 0, 0, 0},     // *MAT_LEE_TARVER
    {47, 0, 1, 1, 0, 0, 0, 0, 0},     // *MAT_GLASS
    {48, 1, 0, 0, 0, 0, 0, 5, 0},     // *MAT_TRIP
    {49, 0, 0, 0, 0, 0, 0, 0, 0},     // *MAT_MCC
    {50, 1, 5, 5, 0, 0, 0, 2, 6},     // *MAT_HSS
    {51, 10, 8, 3, 6, 0, 0, 0, 0},    // *MAT_CONCRETE_2018
    {52, 1, 3, 3, 0, 0, 0, 2, 0},     // *MAT_TERVANE
};

int32_t* const position_tables[] = {
    his_pos_plastic_strain,   his_pos_damage,       his_pos_crack_damage,
    his_pos_damage_increment, his_pos_yield_stress, his_pos_material_direction,
    his_pos_temperature,      his_pos_sensor_divisor,
};

}  // namespace

int32_t clear_history_positions_beyond_length() {
  int32_t cleared = 0;
  for (int32_t t = 0; t < history_table_size; ++t) {
    for (int32_t* table : position_tables) {
      if (table[t] > his_length[t] || table[t] < 0) {
        table[t] = 0;
        ++cleared;
      }
    }
  }
  return cleared;
}

bool history_positions_within_length() {
  for (int32_t t = 0; t < history_table_size; ++t)
    for (const int32_t* table : position_tables)
      if (table[t] < 0 || table[t] > his_length[t]) return false;
  return true;
}

void fill_history_tables() {
  for (int32_t t = 0; t < history_table_size; ++t) {
    his_length[t] = 0;
    for (int32_t* table : position_tables) table[t] = 0;
  }
  if (material_history_count == nullptr) {
    std::fprintf(stderr, "kestova: the material type table is not installed\n");
    std::abort();
  }
  for (int32_t t = 1; t < history_table_size; ++t) his_length[t] = material_history_count(t);
  for (const HistoryLayout& l : history_layouts) {
    his_pos_plastic_strain[l.type] = l.plastic_strain;
    his_pos_damage[l.type] = l.damage;
    his_pos_crack_damage[l.type] = l.crack_damage;
    his_pos_damage_increment[l.type] = l.damage_increment;
    his_pos_yield_stress[l.type] = l.yield_stress;
    his_pos_material_direction[l.type] = l.material_direction;
    his_pos_temperature[l.type] = l.temperature;
    his_pos_sensor_divisor[l.type] = l.sensor_divisor;
  }
  // The user-material slots are declared afresh by the library, the
  // built-in defaults and the script material.
  for (int32_t s = 0; s < user_material_slots; ++s) {
    mat_user_history_count[s] = 0;
    mat_user_direction_position[s] = 0;
    user_mat_failure_setting[s] = 0;
  }
  for (int32_t& position : user_mat_curve_positions) position = 0;
}

