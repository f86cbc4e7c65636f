// The legacy node-to-face check on flat faces: gaps and local coordinates,
// the acceptance band with its penalty ramp, the facing test, the
// initial-penetration record at time 0, and the node order of reversed
// faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "contact/legacy_node_face_check.h"
#include "database/model_fixture.h"
#include "run/run_control.h"

namespace {

// Face 1: the unit square z = 0 facing +z (nodes 1-4), face 2: the
// triangle (0,0,0), (1,0,0), (0,1,0) facing +z (nodes 1, 2, 4). Node 5 is
// the slave node, its normal facing down unless a test turns it.
class LegacyNodeFaceCheck : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    n_nodes = 5;
    n_faces = 2;
    put_r("ip_node_coord", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.3, 0.4, 0.0});
    put_r("ip_node_norm", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, -1});
    put_r("ip_face_norm", {0, 0, 1, 0, 0, 1});
    put_r("ip_face_area", {1.0, 0.5});
    put_i("ip_face_ext", {1, 1});
    sim_time = 1e-3;
    time_step = 1e-6;
  }
  void TearDown() override {
    sim_time = 0.0;
    time_step = 1e-20;
    ModelTest::TearDown();
  }
  void place_slave(double x, double y, double z) {
    ra[ip_node_coord + 12] = x;
    ra[ip_node_coord + 13] = y;
    ra[ip_node_coord + 14] = z;
  }
  LegacyFaceCheck check_of(int32_t face, double tolerance) {
    LegacyFaceCheck c;
    c.node = 5;
    for (int d = 0; d < 3; ++d) c.x[d] = ra[ip_node_coord + 12 + d];
    c.face = face;
    c.type = face == 1 ? 2 : 1;
    const int32_t quad[4] = {1, 2, 3, 4}, tri[3] = {1, 2, 4};
    if (face == 1) std::copy_n(quad, 4, c.nodes);
    else std::copy_n(tri, 3, c.nodes);
    c.tolerance = tolerance;
    c.max_initial = 0.05;
    c.initial_vector = initial_;
    return c;
  }
  double initial_[3] = {};
};

TEST_F(LegacyNodeFaceCheck, GapsAndLocalCoordinatesOnFlatFaces) {
  place_slave(0.3, 0.4, -0.004);
  LegacyFaceCheck quad = check_of(1, 0.01);
  check_node_face_tracked(quad);
  EXPECT_NEAR(quad.gap, -0.004, 1e-12);
  EXPECT_NEAR(quad.local[0], -0.4, 1e-9);
  EXPECT_NEAR(quad.local[1], -0.2, 1e-9);
  EXPECT_NEAR(quad.normal[2], 1.0, 1e-12);
  // Bilinear weights at (0.3, 0.4).
  EXPECT_NEAR(quad.weights[0], 0.7 * 0.6, 1e-9);
  EXPECT_NEAR(quad.weights[1], 0.3 * 0.6, 1e-9);
  EXPECT_NEAR(quad.weights[2], 0.3 * 0.4, 1e-9);
  EXPECT_NEAR(quad.weights[3], 0.7 * 0.4, 1e-9);
  EXPECT_EQ(quad.flag, 1);

  place_slave(0.2, 0.3, -0.004);
  LegacyFaceCheck tri = check_of(2, 0.01);
  check_node_face_tracked(tri);
  EXPECT_NEAR(tri.gap, -0.004, 1e-12);
  EXPECT_NEAR(tri.local[0], 0.5, 1e-9);
  EXPECT_NEAR(tri.local[1], 0.2, 1e-9);
  EXPECT_NEAR(tri.local[2], 0.3, 1e-9);
  EXPECT_NEAR(tri.weights[0] + tri.weights[1] + tri.weights[2], 1.0, 1e-12);
  EXPECT_EQ(tri.flag, 1);
}

