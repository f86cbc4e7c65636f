// The material directions of a result state: which materials keep how many
// directions, the per-element average of the pushed-forward point
// directions, the group lists, and the blocks 1056 and 1057 read back.
#include "output/result_material_directions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "database/integration_point_state.h"
#include "database/history_tables.h"
#include "output/result_model_fixture.h"
#include "state/run_control.h"

namespace {

constexpr int32_t points = 8;
constexpr int32_t stride = 26 * points;  // history values per element

// The 10 x 10 x 10 block with part 7 of type 3 (material 31: three
// directions from history 16) and part 8 of the layered type 26 (material
// 32: axes a and b from history 2, plies at 0 and 90 degrees). User element
// IDs run backwards (element e has 6001 - e); element 4 has failed. The
// point directions of the type-3 elements are set below.
// The deformation gradient is the shear x += y at every point; the initial
// one is the identity.
class MaterialDirectionsTest : public ResultModelTest {
 protected:
  void SetUp() override {
    ResultModelTest::SetUp();
    build_block(false);
    saved_3_ = his_pos_material_direction[3];
    saved_26_ = his_pos_material_direction[26];
    his_length[3] = 26;
    his_length[26] = 26;  // the same stride as type 3 keeps the fixture simple
    his_pos_material_direction[3] = 16;
    his_pos_material_direction[26] = 2;
    ia[ip_mat_type] = 3;
    ia[ip_mat_type + 1] = 26;
    put_i("ip_mat_i2u", {31, 32});
    std::vector<double> parameters(200, 0.0);
    parameters[100 + 14] = 2.0;                     // ply count
    parameters[100 + 15] = 0.0;                     // first ply angle
    parameters[100 + 16] = std::numbers::pi / 2.0;  // second ply angle
    put_r("ip_mat_parm", parameters);

    const int32_t count = n * n * n;
    std::vector<int32_t> ids, lochis;
    std::vector<double> history, shear, identity;
    for (int32_t e = 1; e <= count; ++e) {
      ids.push_back(6001 - e);
      lochis.push_back(1 + stride * (e - 1));
      const bool layered = e % 2 == 1;
      for (int32_t p = 0; p < points; ++p) {
        std::vector<double> values(26, 0.0);
        if (layered) {
          values[1] = 1.0;  // a = (1, 0, 0)
          values[5] = 1.0;  // b = (0, 1, 0)
        } else {
          // First direction (2, 0, 0) at points 1 to 4, (0, 1, 0) at 5 to
          // 8; second (0, 3, 0); third (0, 0, 1).
          if (p < 4) values[15] = 2.0; else values[16] = 1.0;
          values[19] = 3.0;
          values[23] = 1.0;
        }
        history.insert(history.end(), values.begin(), values.end());
        shear.insert(shear.end(), {1, 0, 0, 1, 1, 0, 0, 0, 1});
        identity.insert(identity.end(), {1, 0, 0, 0, 1, 0, 0, 0, 1});
      }
    }
    ia[ip_hexl_fail + 3] = 1;
    for (int32_t e = 0; e < count; ++e) ia[ip_hexl_i2u + e] = ids[e];
    put_i("ip_hexl_lochis", lochis);
    put_r("ip_hexl_history", history);
    put_r("ip_hexl_fmat", shear);
    put_r("ip_hexl_ini_fmat", identity);
    // Element results the writer reads besides the directions.
    room("ip_hexl_stress", "r", 6 * points * count);
    room("ip_hexl_strain", "r", 6 * points * count);
    room("ip_hexl_deps", "r", 6 * points * count);
    put_r("ip_hexl_rmat", identity);
    room("ip_node_free", "i", n_nodes);
    room("ip_node_pressure", "s", n_nodes);
    room("ip_node_velo", "r", 3 * n_nodes);
    put_r("ip_node_ini_coord", std::vector<double>(ra + ip_node_coord, ra + ip_node_coord + 3 * n_nodes));
    step_clock.time = 0.5;
  }
  void TearDown() override {
    his_pos_material_direction[3] = saved_3_;
    his_pos_material_direction[26] = saved_26_;
    step_clock.time = 0.0;
    ResultModelTest::TearDown();
  }

  int32_t saved_3_ = 0, saved_26_ = 0;
};

constexpr double r = 0.70710678118654752;  // 1 / sqrt(2)

void expect_vector(const double* v, std::array<double, 3> expected, const std::string& what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], expected[k], 1e-12) << what << " component " << k;
}

}  // namespace

TEST_F(MaterialDirectionsTest, DirectionCountsByMaterialType) {
  const struct {
    int32_t type;
    std::vector<double> fractions;  // parameters 19 to 22 (type 44)
    double plies;                   // parameter 15 (type 26)
    int32_t expected;
  } cases[] = {{3, {}, 0, 3},      {6, {}, 0, 3},  {9, {}, 0, 3},
               {33, {}, 0, 3},     {26, {}, 2.4, 2}, {26, {}, 2.6, 3},
               {26, {}, -1.0, 0},  {44, {0.5, 0.0, 0.3, 0.0}, 0, 2},
               {2, {}, 0, 0}};
  for (const auto& c : cases) {
    const int32_t saved = his_pos_material_direction[c.type];
    his_pos_material_direction[c.type] = 2;
    const int32_t saved_length = his_length[c.type];
    his_length[c.type] = 20;
    ia[ip_mat_type] = c.type;
    ra[ip_mat_parm + 14] = c.plies;
    for (size_t k = 0; k < 4; ++k) ra[ip_mat_parm + 18 + k] = k < c.fractions.size() ? c.fractions[k] : 0.0;
    EXPECT_EQ(material_direction_count(1), c.expected) << "type " << c.type;
    his_pos_material_direction[c.type] = 0;
    EXPECT_EQ(material_direction_count(1), 0) << "type " << c.type << " without a direction block";
    his_pos_material_direction[c.type] = saved;
    his_length[c.type] = saved_length;
  }
}

