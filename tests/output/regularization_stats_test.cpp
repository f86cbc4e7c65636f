// Regularization: the markers of the selected elements (the later entry
// wins) and the plastic-strain statistics of the marked elements.
#include <gtest/gtest.h>

#include "database/command_codes.h"
#include "database/model_fixture.h"
#include "input/card_reader.h"
#include "materials/material_state.h"
#include "database/history_tables.h"
#include "state/set_counts.h"
#include "state/physics_counts.h"
#include "output/regularization_stats.h"

namespace {

constexpr int32_t type = 3;  // plastic strain at history position 2

// Two linear hexahedra of one part and one linear tetrahedron; element set
// 1 holds all three, set 2 the second hexahedron. Entry 1 selects set 1,
// entry 2 set 2.
class RegularizationTest : public ModelTest {
 protected:
  // Sets the global model tables by hand instead of reading a deck. Element numbers and stored
  // locations count from 1, while the ia and ra pools are indexed from 0, which is why so many
  // offsets subtract 1.
  void SetUp() override {
    ModelTest::SetUp();
    his_length[type] = 3;
    his_pos_plastic_strain[type] = 2;
    n_parts = 1;
    n_materials = 1;
    element_count[family_tetl] = 1;
    element_count[family_hexl] = 2;
    put_i("ip_part_matid", {1});
    put_i("ip_mat_type", {type});
    put_i("ip_hexl_pid", {1, 1});
    put_i("ip_tetl_pid", {1});
    // Each hexahedron stores 8 points of 3 values, so the second one's history starts at 1 + 24 =
    // 25.
    put_i("ip_hexl_lochis", {1, 1 + 8 * his_length[type]});
    put_i("ip_tetl_lochis", {1});
    room("ip_hexl_history", "r", 2 * 8 * his_length[type]);
    room("ip_tetl_history", "r", his_length[type]);
    room("ip_hexl_dmgb", "r", 2 * 8);
    room("ip_tetl_dmgb", "r", 1);
    n_element_sets = 2;
    put_i("ip_element_set_id", {1, 2});
    // The pointers count pairs in the list below: set 1 owns pairs 1 to 3 and set 2 owns pair 4.
    // Each pair is an element number followed by its family, so 1, 1 is the tetrahedron and 2, 2
    // the second hexahedron.
    put_i("ip_element_set_ptr", {1, 4, 5});
    put_i("ip_element_set_list", {1, 2, 2, 2, 1, 1, 2, 2});
    command_count[command_regularize] = 2;
    // Each entry takes two integers and six reals. This splits ip_ikey into (5, 1) and (5, 2),
    // whose second value is the set number, and ip_rkey into 1 to 6 and 11 to 16.
    entry_width[command_regularize][0] = 2;
    entry_width[command_regularize][1] = 6;
    put_i("ip_ikey", {5, 1, 5, 2}, command_regularize);
    put_r("ip_rkey", {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16}, command_regularize);
    room("ip_reg_rdata", "r", 2 * regularization_record_width);
    for (const char* f : {"tetl", "hexl", "tetq", "hexq", "tetc", "hexc", "pril", "priq", "pric"}) {
      // These counts must agree with the element_count values set above.
      const int32_t count = std::string(f) == "tetl" ? 1 : std::string(f) == "hexl" ? 2 : 0;
      if (count == 0) continue;
      room(std::string("ip_reg_") + f, "i", count);
      room(std::string("ip_reg_eps_") + f, "r", regularization_stats_width * count);
    }
    regularization_active = 1;
  }
  // These globals outlive the test, so anything left set would leak into the next test in the same
  // process.
  void TearDown() override {
    regularization_active = 0;
    n_element_sets = 0;
    entry_width[command_regularize][0] = entry_width[command_regularize][1] = 0;
    ModelTest::TearDown();
  }
  static void plastic_strain(int32_t e, int32_t ip, double value) {
    // For element 2 and point 5 the index past ip_hexl_history is 25 - 1 + 4 * 3 + 1 = 37. The
    // last 1 is the plastic-strain position 2 counted from 0.
    ra[ip_hexl_history + ia[ip_hexl_lochis + e - 1] - 1 + (ip - 1) * his_length[type] + 1] = value;
  }
};

TEST_F(RegularizationTest, LaterEntryWinsAndParametersAreKept) {
  init_regularization();
  // The arguments are the element number and its family. Hexahedron 1 is only in set 1, while
  // hexahedron 2 is in both sets.
  EXPECT_EQ(regularization_entry_of_element(1, 2), 1);
  EXPECT_EQ(regularization_entry_of_element(2, 2), 2) << "the later entry overwrites";
  EXPECT_EQ(regularization_entry_of_element(1, 1), 1) << "tetrahedra are marked too";
  double p[6];
  regularization_record(2, p);
  EXPECT_EQ(p[0], 11.0);
  EXPECT_EQ(p[5], 16.0);
}

TEST_F(RegularizationTest, StatisticsOfPlasticStrainOverThePoints) {
  init_regularization();
  // The strains rise from 0.01 to 0.08, so the smallest and the largest come from different points
  // and cannot be mistaken for each other.
  for (int32_t ip = 1; ip <= 8; ++ip) plastic_strain(2, ip, 0.01 * ip);
  ra[ip_hexl_dmgb + 8 + 4] = 0.7;  // second damage of point 5 of element 2
  ra[ip_tetl_history + 1] = 0.5;
  regularization_element_stats();
  double s[5];
  get_regularization_stats(1, 2, s);
  EXPECT_EQ(s[0], 0.0) << "an element that has not yielded";
  EXPECT_EQ(s[1], 0.0);
  get_regularization_stats(2, 2, s);
  EXPECT_DOUBLE_EQ(s[0], 0.01);
  EXPECT_DOUBLE_EQ(s[1], 0.08);
  EXPECT_EQ(s[2], 0.0) << "linear hexahedra keep two statistics";
  EXPECT_EQ(ra[ip_reg_eps_hexl + 5 + 2], 0.0) << "the second damage is stored for quadratic and cubic hexahedra only";
  get_regularization_stats(1, 1, s);
  EXPECT_EQ(s[0], 0.0) << "linear tetrahedra are not scanned";
  EXPECT_EQ(s[1], 0.0);
}

TEST_F(RegularizationTest, NothingWhileInactive) {
  // The elements are marked while the feature is active, so the cleared flag below is what keeps
  // the strain of 0.3 out of the statistics.
  init_regularization();
  plastic_strain(2, 1, 0.3);
  regularization_active = 0;
  regularization_element_stats();
  double s[5];
  get_regularization_stats(2, 2, s);
  EXPECT_EQ(s[1], 0.0);
}

// Four quadratic hexahedra, the first one marked. Each keeps eight corner
// damage values; those of elements 2 to 4 are 9, so a read past the first
// element's own values would show.
class RegularizationCornerDamageTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    his_length[type] = 3;
    his_pos_plastic_strain[type] = 2;
    n_parts = n_materials = 1;
    element_count[family_hexq] = 4;
    put_i("ip_part_matid", {1});
    put_i("ip_mat_type", {type});
    put_i("ip_hexq_pid", {1, 1, 1, 1});
    // A quadratic hexahedron has 27 points of 3 values, so the histories start at 1, 82, 163 and
    // 244.
    put_i("ip_hexq_lochis", {1, 1 + 27 * 3, 1 + 54 * 3, 1 + 81 * 3});
    room("ip_hexq_history", "r", 4 * 27 * 3);
    room("ip_hexq_dmgb", "r", 4 * 8);
    room("ip_reg_hexq", "i", 4);
    room("ip_reg_eps_hexq", "r", 4 * regularization_stats_width);
    // The marker is written directly, without init_regularization, so this fixture needs no
    // element sets or command entries.
    ia[ip_reg_hexq] = 1;
    for (int32_t k = 1; k <= 8; ++k) ra[ip_hexq_dmgb + k - 1] = 0.1 * k;
    for (int32_t k = 9; k <= 32; ++k) ra[ip_hexq_dmgb + k - 1] = 9.0;
    ra[ip_hexq_history + 26 * 3 + 1] = 0.25;  // plastic strain of point 27
    regularization_active = 1;
  }
  void TearDown() override {
    regularization_active = 0;
    corner_damage_used = 0;
    ModelTest::TearDown();
  }
};

TEST_F(RegularizationCornerDamageTest, ReadsOnlyTheCornerValuesTheElementKeeps) {
  struct Case {
    int32_t flag;
    double largest_corner_damage;
  };
  // Both rounds use the same model data and differ only in the flag. The second round also shows
  // that the scan replaces the 0.8 left in s[2] by the first.
  for (const Case c : {Case{1, 0.8}, Case{0, 0.0}}) {
    SCOPED_TRACE(c.flag);
    corner_damage_used = c.flag;
    regularization_element_stats();
    double s[5];
    get_regularization_stats(1, 4, s);
    EXPECT_DOUBLE_EQ(s[2], c.largest_corner_damage) << "without the flag no material keeps corner damage";
    EXPECT_DOUBLE_EQ(s[3], 0.25);
    EXPECT_EQ(s[4], 0.0) << "point 27 is no corner point and keeps no second damage";
  }
}

}  // namespace
