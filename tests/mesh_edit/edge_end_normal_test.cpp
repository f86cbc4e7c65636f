// Edge-end normals: face groups around a node on a flat region, a crease
// and a box corner, a thin sheet's opposite faces, and a node without faces.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh_edit/edge_end_normal.h"
#include "mesh_edit/mesh_edit_fixture.h"

namespace {

class EdgeEndNormal : public MeshEditTest {
 protected:
  EdgeEnd end_at(int32_t node, int32_t other, double degrees) {
    EdgeEnd end;
    end.node = node;
    end.other = other;
    end.part = 1;
    end.angle_limit = degrees * 3.141592653589793 / 180.0;
    return end;
  }
  // Two unit hexahedra side by side along x (nodes 1-12), one part.
  void two_blocks() {
    std::vector<double> coords = box_corners(1, 1, 1);
    coords.insert(coords.end(), {2, 0, 0, 2, 1, 0, 2, 0, 1, 2, 1, 1});
    build_mesh(12, {{2, hex_a}, {2, hex_b}}, coords);
    put_i("ip_hexl_pid", {1, 1});
  }
  static std::vector<double> v(const double* p) { return {p[0], p[1], p[2]}; }
};

TEST_F(EdgeEndNormal, AnEdgeAlongACreaseTakesTheSurfaceItRunsIn) {
  two_blocks();
  SmoothingSettings settings;
  // Node 6 (1,0,1) towards node 7 (1,1,1): the two top faces and the two
  // front faces meet at the crease y = 0, z = 1, two groups at 45 degrees,
  // each flat. The front faces face along the edge (a cap), so the edge
  // takes the top: normal +z, no arc angle.
  EdgeEnd end = end_at(6, 7, 45);
  edge_end_normal(end, settings);
  EXPECT_EQ(end.mode, end_mode_flat);
  EXPECT_EQ(end.cap, 1);
  EXPECT_EQ(v(end.normal), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(end.angle, 0.0);
}

TEST_F(EdgeEndNormal, ABoxCornerTakesTheCrossProductOfTheOtherTwoGroups) {
  build_mesh(8, {{2, {1, 2, 3, 4, 5, 6, 7, 8}}}, box_corners(1, 1, 1));
  put_i("ip_hexl_pid", {1});
  SmoothingSettings settings;
  // Corner 7 (1,1,1) towards 6 (1,0,1): faces x = 1, y = 1, z = 1, each its
  // own (flat) group at 45 degrees. The y = 1 face faces along the edge: a
  // cap. The first group (x = 1) is chosen, and being nearly perpendicular
  // to both others its normal becomes their cross product, oriented like it.
  EdgeEnd end = end_at(7, 6, 45);
  edge_end_normal(end, settings);
  EXPECT_EQ(end.mode, end_mode_flat);
  EXPECT_EQ(end.cap, 1);
  EXPECT_EQ(v(end.normal), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(end.angle, 0.0);
  // The edge lies in the faces x = 1 and z = 1: their normals' unit sum.
  const double s = 1 / std::sqrt(2.0);
  EXPECT_LT(distance(end.edge_face_normal, {s, 0, s}), 1e-15);
}

TEST_F(EdgeEndNormal, AWideLimitJoinsTheFacesOfACornerIntoOneGroup) {
  build_mesh(8, {{2, {1, 2, 3, 4, 5, 6, 7, 8}}}, box_corners(1, 1, 1));
  put_i("ip_hexl_pid", {1});
  SmoothingSettings settings;
  EdgeEnd end = end_at(7, 6, 100);
  edge_end_normal(end, settings);
  const double s = 1 / std::sqrt(3.0);
  EXPECT_LT(distance(end.normal, {s, s, s}), 1e-15);
  // The normal leans along the edge by asin(1/sqrt 3): twice that.
  EXPECT_NEAR(end.angle, 2 * std::asin(s), 1e-15);
}

TEST_F(EdgeEndNormal, ANodeWithoutFacesHasNoNormal) {
  build_mesh(9, {{2, {1, 2, 3, 4, 5, 6, 7, 8}}}, box_corners(1, 1, 1));
  put_i("ip_hexl_pid", {1});
  SmoothingSettings settings;
  EdgeEnd end = end_at(9, 1, 45);
  edge_end_normal(end, settings);
  EXPECT_EQ(v(end.normal), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(end.angle, 0.0);
}

}  // namespace
