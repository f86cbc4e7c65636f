// The device material framework: grouping of a slice, rounding of settings,
// the curve look-up, the dispatch table and the device history layout
// against the host's history tables.
#include "gpu/material_units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "database/history_tables.h"
#include "gpu/kernels/material_curve.h"
#include "gpu/kernels/material_global.h"
#include "gpu/kernels/material_test_elastic.h"
#include "materials/material_tables_install.h"
#include "materials/material_types.h"
#include "state/material_slots.h"
#include "state/part_record.h"

namespace {

// A slice of elements over parts: part p (1-based) has material
// part_material[p - 1], limits l7/l8 and equation of state eos.
struct SliceFixture {
  std::vector<int32_t> pid, lochis, part_matid, mat_type, part_eosid, mat_history_size;
  std::vector<double> part_rdata;

  void add_part(int32_t material, double l7, double l8, int32_t eos) {
    part_matid.push_back(material);
    part_eosid.push_back(eos);
    std::vector<double> row(part_rdata_width, 0.0);
    row[part_slot_erosion_strain - 1] = l7;
    row[part_slot_volumetric_erosion - 1] = l8;
    part_rdata.insert(part_rdata.end(), row.begin(), row.end());
  }
  ElemProcessInitParam slice(int32_t points) {
    ElemProcessInitParam s{};
    lochis.clear();
    int32_t at = 5;  // the slice's history does not start at 1
    for (int32_t p : pid) {
      lochis.push_back(at);
      at += points * mat_history_size[static_cast<size_t>(mat_type[static_cast<size_t>(part_matid[p - 1] - 1)] - 1)];
    }
    s.pid = pid.data();
    s.lochis = lochis.data();
    s.part_matid = part_matid.data();
    s.mat_type = mat_type.data();
    s.part_eosid = part_eosid.data();
    s.mat_history_size = mat_history_size.data();
    s.part_rdata = part_rdata.data();
    s.n_elem = static_cast<int32_t>(pid.size());
    s.ips_per_elem = points;
    return s;
  }
};

SliceFixture three_materials() {
  SliceFixture f;
  f.mat_type = {1, 3, 4};                   // materials 1..3
  f.mat_history_size.assign(52, 2);
  f.mat_history_size[0] = 10;
  f.mat_history_size[2] = 26;
  f.mat_history_size[3] = 1;
  f.add_part(1, 0.0, 0.0, 0);  // part 1
  f.add_part(1, 0.0, 0.0, 2);  // part 2: same material and limits, another equation of state
  f.add_part(2, 0.0, 0.0, 0);  // part 3
  f.add_part(2, 0.5, 0.0, 0);  // part 4: another strain limit
  f.add_part(3, 0.0, 0.0, 0);  // part 5: rigid
  return f;
}

TEST(MaterialGrouping, RunsOfOneMaterialAndLimitsTakeTheFirstPartsEquationOfState) {
  SliceFixture f = three_materials();
  f.pid = {1, 1, 2, 3, 3, 4, 5, 5};
  const MaterialGrouping g = build_material_groups(f.slice(8));
  ASSERT_EQ(g.groups.size(), 4u);
  // Parts 1 and 2 share material and limits: one group with part 1's (no)
  // equation of state, though part 2 has one.
  EXPECT_EQ(g.groups[0].element_count, 3);
  EXPECT_EQ(g.groups[0].eos_id, 0);
  EXPECT_EQ(g.groups[0].part_index, 1);
  EXPECT_TRUE(g.has_eos);
  EXPECT_EQ(g.groups[1].first_element, 3u);
  EXPECT_EQ(g.groups[1].element_count, 2);
  EXPECT_EQ(g.groups[1].material_type, 3);
  EXPECT_EQ(g.groups[1].material_index, 1);
  EXPECT_EQ(g.groups[1].history_size, 26u);
  // History offsets count from the slice's first history value.
  EXPECT_EQ(g.groups[1].history_offset, 3 * 8 * 10);
  EXPECT_EQ(g.groups[2].erosion_strain_limit, 0.5);
  EXPECT_EQ(g.groups[3].material_type, 4);
  EXPECT_EQ(g.rigid_flags, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_FALSE(g.all_rigid);
  EXPECT_TRUE(g.has_stiffness_trait);  // the elastic type writes stiffness
  int32_t total = 0;
  for (const MaterialGroup& group : g.groups) total += group.element_count;
  EXPECT_EQ(total, 8);
}

TEST(MaterialGrouping, EquationOfStateForcesStiffnessAndGivesItsOffset) {
  SliceFixture f = three_materials();
  f.pid = {2, 1};
  const MaterialGrouping g = build_material_groups(f.slice(1));
  ASSERT_EQ(g.groups.size(), 1u);
  EXPECT_EQ(g.groups[0].eos_id, 2);
  EXPECT_EQ(g.groups[0].eos_offset, 50u);
  f.pid = {3};
  const MaterialGrouping metal = build_material_groups(f.slice(1));
  EXPECT_FALSE(metal.groups[0].traits.writes_stiffness);
  EXPECT_FALSE(metal.has_stiffness_trait);
  f.part_eosid[2] = 1;
  const MaterialGrouping with_eos = build_material_groups(f.slice(1));
  EXPECT_TRUE(with_eos.groups[0].traits.writes_stiffness);
  EXPECT_TRUE(with_eos.has_stiffness_trait);
}

TEST(MaterialGrouping, NanLimitMakesEveryElementAGroup) {
  SliceFixture f = three_materials();
  f.add_part(1, std::numeric_limits<double>::quiet_NaN(), 0.0, 0);  // part 6
  f.pid = {6, 6, 6, 1};
  const MaterialGrouping g = build_material_groups(f.slice(1));
  EXPECT_EQ(g.groups.size(), 4u);
  for (const MaterialGroup& group : g.groups) EXPECT_EQ(group.element_count, 1);
}

TEST(MaterialGrouping, OnlyRigidOrEmptySlicesStayAllRigid) {
  SliceFixture f = three_materials();
  f.pid = {5, 5};
  const MaterialGrouping rigid = build_material_groups(f.slice(1));
  EXPECT_TRUE(rigid.all_rigid);
  EXPECT_EQ(rigid.groups.size(), 1u);
  f.pid = {};
  const MaterialGrouping empty = build_material_groups(f.slice(1));
  EXPECT_TRUE(empty.all_rigid);
  EXPECT_TRUE(empty.groups.empty());
}

TEST(MaterialDispatch, ATypeWithoutARowKeepsTheSliceOnTheHost) {
  // Type 1 without a row, whatever an earlier test of the process installed.
  set_material_unit_row(1, nullptr);
  SliceFixture f = three_materials();
  f.pid = {5};
  EXPECT_EQ(slice_stresses_on_device(build_material_groups(f.slice(1)), nullptr), 1);  // rigid has its row
  f.pid = {1, 5};
  EXPECT_EQ(material_unit_row(1), nullptr);
  EXPECT_EQ(slice_stresses_on_device(build_material_groups(f.slice(1)), nullptr), 0);
  // A unit with one instance a damage type keeps a material of damage
  // type 13 on the host.
  install_test_elastic_unit(1);
  std::vector<double> parameters(300, 0.0);
  EXPECT_EQ(slice_stresses_on_device(build_material_groups(f.slice(1)), parameters.data()), 1);
  parameters[slot_damage_type - 1] = 13.0;
  EXPECT_EQ(slice_stresses_on_device(build_material_groups(f.slice(1)), parameters.data()), 0);
  parameters[slot_damage_type - 1] = 12.4;
  EXPECT_EQ(slice_stresses_on_device(build_material_groups(f.slice(1)), parameters.data()), 1);
  install_test_elastic_unit(1, false);
  EXPECT_EQ(material_unit_row(0), nullptr);
  EXPECT_EQ(material_unit_row(100), nullptr);
}

TEST(MaterialSettings, RoundingIsFloorOfXPlusHalfAndCurvesCountFromZero) {
  const struct {
    double x;
    int32_t rounded, curve;
  } cases[] = {{2.5, 3, 2}, {-0.5, 0, -1}, {0.0, 0, -1}, {1.0, 1, 0}, {2.49, 2, 1}, {-1.5, -1, -2},
                 {std::nan(""), INT32_MIN, -1}, {1e300, INT32_MIN, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(rounded_setting(c.x), c.rounded) << c.x;
    EXPECT_EQ(curve_reference(c.x), c.curve) << c.x;
  }
}

TEST(DeviceCurveLookup, AtBetweenAndOutsideThePoints) {
  // Curve 0: pairs 1..3; curve 1: pairs 4..5 with two equal abscissas.
  std::vector<int32_t> head(20, 0);
  head[1] = 1;
  head[2] = 3;
  head[11] = 4;
  head[12] = 5;
  const std::vector<double> points = {0.0, 0.0, 1.0, 10.0, 3.0, 30.0, 2.0, 5.0, 2.0, 7.0};
  const struct {
    int32_t curve;
    double x, y;
  } cases[] = {
      {0, 1.0, 10.0},   // at an inner point: the segment that ends there
      {0, 0.0, 0.0},    // at the first point
      {0, 0.5, 5.0},    // between
      {0, 2.0, 20.0},   // between, second segment
      {0, -1.0, -10.0}, // below: the first segment extrapolates
      {0, 4.0, 40.0},   // above: the last segment extrapolates
      {1, 2.0, 7.0},    // equal abscissas: the end value
      {1, 9.0, 7.0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(device_curve_lookup(head.data(), points.data(), c.curve, c.x), c.y) << c.curve << " " << c.x;
}

class DeviceHistoryLayout : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    install_material_tables();
    fill_history_tables();
  }
};

// Every material type that has a device row in the dispatch (all types a
// unit may serve) keeps its values where the host keeps them.
TEST_F(DeviceHistoryLayout, MatchesTheHostsLengthsAndPositionsTypeByType) {
  // Plastic strain that the host names nowhere, extracted where the models keep it.
  const std::vector<int32_t> eps_without_host = {7, 20, 21, 22, 27, 44};
  auto expected = [](const int32_t* table, int32_t t) { return table[t] > 0 ? table[t] - 1 : -1; };
  for (int32_t t = 1; t <= max_material_type; ++t) {
    const MaterialHistorySlots s = material_history_slots(static_cast<uint64_t>(t));
    if (material_type_table[t].host_only || t == 5) {
      EXPECT_EQ(s.length, 0) << t;
      continue;
    }
    const bool has_values = s.length > 0;
    if (!has_values) {
      // A device type without an entry keeps none of the extracted values.
      EXPECT_EQ(his_pos_damage[t], 0) << t;
      EXPECT_EQ(his_pos_plastic_strain[t], 0) << t;
      EXPECT_EQ(his_pos_temperature[t], 0) << t;
      continue;
    }
    EXPECT_EQ(s.length, his_length[t]) << t;
    EXPECT_EQ(s.damage, expected(his_pos_damage, t)) << t;
    EXPECT_EQ(s.temperature, expected(his_pos_temperature, t)) << t;
    const bool extra = std::find(eps_without_host.begin(), eps_without_host.end(), t) != eps_without_host.end();
    if (extra) {
      EXPECT_EQ(his_pos_plastic_strain[t], 0) << t;
      EXPECT_GE(s.plastic_strain, 0) << t;
      EXPECT_LT(s.plastic_strain, s.length) << t;
    } else {
      EXPECT_EQ(s.plastic_strain, expected(his_pos_plastic_strain, t)) << t;
    }
    // The other named values lie within the point's history the device holds.
    for (const int32_t* table : {his_pos_crack_damage, his_pos_damage_increment, his_pos_yield_stress,
                                 his_pos_material_direction, his_pos_sensor_divisor})
      EXPECT_LE(table[t], s.length) << t;
    // The unit's traits carry the same temperature.
    const MaterialUnitTraits traits = material_unit_traits(t);
    EXPECT_EQ(traits.has_temperature, his_pos_temperature[t] > 0) << t;
    if (traits.has_temperature) {
      EXPECT_EQ(traits.temperature_slot, s.temperature) << t;
    }
  }
}

}  // namespace
