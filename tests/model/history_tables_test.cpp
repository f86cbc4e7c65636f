// The history layout tables by material type, as the model set-up fills them.
#include "database/history_tables.h"

#include <gtest/gtest.h>

namespace {

// Compares the filled tables with known layouts, one row per material type. Positions count from 1
// within a point's history values, and 0 means the type does not keep that value.
TEST(HistoryTables, LayoutsOfTheBuiltInMaterialTypes) {
  // The fill has to overwrite old entries with 0 as well: the row of type 31 expects no plastic
  // strain position, and 15 would lie beyond its six values.
  his_pos_plastic_strain[31] = 15;  // left over from an earlier fill
  fill_history_tables();
  // In the row of type 3 the material direction takes nine values from position 16, thus 16 to 24,
  // and the yield stress follows at 25 within the length of 26.
  const struct {
    int32_t type, length, plastic_strain, damage, crack_damage, damage_increment, yield_stress,
        material_direction, temperature, sensor_divisor;
    const char* why;
  } cases[] = {
      {3, 26, 1, 3, 3, 0, 25, 16, 2, 5, "*MAT_METAL keeps every kind of value"},
      {4, 1, 0, 0, 0, 0, 0, 0, 1, 0, "a rigid point keeps its temperature only"},
      {21, 5, 0, 2, 4, 0, 0, 0, 0, 0, "crack damage apart from damage"},
      {31, 6, 0, 6, 5, 0, 0, 0, 0, 0, "*MAT_CERAMIC keeps no plastic strain in its six values"},
      {34, 19, 10, 8, 3, 6, 0, 0, 0, 0, "damage increments added at their own position"},
      {35, 0, 0, 0, 0, 0, 0, 0, 0, 0, "cables keep no history"},
      {38, 0, 0, 0, 0, 0, 0, 0, 0, 0, "rebar keeps no history"},
      {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, "user-material slots start empty"},
      {50, 21, 1, 5, 5, 0, 0, 0, 2, 6, "*MAT_HSS divides its sensors by value 6"},
      {43, 17, 0, 12, 12, 0, 0, 1, 0, 0, "*MAT_HYBRIX: damage where the model writes it"},
  };
  for (const auto& c : cases) {
    const int32_t t = c.type;
    EXPECT_EQ(his_length[t], c.length) << c.why;
    EXPECT_EQ(his_pos_plastic_strain[t], c.plastic_strain) << c.why;
    EXPECT_EQ(his_pos_damage[t], c.damage) << c.why;
    EXPECT_EQ(his_pos_crack_damage[t], c.crack_damage) << c.why;
    EXPECT_EQ(his_pos_damage_increment[t], c.damage_increment) << c.why;
    EXPECT_EQ(his_pos_yield_stress[t], c.yield_stress) << c.why;
    EXPECT_EQ(his_pos_material_direction[t], c.material_direction) << c.why;
    EXPECT_EQ(his_pos_temperature[t], c.temperature) << c.why;
    EXPECT_EQ(his_pos_sensor_divisor[t], c.sensor_divisor) << c.why;
  }
  EXPECT_TRUE(history_positions_within_length()) << "no built-in position beyond its values";
}

// The limit is inclusive: with a length of 3, position 3 stays and position 4 is cleared to 0.
TEST(HistoryTables, PositionsBeyondTheLengthAreCleared) {
  fill_history_tables();
  his_length[12] = 3;               // a user material with three values
  his_pos_damage[12] = 3;           // kept: within
  his_pos_sensor_divisor[12] = 4;   // beyond: would read the next point
  his_pos_temperature[13] = -1;     // never valid
  // The check only reports; the count of 2 from the next call shows that both bad entries were
  // still there.
  EXPECT_FALSE(history_positions_within_length());
  EXPECT_EQ(clear_history_positions_beyond_length(), 2);
  EXPECT_EQ(his_pos_damage[12], 3);
  EXPECT_EQ(his_pos_sensor_divisor[12], 0);
  EXPECT_EQ(his_pos_temperature[13], 0);
  EXPECT_TRUE(history_positions_within_length());
}

}  // namespace
