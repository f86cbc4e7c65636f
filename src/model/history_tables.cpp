/*
 * Zeroes out-of-range entries in five of the position tables, type by type.
 */
#include "model/history_tables.h"

int32_t clear_history_positions_beyond_length() {
  int32_t* const tables[] = {his_pos_damage, his_pos_crack_damage, his_pos_damage_increment,
                             his_pos_yield_stress, his_pos_plastic_strain};
  int32_t cleared = 0;
  for (int32_t t = 0; t < history_table_size; ++t) {
    for (int32_t* table : tables) {
      // With a length of 6, position 6 stays and 7 becomes 0.
      if (table[t] > his_length[t] || table[t] < 0) {
        table[t] = 0;
        ++cleared;
      }
    }
  }
  return cleared;
}
