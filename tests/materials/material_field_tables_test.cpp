// The field tables of the material types: every row agrees with the deck
// position the report names for its slot, its shown default with the
// default the set-up takes, and the reader's quantity table with its unit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include "database/history_tables.h"
#include "input/deck_units.h"
#include "materials/brittle_material_rules.h"
#include "materials/damage_fields.h"
#include "materials/mat_johnson_cook.h"
#include "materials/material_common.h"
#include "materials/material_tables_install.h"
#include "materials/material_types.h"

namespace {

TEST(MaterialFieldTables, RowsSitAtTheDeckPositionOfTheirSlot) {
  for (int32_t type = 1; type <= max_material_type; ++type) {
    int32_t previous = 0;
    for (const MaterialField& row : material_type_table[type].fields) {
      SCOPED_TRACE("type " + std::to_string(type) + ", field " + row.name);
      EXPECT_GT(row.slot, previous) << "rows in slot order, each slot once";
      previous = row.slot;
      int32_t card = 0, on_card = 0;
      material_slot_position(row.slot, card, on_card);
      EXPECT_EQ(row.card, card);
      EXPECT_EQ(row.field, on_card + 8 * (card - 1));
      EXPECT_FALSE(std::string(row.name).empty());
      EXPECT_FALSE(std::string(row.meaning).empty());
    }
  }
}

// Every type a keyword gives declares its fields, the types without a stress
// update of their own (rigid, rebar, powder burn) and the user materials
// too: the reader, the report and the reference read no slot by number.
TEST(MaterialFieldTables, EveryTypeOfAKeywordHasATable) {
  for (int32_t type = 1; type <= max_material_type; ++type) {
    if (type == material_type_unnamed) continue;
    EXPECT_FALSE(material_type_table[type].fields.empty()) << "type " << type;
  }
}

// A row of several slots (the user materials' free parameters) stands for
// each of them: each slot finds the row and sits at the row's field plus its
// place in the run, so the run never crosses the kind field of card 1.
TEST(MaterialFieldTables, ARunOfSlotsSitsAtTheDeckPositionOfEachSlot) {
  int32_t runs = 0;
  for (int32_t type = 1; type <= max_material_type; ++type) {
    const MaterialFieldTable fields = material_type_table[type].fields;
    for (const MaterialField& row : fields) {
      if (row.count == 1) continue;
      ++runs;
      for (int32_t k = row.slot; k < row.slot + row.count; ++k) {
        SCOPED_TRACE("type " + std::to_string(type) + ", slot " + std::to_string(k));
        EXPECT_EQ(field_of_slot(fields, k), &row);
        int32_t card = 0, on_card = 0;
        material_slot_position(k, card, on_card);
        EXPECT_EQ(on_card + 8 * (card - 1), row.field + (k - row.slot));
      }
      EXPECT_NE(field_of_slot(fields, row.slot + row.count), &row) << "the slot after the run";
    }
  }
  EXPECT_EQ(runs, 20) << "two runs in each of the ten user-material types";
}

TEST(MaterialFieldTables, ShownDefaultIsTheDefaultTheSetUpTakes) {
  for (int32_t type = 1; type <= max_material_type; ++type) {
    for (const MaterialField& row : material_type_table[type].fields) {
      if (row.fallback != FieldDefault::constant && row.fallback != FieldDefault::unset) continue;
      SCOPED_TRACE("type " + std::to_string(type) + ", field " + row.name);
      // The shown number, as the single-precision value an unset limit is.
      char* end = nullptr;
      const double shown = std::strtod(row.shown_default, &end);
      ASSERT_NE(end, row.shown_default) << "a default that begins with its number";
      EXPECT_EQ(static_cast<float>(shown), static_cast<float>(field_default(row, 1.0)))
          << row.shown_default;
    }
  }
}

TEST(MaterialFieldTables, UnitBlocksConvertTheFieldsTheTableNames) {
  std::vector<int32_t> key(key_unit_entries), mat(mat_unit_entries), comp(comp_unit_entries),
      geo(geo_unit_entries), csys(csys_unit_entries), dmg(dmg_unit_entries),
      his(his_unit_entries);
  fill_unit_tables(key.data(), mat.data(), comp.data(), geo.data(), csys.data(), dmg.data(),
                   his.data());
  for (int32_t type = 1; type <= max_material_type; ++type) {
    const MaterialFieldTable fields = material_type_table[type].fields;
    if (fields.empty()) continue;
    for (int32_t field = 1; field <= 100; ++field) {
      int32_t expected = 0;
      for (const MaterialField& row : fields)
        if (row.field == field) expected = convertible_quantity_code(row.unit);
      EXPECT_EQ(mat[static_cast<size_t>((type - 1) * 100 + field - 1)], expected)
          << "type " << type << ", field " << field;
    }
  }
}

// The damage properties' rows: each parameter at its field of cards 2 and
// 3, the shared rows on card 1, and the unit blocks convert exactly the
// fields whose row names a convertible quantity.
TEST(DamageFieldTables, RowsSitAtTheFieldOfTheirParameter) {
  for (int32_t type = 1; type <= max_damage_type; ++type) {
    int32_t previous = 0;
    for (const MaterialField& row : damage_type_table[type].fields) {
      SCOPED_TRACE("damage kind " + std::to_string(type) + ", field " + row.name);
      const int32_t p = row.slot - slot_damage_parameters + 1;
      EXPECT_GT(p, previous) << "rows in parameter order, each once";
      EXPECT_LE(p, damage_parameters);
      previous = p;
      EXPECT_EQ(row.field, 6 + p);
      EXPECT_EQ(row.card, p <= 8 ? 2 : 3);
      EXPECT_FALSE(std::string(row.meaning).empty());
    }
  }
  for (const MaterialField& row : damage_property_fields) EXPECT_EQ(row.card, 1) << row.name;
}

TEST(DamageFieldTables, UnitBlocksConvertTheFieldsTheTableNames) {
  std::vector<int32_t> key(key_unit_entries), mat(mat_unit_entries), comp(comp_unit_entries),
      geo(geo_unit_entries), csys(csys_unit_entries), dmg(dmg_unit_entries),
      his(his_unit_entries);
  fill_unit_tables(key.data(), mat.data(), comp.data(), geo.data(), csys.data(), dmg.data(),
                   his.data());
  for (int32_t type = 1; type <= dmg_unit_entries / 100; ++type) {
    for (int32_t field = 1; field <= 100; ++field) {
      int32_t expected = 0;
      if (type <= max_damage_type) {
        for (const MaterialField& row : damage_type_table[type].fields)
          if (row.field == field) expected = convertible_quantity_code(row.unit);
        for (const MaterialField& row : damage_property_fields)
          if (row.field == field) expected = convertible_quantity_code(row.unit);
      }
      EXPECT_EQ(dmg[static_cast<size_t>((type - 1) * 100 + field - 1)], expected)
          << "damage kind " << type << ", field " << field;
    }
  }
}

// The history count of each type is the length of its history layout.
TEST(MaterialFieldTables, HistoryCountIsTheLayoutLength) {
  fill_history_tables();
  for (int32_t type = 1; type <= max_material_type; ++type) {
    if (type >= 10 && type <= 19) continue;  // the user types: their library's count
    EXPECT_EQ(his_length[type], material_type_table[type].history_count) << type;
  }
}

// The Johnson-Cook defaults as the report and the point set-up take them:
// a zero slot becomes its default, a given value stays.
TEST(MaterialFieldTables, JohnsonCookDefaultsFillOnlyZeroSlots) {
  std::vector<double> prm(100, 0.0);
  set_slot(prm.data(), jc::k, 0.5);
  apply_field_defaults(jc::fields, prm.data(), 1e-6);
  EXPECT_EQ(slot(prm.data(), jc::k), 0.5);
  EXPECT_EQ(slot(prm.data(), jc::eps0), 1e-6);
  EXPECT_EQ(slot(prm.data(), jc::tm), static_cast<double>(1e20f));
  EXPECT_EQ(slot(prm.data(), jc::d), 1.0);
  EXPECT_EQ(slot(prm.data(), jc::e), 1.0);
  EXPECT_EQ(slot(prm.data(), jc::transition), 1.0);
  EXPECT_EQ(slot(prm.data(), jc::a), 0.0);
  EXPECT_EQ(slot(prm.data(), jc::limit), 0.0);
  set_slot(prm.data(), jc::a, -1.0);
  const MaterialField* failed = failed_field_check(jc::fields, prm.data());
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->slot, jc::a);
}

