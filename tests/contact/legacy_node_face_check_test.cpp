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
#include "maths/face_shape.h"
#include "state/run_control.h"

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
    step_clock.time = 1e-3;
    step_clock.step = 1e-6;
  }
  void TearDown() override {
    step_clock.time = 0.0;
    step_clock.step = 1e-20;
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
  step_clock.time = 0.0;
  // Every penetration keeps its flag, deeper than 1 % of the face size too
  // (it was recorded with flag 0 there, and its node never reported): held
  // within the band, released beyond it (max initial penetration 0.05) up to
  // the near limit.
  const struct Case {
    double z;
    int32_t flag;
  } cases[] = {{-0.005, 1}, {-0.02, 1}, {-0.2, -1}};
  for (const Case& c : cases) {
    initial_[0] = initial_[1] = initial_[2] = 0.0;
    place_slave(0.5, 0.5, c.z);
    LegacyFaceCheck check = check_of(1, 0.0002);
    double safe = 1e10;
    int32_t flag = 7;
    check_node_face_candidate(check, safe, flag);
    EXPECT_EQ(check.flag, c.flag) << c.z;
    const int32_t recorded_flag = c.flag;
    EXPECT_EQ(flag, recorded_flag) << c.z;
    EXPECT_NEAR(initial_[2], c.z, 1e-12) << c.z;
    EXPECT_LE(safe, std::fabs(c.z) + 1e-12);
  }
  // A later candidate farther away keeps the closer record.
  initial_[0] = initial_[1] = 0.0;
  initial_[2] = -0.02;
  place_slave(0.5, 0.5, -0.03);
  LegacyFaceCheck farther = check_of(1, 0.0002);
  double safe = 1e10;
  int32_t flag = 5;
  check_node_face_candidate(farther, safe, flag);
  EXPECT_EQ(flag, 5);
  EXPECT_NEAR(initial_[2], -0.02, 1e-12);
}

TEST_F(LegacyNodeFaceCheck, InitialOffsetTakesTheStartingPenetration) {
  step_clock.time = 0.0;
  place_slave(0.5, 0.5, -0.03);
  LegacyFaceCheck check = check_of(1, 0.0002);
  check.offset = 0.1;
  check_node_face_tracked(check);
  EXPECT_NEAR(check.gap, 0.0, 1e-12);
  LegacyFaceCheck none = check_of(1, 0.0002);
  check_node_face_tracked(none);
  EXPECT_NEAR(none.gap, -0.03, 1e-12);
}

// Curved faces of order 2 and 3 whose nodes lie on a polynomial surface
// z = f(x, y) that the face's own functions reproduce exactly: the unit
// square for quadrilaterals (x = (xi + 1) / 2), the triangle (0,0), (1,0),
// (0,1) for triangles. The node places are found from the face functions
// themselves (where node k's function is 1), so the test does not restate
// the node order.
struct CurvedCase {
  int32_t type;
  double (*surface)(double, double);
  double x, y;  // slave position in the plane
};

double quadratic_cap(double x, double y) { return 0.08 * x * (1.0 - x) + 0.05 * y * y - 0.03 * x * y; }
double cubic_cap(double x, double y) { return 0.1 * x * x * (1.0 - x) + 0.06 * x * y * y - 0.04 * y; }

// Local coordinates of node k of a face type (triangles: three area
// coordinates; quadrilaterals: xi, eta).
std::vector<double> node_local(int32_t type, int32_t k) {
  const double picks[] = {-1.0, -1.0 / 3.0, 0.0, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0};
  double values[16];
  for (const double a : picks)
    for (const double b : picks) {
      std::vector<double> local = type % 2 == 1 ? std::vector<double>{a, b, 1.0 - a - b} : std::vector<double>{a, b, 0.0};
      if (type % 2 == 1 && (a < 0.0 || b < 0.0 || local[2] < -1e-12)) continue;
      face_shape_values(local.data(), type, values);
      if (std::fabs(values[k] - 1.0) < 1e-9) return local;
    }
  ADD_FAILURE() << "no place found for node " << k << " of type " << type;
  return {0.0, 0.0, 0.0};
}

void plane_point(int32_t type, const std::vector<double>& local, double& x, double& y) {
  if (type % 2 == 1) {
    x = local[1];
    y = local[2];
  } else {
    x = 0.5 * (local[0] + 1.0);
    y = 0.5 * (local[1] + 1.0);
  }
}

