// Paths: records, ID map, transformed points, ID checks.
#include "numerics/curves/paths.h"

#include <gtest/gtest.h>

#include <vector>

#include "numerics/curves/curve_fixture.h"

namespace {

// Checks that path commands become records, an ID map and one shared list of points. add_path
// writes a command's integers and reals, and set_up_paths then sizes the arrays and runs
// read_paths on them. The helpers record and point read the result back with numbers that count
// from 1.
class PathsTest : public CurveTest {
 public:
  void add_path(int32_t id, int32_t transform, const std::vector<double>& xyz) {
    put_i("ip_ikey", {id, transform, -14378}, command_path);
    std::vector<double> reals = xyz;
    // The -1e20 follows the last coordinate, so a path without points still puts down one real.
    reals.push_back(-1e20);
    put_r("ip_rkey", reals, command_path);
    put_i("ip_ipos", {0, 10 * ++command_count[command_path]}, command_path);
  }

  void set_up_paths() {
    int32_t values = 0, max_id = 0;
    // This has to come first, because its two results give the room for the points and for the ID
    // map. The map is indexed by ID, so it needs the largest ID and not the number of paths.
    path_sizes(values, max_id);
    room("ip_lc3d_idat", "i", 10 * n_paths);
    room("ip_lc3d_rdat", "r", 10 * n_paths);
    room("ip_lc3d_u2i", "i", max_id);
    room("ip_lc3d_val", "r", values);
    read_paths();
  }

  static std::vector<int32_t> record(int32_t i) {
    // The three fields read are the ID, the first point and the last point.
    return {ia[ip_lc3d_idat + 10 * (i - 1)], ia[ip_lc3d_idat + 10 * (i - 1) + 1],
            ia[ip_lc3d_idat + 10 * (i - 1) + 2]};
  }
  static std::vector<double> point(int32_t p) {
    return {ra[ip_lc3d_val + 3 * (p - 1)], ra[ip_lc3d_val + 3 * (p - 1) + 1],
            ra[ip_lc3d_val + 3 * (p - 1) + 2]};
  }
};
using PathsDeathTest = PathsTest;

TEST_F(PathsTest, RecordsMapAndTransformedPoints) {
  // Transformation entry 1: move by (0, 0, 1).
  put_r("ip_transform_rdat", {0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  put_i("ip_transform_idat", {0, 0, 0, 0, 0});
  add_path(4, 0, {0, 0, 0, 1, 0, 0});
  add_path(9, 1, {0, 1, 0, 0, 2, 0, 0, 3, 0});
  add_path(2, 0, {});
  set_up_paths();
  EXPECT_EQ(n_paths, 3);
  EXPECT_EQ(record(1), (std::vector<int32_t>{4, 1, 2}));
  // Points are numbered through all paths: the first path takes 1 and 2, this one 3 to 5, and the
  // empty one gets 6, 5.
  EXPECT_EQ(record(2), (std::vector<int32_t>{9, 3, 5}));
  EXPECT_EQ(record(3), (std::vector<int32_t>{2, 6, 5})) << "no points: last one below first";
  EXPECT_EQ(point(2), (std::vector<double>{1, 0, 0})) << "untransformed path";
  EXPECT_EQ(point(3), (std::vector<double>{0, 1, 1})) << "moved by its transformation";
  EXPECT_EQ(point(5), (std::vector<double>{0, 3, 1}));
  EXPECT_EQ(ia[ip_lc3d_u2i + 9 - 1], 2);
  EXPECT_EQ(ia[ip_lc3d_u2i + 2 - 1], 3);
  // No path has ID 5, though it lies below the largest ID, so its map entry stays 0.
  EXPECT_EQ(ia[ip_lc3d_u2i + 5 - 1], 0);
}

TEST_F(PathsDeathTest, BadIdsStop) {
  add_path(5, 0, {0, 0, 0});
  add_path(5, 0, {1, 0, 0});
  EXPECT_RUN_STOPS(set_up_paths());
  EXPECT_NE(error_file_text().find("Multiply defined curve/function ID"), std::string::npos);
  // The fixture is cycled by hand so that the second case does not start with the two paths of ID
  // 5.
  TearDown();
  SetUp();
  add_path(0, 0, {0, 0, 0});
  EXPECT_RUN_STOPS(set_up_paths());
  EXPECT_NE(error_file_text().find("Invalid curve/function ID"), std::string::npos);
}

}  // namespace