// What the reader's and the history tables' own copies held before the
// material layer wrote them: the quantity ranges {code, first field, last
// field, quantity} of the material types and damage kinds, and the history
// length of each type that keeps values. The tables the installed writers
// fill must equal them entry for entry.
struct FormerRange {
  int32_t code, first, last, quantity;
};
constexpr FormerRange former_mat_ranges[] = {
    {1001, 2, 2, 4},   {1001, 3, 3, 5},   {1001, 11, 11, 11}, {1001, 12, 12, 3},
    {1002, 2, 2, 4},   {1002, 3, 3, 5},   {1002, 9, 10, 5},   {1002, 14, 15, 8},
    {1002, 16, 16, 12}, {1002, 17, 17, 18},
    {1003, 2, 2, 4},   {1003, 3, 3, 5},   {1003, 13, 13, 12}, {1003, 15, 16, 8},
    {1004, 2, 2, 4},
    {1009, 2, 2, 4},   {1009, 3, 5, 5},   {1009, 9, 9, 11},   {1009, 10, 10, 3},
    {1009, 11, 14, 5}, {1009, 16, 16, 5},
    {1020, 2, 2, 4},   {1020, 3, 3, 5},   {1020, 14, 14, 12}, {1020, 15, 15, 5},
    {1020, 17, 18, 5}, {1020, 22, 24, 5},
    {1021, 2, 2, 4},   {1021, 3, 3, 5},   {1021, 13, 14, 5},  {1021, 15, 15, 12},
    {1021, 17, 18, 5}, {1021, 20, 20, 5}, {1021, 24, 26, 5},
    {1022, 2, 2, 4},   {1022, 3, 3, 5},   {1022, 10, 10, 5},
    {1024, 2, 2, 4},   {1024, 3, 3, 5},   {1024, 9, 10, 5},   {1024, 13, 15, 5},
    {1026, 2, 2, 4},   {1026, 3, 5, 5},   {1026, 9, 11, 5},   {1026, 25, 25, 11},
    {1027, 2, 2, 4},   {1027, 3, 3, 5},   {1027, 13, 13, 5},
    {1028, 2, 2, 4},   {1028, 3, 3, 5},   {1028, 9, 10, 5},   {1028, 11, 11, 11},
    {1028, 12, 12, 3}, {1028, 13, 13, 11}, {1028, 14, 14, 3}, {1028, 15, 15, 11},
    {1028, 16, 16, 3}, {1028, 17, 17, 11}, {1028, 18, 18, 3},
    // Maxwell elements 5 to 10, as elements 1 to 4: the viscosity, then the
    // relaxation time.
    {1028, 19, 19, 11}, {1028, 20, 20, 3}, {1028, 21, 21, 11}, {1028, 22, 22, 3},
    {1028, 23, 23, 11}, {1028, 24, 24, 3}, {1028, 25, 25, 11}, {1028, 26, 26, 3},
    {1028, 27, 27, 11}, {1028, 28, 28, 3}, {1028, 29, 29, 11}, {1028, 30, 30, 3},
    {1029, 2, 2, 4},   {1029, 3, 3, 5},   {1029, 9, 10, 5},   {1029, 14, 15, 8},
    {1029, 16, 16, 12}, {1029, 17, 17, 18}, {1029, 19, 19, 5},
    {1031, 2, 2, 4},   {1031, 3, 3, 5},   {1031, 9, 9, 5},    {1031, 11, 11, 5},
    {1031, 14, 14, 14}, {1031, 15, 15, 3}, {1031, 17, 19, 5},
    {1032, 2, 2, 4},   {1032, 3, 3, 5},   {1032, 9, 10, 5},   {1032, 12, 12, 5},
    {1032, 15, 15, 12}, {1032, 19, 20, 8},
    {1033, 2, 2, 4},   {1033, 3, 3, 5},
    {1034, 2, 2, 4},   {1034, 3, 3, 5},   {1034, 9, 12, 5},   {1034, 15, 17, 5},
    {1034, 18, 18, 12}, {1034, 19, 19, 5}, {1034, 20, 20, 12}, {1034, 23, 23, 13},
    {1035, 2, 2, 4},   {1035, 3, 3, 5},   {1035, 9, 10, 5},
    {1038, 2, 2, 4},   {1038, 3, 3, 5},   {1038, 11, 11, 12}, {1038, 12, 13, 5},
    {1040, 2, 2, 4},   {1040, 3, 3, 5},   {1040, 9, 9, 5},    {1040, 14, 14, 12},
    {1040, 17, 19, 5}, {1040, 21, 21, 3}, {1040, 23, 23, 5},  {1040, 25, 25, 5},
    {1041, 2, 2, 4},   {1041, 3, 3, 5},   {1041, 9, 9, 5},    {1041, 10, 10, 14},
    {1041, 11, 11, 2}, {1041, 14, 15, 5}, {1041, 21, 21, 12},
    {1042, 2, 2, 4},   {1042, 3, 3, 5},   {1042, 9, 9, 5},
    {1044, 2, 2, 4},   {1044, 3, 3, 5},   {1044, 9, 9, 5},    {1044, 15, 15, 5},
    {1044, 25, 25, 11},  // the viscous coefficient (parameter 23), not the first fibre angle
    {1045, 2, 2, 4},   {1045, 3, 3, 5},   {1045, 12, 12, 3},  {1045, 13, 13, 5},
};