// Each point's direction is pushed forward and normalised before the
// average: points 1 to 4 give (1, 0, 0), points 5 to 8 (1, 1, 0)/sqrt 2.
TEST_F(MaterialDirectionsTest, ElementDirectionIsTheNormalisedMeanOfThePushedPointDirections) {
  double d[3];
  element_material_direction(2, 2, 1, d);
  const double x = 1.0 + r, y = r, length = std::sqrt(x * x + y * y);
  expect_vector(d, {x / length, y / length, 0.0}, "first direction");
  element_material_direction(2, 2, 2, d);
  expect_vector(d, {r, r, 0.0}, "second direction, sheared");
  element_material_direction(2, 2, 3, d);
  expect_vector(d, {0.0, 0.0, 1.0}, "third direction");
  // The layered type: ply j is cos(angle) a + sin(angle) b.
  element_material_direction(1, 2, 1, d);
  expect_vector(d, {1.0, 0.0, 0.0}, "ply at 0 degrees");
  element_material_direction(1, 2, 2, d);
  expect_vector(d, {r, r, 0.0}, "ply at 90 degrees, sheared");
  // At time 0 the initial deformation gradient (here the identity) applies.
  step_clock.time = 0.0;
  element_material_direction(2, 2, 2, d);
  expect_vector(d, {0.0, 1.0, 0.0}, "second direction at time 0");
  // A point without directions adds nothing, and no direction is not a NaN.
  for (int64_t k = 0; k < stride; ++k) ra[ip_hexl_history + stride + k] = 0.0;
  element_material_direction(2, 2, 1, d);
  expect_vector(d, {0.0, 0.0, 0.0}, "no directions stored");
}

TEST_F(MaterialDirectionsTest, GroupsListLiveElementsInUserIdOrderAndReadBack) {
  const MaterialDirections directions = material_direction_arrays();
  ASSERT_EQ(directions.group_count, 2);
  EXPECT_EQ(directions.material_ids, (std::vector<int32_t>{31, 32}));
  EXPECT_EQ(directions.directions_per_element, (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(directions.element_start, (std::vector<int32_t>{1, 500, 1000})) << "element 4 has failed";
  EXPECT_EQ(directions.vector_start, (std::vector<int32_t>{1, 1 + 499 * 3, 1 + 499 * 3 + 500 * 2}));
  ASSERT_EQ(directions.elements.size(), 999u);
  ASSERT_EQ(directions.vectors.size(), 3u * (499 * 3 + 500 * 2));
  EXPECT_EQ(directions.elements[0], 5001) << "element 1000, the lowest user ID of type 3";
  EXPECT_TRUE(std::is_sorted(directions.elements.begin(), directions.elements.begin() + 499));
  EXPECT_TRUE(std::is_sorted(directions.elements.begin() + 499, directions.elements.end()));
  EXPECT_EQ(std::count(directions.elements.begin(), directions.elements.end(), 6001 - 4), 0);

  // Through the writer: blocks 1056 and 1057 of both groups, read back.
  ResultWriter writer(path(), ResultWriterSettings{}, {});
  write_mesh_section(writer, true);
  writer.directions = directions;
  write_state(writer, 0.5f, 1e-6f, 0);
  const StoredResultFile state = read_result_file(make_state_file_name(path(), 0), false, 0);
  std::vector<const StoredBlock*> element_blocks, vector_blocks;
  for (const StoredBlock& block : state.blocks) {
    if (body_int32(block.body, 0) == 1056) element_blocks.push_back(&block);
    if (body_int32(block.body, 0) == 1057) vector_blocks.push_back(&block);
  }
  ASSERT_EQ(element_blocks.size(), 2u);
  ASSERT_EQ(vector_blocks.size(), 2u);
  const byte_vector& ids = element_blocks[0]->body;
  ASSERT_EQ(ids.size(), 12u + 4u * 499u);
  EXPECT_EQ(body_int32(ids, 8), 31);
  // The last type-3 entry is element 2 (user ID 5999).
  EXPECT_EQ(body_int32(ids, 12 + 4 * 498), 5999);
  const byte_vector& vectors = vector_blocks[0]->body;
  ASSERT_EQ(vectors.size(), 16u + 4u * 9u * 499u);
  EXPECT_EQ(body_int32(vectors, 8), 31);
  EXPECT_EQ(body_int32(vectors, 12), 3);
  const uint64_t last = 16 + 4 * 9 * 498;
  const double x = 1.0 + r, y = r, length = std::sqrt(x * x + y * y);
  EXPECT_FLOAT_EQ(body_float(vectors, last), static_cast<float>(x / length));
  EXPECT_FLOAT_EQ(body_float(vectors, last + 12), static_cast<float>(r)) << "second direction";
  EXPECT_FLOAT_EQ(body_float(vectors, last + 32), 1.0f) << "third direction, z";
  const byte_vector& plies = vector_blocks[1]->body;
  EXPECT_EQ(body_int32(plies, 8), 32);
  EXPECT_EQ(body_int32(plies, 12), 2);
  ASSERT_EQ(plies.size(), 16u + 4u * 6u * 500u);
}
