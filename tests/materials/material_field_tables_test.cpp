// The field tables of the material types: every row agrees with the deck
// position the report names for its slot, its shown default with the
// default the set-up takes, and the reader's quantity table with its unit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "database/history_tables.h"
#include "input/deck_units.h"
#include "materials/brittle_material_rules.h"
#include "materials/damage_fields.h"
#include "materials/mat_johnson_cook.h"
#include "materials/material_common.h"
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

}  // namespace