constexpr FormerRange former_dmg_ranges[] = {
    {6001, 12, 12, 12}, {6001, 13, 14, 8}, {6002, 7, 7, 5},  {6002, 8, 8, 13},
    {6002, 9, 9, 5},    {6002, 10, 10, 3}, {6003, 9, 9, 5},  {6006, 7, 7, 5},
    {6008, 7, 7, 5},    {6008, 8, 8, 14},  {6008, 9, 9, 3},  {6009, 7, 9, 5},
};

constexpr std::pair<int32_t, int32_t> former_history_lengths[] = {
    {1, 10},  {2, 7},   {3, 26},  {4, 1},   {5, 8},   {6, 27},  {7, 5},   {8, 1},
    {9, 19},  {20, 6},  {21, 5},  {22, 10}, {23, 60}, {24, 14}, {25, 12}, {26, 11},
    {27, 5},  {28, 61}, {29, 22}, {30, 12}, {31, 6},  {32, 20}, {33, 21}, {34, 19},
    {36, 39}, {37, 39}, {39, 2},  {40, 12}, {41, 5},  {42, 2},  {43, 17}, {44, 38},
    {45, 17}, {46, 15}, {47, 15}, {48, 22}, {49, 10}, {50, 21}, {51, 19}, {52, 20},
};