// Unit upward normal of the surface at (x, y).
void surface_normal(double (*f)(double, double), double x, double y, double n[3]) {
  const double h = 1e-6;
  const double fx = (f(x + h, y) - f(x - h, y)) / (2 * h), fy = (f(x, y + h) - f(x, y - h)) / (2 * h);
  const double l = std::sqrt(1.0 + fx * fx + fy * fy);
  n[0] = -fx / l;
  n[1] = -fy / l;
  n[2] = 1.0 / l;
}

class LegacyCurvedFaceCheck : public ModelTest {
 protected:
  void TearDown() override {
    step_clock.time = 0.0;
    step_clock.step = 1e-20;
    ModelTest::TearDown();
  }
  // Builds the face and places the slave node (the last node); normals are
  // either all vertical or, with exact_normals, the surface's own.
  LegacyFaceCheck build(const CurvedCase& c, double slave[3], bool exact_normals) {
    const int32_t count = legacy_face_node_count(c.type);
    n_nodes = count + 1;
    n_faces = 1;
    std::vector<double> coords, normals;
    for (int32_t k = 0; k < count; ++k) {
      double x = 0.0, y = 0.0;
      plane_point(c.type, node_local(c.type, k), x, y);
      coords.insert(coords.end(), {x, y, c.surface(x, y)});
      double n[3] = {0.0, 0.0, 1.0};
      if (exact_normals) surface_normal(c.surface, x, y, n);
      normals.insert(normals.end(), n, n + 3);
    }
    coords.insert(coords.end(), slave, slave + 3);
    normals.insert(normals.end(), {0.0, 0.0, -1.0});
    put_r("ip_node_coord", coords);
    put_r("ip_node_norm", normals);
    put_r("ip_face_norm", {0, 0, 1});
    put_r("ip_face_area", {c.type % 2 == 1 ? 0.5 : 1.0});
    put_i("ip_face_ext", {1});
    step_clock.time = 1e-3;
    step_clock.step = 1e-6;
    LegacyFaceCheck check;
    check.node = count + 1;
    std::copy_n(slave, 3, check.x);
    check.face = 1;
    check.type = c.type;
    for (int32_t k = 0; k < count; ++k) check.nodes[k] = k + 1;
    check.tolerance = 0.01;
    check.max_initial = 0.05;
    check.initial_vector = initial_;
    return check;
  }
  double initial_[3] = {};
};

const CurvedCase curved_cases[] = {
    {3, quadratic_cap, 0.23, 0.41}, {4, quadratic_cap, 0.37, 0.61},
    {5, cubic_cap, 0.23, 0.41},     {6, cubic_cap, 0.37, 0.61},
};

TEST_F(LegacyCurvedFaceCheck, GapsOnCurvedCapsMatchTheSurface) {
  for (const CurvedCase& c : curved_cases)
    for (const double distance : {0.003, -0.004}) {
      double slave[3] = {c.x, c.y, c.surface(c.x, c.y) + distance};
      LegacyFaceCheck check = build(c, slave, false);
      check_node_face_tracked(check);
      EXPECT_NEAR(check.gap, distance, 1e-6) << "type " << c.type << ", distance " << distance;
      EXPECT_EQ(check.flag, 1) << "type " << c.type;
      // The contact point is the slave's place in the plane.
      std::vector<double> local(check.local, check.local + 3);
      double x = 0.0, y = 0.0;
      plane_point(c.type, local, x, y);
      EXPECT_NEAR(x, c.x, 1e-5) << "type " << c.type;
      EXPECT_NEAR(y, c.y, 1e-5) << "type " << c.type;
      db_reset();
    }
}

TEST_F(LegacyCurvedFaceCheck, NodeAboveAnEdgeOrInteriorNodeAlongItsNormal) {
  // The slave sits at distance 0.002 along the surface normal of the last
  // node of the face (an edge node of the quadratic triangle, an interior
  // node otherwise): the gap is that distance and the whole weight goes to
  // that node.
  for (const CurvedCase& c : curved_cases) {
    const int32_t count = legacy_face_node_count(c.type);
    double x = 0.0, y = 0.0;
    plane_point(c.type, node_local(c.type, count - 1), x, y);
    double n[3];
    surface_normal(c.surface, x, y, n);
    double slave[3] = {x + 0.002 * n[0], y + 0.002 * n[1], c.surface(x, y) + 0.002 * n[2]};
    LegacyFaceCheck check = build(c, slave, true);
    check_node_face_tracked(check);
    EXPECT_NEAR(check.gap, 0.002, 1e-6) << "type " << c.type;
    EXPECT_NEAR(check.weights[count - 1], 1.0, 1e-5) << "type " << c.type;
    for (int32_t k = 0; k + 1 < count; ++k) EXPECT_NEAR(check.weights[k], 0.0, 1e-5) << "type " << c.type << " node " << k;
    db_reset();
  }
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
