// The quantity tables that unit blocks convert with name only real fields
// of each keyword's card layout: a quantity on an integer field converts
// nothing, and the real field it was meant for stays unconverted.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/card_layouts.h"
#include "input/deck_units.h"

namespace quantity_tables_match_layouts_test {

TEST(QuantityTables, NameOnlyRealFieldsOfTheLayouts) {
  std::vector<int32_t> key(key_unit_entries), mat(mat_unit_entries), comp(comp_unit_entries),
      geo(geo_unit_entries), csys(csys_unit_entries), dmg(dmg_unit_entries), his(his_unit_entries);
  fill_unit_tables(key.data(), mat.data(), comp.data(), geo.data(), csys.data(), dmg.data(), his.data());
  const struct {
    const std::vector<int32_t>* table;
    int32_t first_code;       // the code of the table's first 100 entries
    int32_t command_code;     // 0: the table's code is the command code
    const char* name;
  } tables[] = {
      {&key, 1, 0, "keywords"},           {&mat, 1001, 9, "materials"},
      {&comp, 2001, 92, "components"},    {&geo, 3001, 54, "geometries"},
      {&csys, 4001, 38, "coordinate systems"}, {&dmg, 6001, 78, "damage properties"},
  };
  for (const auto& t : tables) {
    for (size_t k = 0; k < t.table->size(); ++k) {
      const int32_t quantity = (*t.table)[k];
      if (quantity == 0) continue;
      const int32_t code = t.first_code + static_cast<int32_t>(k / 100);
      const int32_t field = static_cast<int32_t>(k % 100) + 1;
      KeywordLayout layout;
      const int32_t command = t.command_code != 0 ? t.command_code : code;
      ASSERT_TRUE(find_keyword_layout(command, code, layout)) << t.name << " code " << code;
      ASSERT_LE(field, static_cast<int32_t>(layout.fields.size()))
          << t.name << " code " << code << " field " << field << " quantity " << quantity;
      EXPECT_EQ(layout.fields[static_cast<size_t>(field - 1)].kind, FieldKind::real)
          << t.name << " code " << code << " field " << field << " quantity " << quantity;
    }
  }
}

// *CONNECTOR_SPOT_WELD card 3 as the set-up reads it: radius R and sheet
// thickness h, mass, stiffness, normal and shear failure forces, normal and
// shear failure energies (fields 8 to 15).
TEST(QuantityTables, SpotWeldCardThreeConvertsAsItIsRead) {
  std::vector<int32_t> key(key_unit_entries), mat(mat_unit_entries), comp(comp_unit_entries),
      geo(geo_unit_entries), csys(csys_unit_entries), dmg(dmg_unit_entries), his(his_unit_entries);
  fill_unit_tables(key.data(), mat.data(), comp.data(), geo.data(), csys.data(), dmg.data(), his.data());
  constexpr int32_t length = 2, mass = 1, force = 10, stiffness = 13, energy = 6;
  const int32_t expected[] = {length, length, length, length, length, mass, stiffness, force, force, energy, energy};
  for (int32_t field = 5; field <= 15; ++field)
    EXPECT_EQ(key[(146 - 1) * 100 + field - 1], expected[field - 5]) << "field " << field;
}

}  // namespace quantity_tables_match_layouts_test