template <size_t N>
std::vector<int32_t> former_table(const FormerRange (&ranges)[N], int32_t first_code,
                                  size_t entries) {
  std::vector<int32_t> table(entries, 0);
  for (const FormerRange& r : ranges)
    for (int32_t field = r.first; field <= r.last; ++field)
      table[static_cast<size_t>((r.code - first_code) * 100 + field - 1)] = r.quantity;
  return table;
}

TEST(MaterialTablesInstall, QuantityTablesEqualTheReadersFormerCopies) {
  std::vector<int32_t> key(key_unit_entries), mat(mat_unit_entries), comp(comp_unit_entries),
      geo(geo_unit_entries), csys(csys_unit_entries), dmg(dmg_unit_entries),
      his(his_unit_entries);
  fill_unit_tables(key.data(), mat.data(), comp.data(), geo.data(), csys.data(), dmg.data(),
                   his.data());
  const std::vector<int32_t> former_mat = former_table(former_mat_ranges, 1001, mat.size());
  const std::vector<int32_t> former_dmg = former_table(former_dmg_ranges, 6001, dmg.size());
  for (size_t k = 0; k < mat.size(); ++k)
    EXPECT_EQ(mat[k], former_mat[k]) << "type " << k / 100 + 1 << ", field " << k % 100 + 1;
  for (size_t k = 0; k < dmg.size(); ++k)
    EXPECT_EQ(dmg[k], former_dmg[k]) << "kind " << k / 100 + 1 << ", field " << k % 100 + 1;
}

TEST(MaterialTablesInstall, HistoryLengthsEqualTheLayoutsFormerCopy) {
  fill_history_tables();
  std::vector<int32_t> former(history_table_size, 0);
  for (const auto& [type, length] : former_history_lengths) former[static_cast<size_t>(type)] = length;
  for (int32_t type = 0; type < history_table_size; ++type)
    EXPECT_EQ(his_length[type], former[static_cast<size_t>(type)]) << "type " << type;
}

// A program that reads a deck or sets up points without the tables stops
// at once rather than reading material fields unconverted.
TEST(MaterialTablesInstallDeathTest, TablesMissingStopTheProgram) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  std::vector<int32_t> key(key_unit_entries), mat(mat_unit_entries), comp(comp_unit_entries),
      geo(geo_unit_entries), csys(csys_unit_entries), dmg(dmg_unit_entries),
      his(his_unit_entries);
  EXPECT_DEATH(
      {
        material_quantity_writer = nullptr;
        fill_unit_tables(key.data(), mat.data(), comp.data(), geo.data(), csys.data(), dmg.data(),
                         his.data());
      },
      "material field tables are not installed");
  EXPECT_DEATH(
      {
        material_history_count = nullptr;
        fill_history_tables();
      },
      "material type table is not installed");
}

}  // namespace