TEST_F(LegacyNodeFaceCheck, AcceptanceBandAndRamp) {
  // Tolerance 0.01, max initial penetration 0.05, near limit 0.5 (half the
  // square's side).
  const struct Case {
    double z;
    int32_t flag;
    double ramp;
  } cases[] = {
      {0.005, 1, 1.0}, {-0.005, 1, 1.0}, {-0.03, 1, 0.4}, {-0.2, -1, 0.0}, {-0.6, 0, 0.0}, {0.02, 0, 0.0},
  };
  for (const Case& c : cases) {
    place_slave(0.5, 0.5, c.z);
    LegacyFaceCheck check = check_of(1, 0.01);
    check_node_face_tracked(check);
    EXPECT_EQ(check.flag, c.flag) << "z = " << c.z;
    if (c.flag == 1) {
      EXPECT_NEAR(check.ramp, c.ramp, 1e-9) << "z = " << c.z;
    }
  }
}

TEST_F(LegacyNodeFaceCheck, FacingTestRefusesAlikeNormalsExceptForFreeNodes) {
  place_slave(0.5, 0.5, -0.001);
  ra[ip_node_norm + 14] = 1.0;  // the slave node faces up like the face
  for (const int32_t face : {1, 2}) {
    LegacyFaceCheck attached = check_of(face, 0.01);
    check_node_face_tracked(attached);
    EXPECT_EQ(attached.flag, 0) << face;
    EXPECT_EQ(attached.gap, 1e10) << face;
    LegacyFaceCheck free_node = check_of(face, 0.01);
    free_node.free_node = 1;
    check_node_face_tracked(free_node);
    EXPECT_EQ(free_node.flag, 1) << face;
  }
}

TEST_F(LegacyNodeFaceCheck, InitialPenetrationRecordAtTimeZero) {
  sim_time = 0.0;
  const struct Case {
    double z;
    int32_t recorded_flag;
  } cases[] = {{-0.005, 1}, {-0.02, 0}};
  for (const Case& c : cases) {
    initial_[0] = initial_[1] = initial_[2] = 0.0;
    place_slave(0.5, 0.5, c.z);
    LegacyFaceCheck check = check_of(1, 0.0002);
    double safe = 1e10;
    int32_t flag = 7;
    check_node_face_candidate(check, safe, flag);
    EXPECT_EQ(check.flag, 1) << c.z;
    EXPECT_EQ(flag, c.recorded_flag) << c.z;
    EXPECT_NEAR(initial_[2], c.z, 1e-12) << c.z;
    EXPECT_LE(safe, std::fabs(c.z) + 1e-12);
  }
  // A later candidate farther away keeps the closer record.
  place_slave(0.5, 0.5, -0.03);
  LegacyFaceCheck farther = check_of(1, 0.0002);
  double safe = 1e10;
  int32_t flag = 5;
  check_node_face_candidate(farther, safe, flag);
  EXPECT_EQ(flag, 5);
  EXPECT_NEAR(initial_[2], -0.02, 1e-12);
}

TEST_F(LegacyNodeFaceCheck, InitialOffsetTakesTheStartingPenetration) {
  sim_time = 0.0;
  place_slave(0.5, 0.5, -0.03);
  LegacyFaceCheck check = check_of(1, 0.0002);
  check.offset = 0.1;
  check_node_face_tracked(check);
  EXPECT_NEAR(check.gap, 0.0, 1e-12);
  LegacyFaceCheck none = check_of(1, 0.0002);
  check_node_face_tracked(none);
  EXPECT_NEAR(none.gap, -0.03, 1e-12);
}

TEST(ReverseFaceNodes, EveryFaceTypeKeepsEdgeAndInteriorNodesInPlace) {
  const struct Case {
    int32_t type;
    std::vector<int32_t> expected;
  } cases[] = {
      {1, {3, 2, 1, 1}},
      {2, {4, 3, 2, 1}},
      {3, {3, 2, 1, 5, 4, 6}},
      {4, {4, 3, 2, 1, 7, 6, 5, 8, 9}},
      {5, {3, 2, 1, 7, 6, 5, 4, 9, 8, 10}},
      {6, {4, 3, 2, 1, 10, 9, 8, 7, 6, 5, 12, 11, 16, 15, 14, 13}},
      {7, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    int32_t nodes[16];
    for (int32_t k = 0; k < 16; ++k) nodes[k] = k + 1;
    reverse_face_nodes(nodes, c.type);
    EXPECT_EQ(std::vector<int32_t>(nodes, nodes + c.expected.size()), c.expected) << "type " << c.type;
  }
}

}  // namespace
