// Heat-affected zone initial state on a slab fixture: a 10 x 10 square face
// at z = 0 bounds the source part; the receiving part's points stand above
// its middle, so each distance is 0.999 times the height.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/model_counts.h"
#include "maths/ip_shape_tables.h"
#include "input/card_reader.h"
#include "model/geometry/haz_initial_state.h"
#include "state/set_counts.h"
#include "state/setup_counts.h"
#include "numerics/curves/curve_fixture.h"
#include "state/mesh_counts.h"

namespace {

struct Update {
  int32_t element, family, point;
  double v1, v2;
};

class HazInitialStateTest : public CurveTest {
 protected:
  void SetUp() override {
    CurveTest::SetUp();
    // Nodes 1-4: the source square at z = 0; 5-8: a square at z = 20 on a
    // third part; 9-12: the receiving points at heights 1, 2, 10 and 10.5.
    n_nodes = 12;
    put_r("ip_node_coord", {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0,
                            0, 0, 20, 10, 0, 20, 10, 10, 20, 0, 10, 20,
                            5, 5, 1, 5, 5, 2, 5, 5, 10, 5, 5, 10.5});
    // Linear tetrahedra, their point at the mean of their nodes: 1 the
    // source, 2 the third part, 3-6 the receiving part (all four nodes on
    // one point).
    element_count[family_tetl] = 6;
    for (double& v : ip_shape_value_tables.tetl) v = 0.25;
    put_i("ip_tetl_node", {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11,
                           12, 12, 12, 12});
    put_i("ip_tetl_pid", {1, 3, 2, 2, 2, 2});
    n_parts = 3;
    put_i("ip_part_i2u", {1, 2, 3});
    // Faces: 1 the source square (exterior, one owner of the source), 2 the
    // square of the third part, 3 the source square again, interior.
    n_faces = 3;
    put_i("ip_face_1", {1, 2, 3, 4, 2, 0, 5, 6, 7, 8, 2, 0, 1, 2, 3, 4, 2, 0});
    put_i("ip_face_2", {1, 2, 3, 5});
    put_i("ip_face_3", {1, 1, 2, 1, 1, 1, 1, 1});
    put_i("ip_face_ext", {1, 1, 0});
    // Part set 50 holds part 2.
    n_part_sets = 1;
    command_count[11] = 1;
    geometry_part_sets_built = 1;
    put_i("ip_part_set_id", {50});
    put_i("ip_part_set_ptr", {1, 2});
    put_i("ip_part_set_list", {2});
    // Curve 101 rises to its largest value at 3; curve 102 reaches 0 at 2.
    add_tabulated(101, {{0, 0.5}, {3, 1.0}});
    add_tabulated(102, {{0, 0.2}, {2, 0.0}});
    haz_history_update = [this](int32_t element, int32_t family, int32_t point, double v1, double v2) {
      updates.push_back({element, family, point, v1, v2});
    };
  }
  void TearDown() override {
    haz_history_update = nullptr;
    n_faces = n_part_sets = geometry_part_sets_built = 0;
    n_parts = 0;
    CurveTest::TearDown();
  }
  static void add_entry(std::vector<int32_t> fields) {
    put_i("ip_ikey", fields, command_initial_state_haz);
    put_i("ip_ipos", {1, 5 + command_count[command_initial_state_haz]}, command_initial_state_haz);
    ++command_count[command_initial_state_haz];
  }
  std::vector<Update> updates;
};

TEST_F(HazInitialStateTest, DistancesAndValuesOnASlab) {
  add_entry({6, 1, 7, 50, 101, 102});
  init_state_haz();
  struct Expected {
    int32_t element;
    double v1, v2;
    const char* why;
  };
  // Reach 3 (largest value of curve 1; curve 2's zero at 2 is below it);
  // far values (curve 1 at 3, 0).
  const Expected expected[] = {
      {3, 0.5 + 0.999 / 6.0, 0.2 - 0.0999, "height 1: d = 0.999"},
      {4, 0.5 + 1.998 / 6.0, 0.2 - 0.1998, "height 2: d = 1.998"},
      {5, 0.5 + 9.99 / 6.0, 0.2 - 0.999, "height 10: beyond the reach, computed, the new reference"},
      {6, 1.0, 0.0, "height 10.5: 0.5 from the reference at 9.99, so beyond the reach: far values"},
  };
  ASSERT_EQ(updates.size(), 4u) << "one point each of the receiving part's four elements";
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(updates[k].element, expected[k].element) << expected[k].why;
    EXPECT_EQ(updates[k].family, 1);
    EXPECT_EQ(updates[k].point, 1);
    EXPECT_NEAR(updates[k].v1, expected[k].v1, 1e-12) << expected[k].why;
    EXPECT_NEAR(updates[k].v2, expected[k].v2, 1e-12) << expected[k].why;
  }
  EXPECT_DOUBLE_EQ(haz_distance, 9.99) << "the last distance computed";
}

TEST_F(HazInitialStateTest, SourceWithoutExteriorFacesTakesTheFarValues) {
  ia[ip_face_ext] = 0;
  add_entry({6, 1, 6, 2, 101, 0});
  init_state_haz();
  ASSERT_EQ(updates.size(), 4u);
  for (const Update& u : updates) {
    EXPECT_EQ(u.v1, 1.0) << "curve 1 at the reach, not extrapolated to 1e20";
    EXPECT_EQ(u.v2, 0.0);
  }
  const std::string records = [this] {
    std::ifstream in(file("kestova.err"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }();
  EXPECT_NE(records.find("#W#INITIAL_STATE_HAZ#"), std::string::npos);
  EXPECT_NE(records.find("No external face in part"), std::string::npos);
}

TEST_F(HazInitialStateTest, BadEntriesStop) {
  struct Case {
    std::vector<int32_t> fields;
    const char* regex;
  };
  const Case cases[] = {
      {{8, 1, 6, 2, 101, 0}, "INITIAL_STATE_HAZ at line 5,1(.|\n)*Invalid entity type"},
      {{6, 1, 6, 9, 101, 0}, "INITIAL_STATE_HAZ at line 5,4(.|\n)*Invalid part ID"},
      {{6, 1, 7, 9, 101, 0}, "INITIAL_STATE_HAZ at line 5,4(.|\n)*Invalid part set ID"},
      {{6, 1, 6, 2, 101, 777}, "INITIAL_STATE_HAZ at line 5,7(.|\n)*Invalid curve/function ID"},
  };
  for (const Case& c : cases) {
    EXPECT_DB_STOP(
        {
          add_entry(c.fields);
          init_state_haz();
        },
        c.regex);
  }
}

TEST_F(HazInitialStateTest, WithoutTheHistoryUpdateTheCommandIsNotAvailable) {
  haz_history_update = nullptr;
  add_entry({6, 1, 6, 2, 101, 0});
  EXPECT_DB_STOP(init_state_haz(), "INITIAL_STATE_HAZ.*not available in this build");
}

}  // namespace
