// Projection of points onto exterior faces for mesh trimming: the closed
// cases of a flat triangle, a curved nine-node face whose answer is built
// in, the failures outside the capture region and beyond xi = 2.5, and
// the node-face search that refuses a move across the trim direction.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh_edit/mesh_edit_fixture.h"
#include "mesh_edit/surface_projection.h"
#include "state/mesh_counts.h"
#include "maths/face_shape.h"

namespace {

// A flat linear triangle in z = 0: a point on it is found in one pass with
// U = 0, its area coordinates and distance 0.
TEST(SurfaceProjection, FlatTriangleConvergesInOnePass) {
  const std::vector<double> x = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const std::vector<double> normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  const int32_t nodes[3] = {1, 2, 3};
  const double point[3] = {0.2, 0.3, 0.0};
  FaceProjection p;
  normal_project_tri_face(x.data(), point, normals.data(), nodes, 1, p);
  EXPECT_EQ(p.passes, 1);
  EXPECT_NEAR(p.normal_distance, 0.0, 1e-15);
  EXPECT_NEAR(p.distance, 0.0, 1e-15);
  EXPECT_NEAR(p.local[0], 0.5, 1e-15);
  EXPECT_NEAR(p.local[1], 0.2, 1e-15);
  EXPECT_NEAR(p.local[2], 0.3, 1e-15);
  // Above the face by 0.25 along the normals: the foot is below the point.
  const double above[3] = {0.2, 0.3, 0.25};
  normal_project_tri_face(x.data(), above, normals.data(), nodes, 1, p);
  EXPECT_FALSE(p.failed());
  EXPECT_NEAR(p.normal_distance, 0.25, 1e-12);
  EXPECT_NEAR(p.distance, 0.25, 1e-12);
}

// Points outside the capture region fail without a foot point: all shape
// values stay 0 and both distances are 1e10.
TEST(SurfaceProjection, TriangleCaptureFailures) {
  const std::vector<double> x = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const std::vector<double> normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  const int32_t nodes[3] = {1, 2, 3};
  struct Case {
    double point[3];
    const char* why;
  } cases[] = {
      {{2.0, -0.2, 0.0}, "beyond corner 2 by more than half the triangle"},
      {{0.2, 0.2, 3.0}, "further above the face than its corner heights"},
  };
  for (const Case& c : cases) {
    FaceProjection p;
    normal_project_tri_face(x.data(), c.point, normals.data(), nodes, 1, p);
    EXPECT_TRUE(p.failed()) << c.why;
    EXPECT_EQ(p.normal_distance, projection_failed) << c.why;
    for (double w : p.shape) EXPECT_EQ(w, 0.0) << c.why;
  }
}

// Node positions of a nine-node face on z = 0.1 x^2 over [-1, 1]^2 in the
// face's node order (corners, edge nodes, centre), with the surface's unit
// normals at the nodes.
struct CurvedFace {
  std::vector<double> x, normals;
  int32_t nodes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  CurvedFace() {
    const double xi[9][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, 0}};
    for (const auto& q : xi) {
      const double z = 0.1 * q[0] * q[0];
      const double n[3] = {-0.2 * q[0], 0.0, 1.0};
      const double l = std::sqrt(n[0] * n[0] + 1.0);
      x.insert(x.end(), {q[0], q[1], z});
      normals.insert(normals.end(), {n[0] / l, 0.0, 1.0 / l});
    }
  }
};

// A point built as the face at (xi, eta) = (0.3, -0.2) shifted by U = 0.05
// along the interpolated unit node normal: the projection finds those
// three numbers, and its foot point lies on the face to 1e-8.
TEST(SurfaceProjection, CurvedNineNodeFaceFindsItsFoot) {
  const CurvedFace face;
  const double local[2] = {0.3, -0.2};
  double values[16];
  face_shape_values_quad(values, local, 4);
  double foot[3] = {0, 0, 0}, dir[3] = {0, 0, 0};
  for (int32_t i = 0; i < 9; ++i)
    for (int32_t k = 0; k < 3; ++k) {
      foot[k] += values[i] * face.x[3 * i + k];
      dir[k] += values[i] * face.normals[3 * i + k];
    }
  const double l = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  const double point[3] = {foot[0] + 0.05 * dir[0] / l, foot[1] + 0.05 * dir[1] / l, foot[2] + 0.05 * dir[2] / l};
  FaceProjection p;
  normal_project_quad_face(face.x.data(), point, face.normals.data(), nullptr, face.nodes, 4, p, 0);
  ASSERT_FALSE(p.failed());
  EXPECT_EQ(p.passes, 50);
  EXPECT_NEAR(p.local[0], 0.3, 1e-8);
  EXPECT_NEAR(p.local[1], -0.2, 1e-8);
  double found[3];
  projection_foot_point(face.x.data(), face.nodes, 4, p, found);
  for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(found[k], foot[k], 1e-8);
  EXPECT_NEAR(found[2], 0.1 * found[0] * found[0], 1e-8) << "on the surface";
}

// Along a fixed direction, a point far beside the face drives xi past 2.5
// (half a unit per pass at most): a failure.
TEST(SurfaceProjection, QuadrilateralBeyondTwoAndAHalfFails) {
  const std::vector<double> x = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
  const std::vector<double> normals(12, 0.0);
  const int32_t nodes[4] = {1, 2, 3, 4};
  const double v[3] = {0, 0, 1}, point[3] = {10.0, 0.0, 0.5};
  FaceProjection p;
  normal_project_quad_face(x.data(), point, normals.data(), v, nodes, 2, p, 1);
  EXPECT_TRUE(p.failed());
  EXPECT_EQ(p.passes, 6) << "0.5, 1.0, ... 3.0";
  FaceProjection inside;
  const double near[3] = {0.5, -0.25, 0.5};
  normal_project_quad_face(x.data(), near, normals.data(), v, nodes, 2, inside, 1);
  EXPECT_FALSE(inside.failed());
  EXPECT_NEAR(inside.local[0], 0.5, 1e-12);
  EXPECT_NEAR(inside.normal_distance, 0.5, 1e-12);
}

}  // namespace

namespace surface_projection_search {

class NodeFaceSearch : public MeshEditTest {};

// One linear tetrahedron; its face in z = 0 (corners 1, 2, 3) is tried for
// node 1 along the trim direction z. Node and face normals are the test's
// own: the face normal +z, every node normal the case's direction t, and
// the point lies 0.1 along t from (0.3, 0.3, 0), so the triangle (shifted
// along t) finds that foot at once.
TEST_F(NodeFaceSearch, AcceptsMovesAlongTheTrimDirectionOnly) {
  build_mesh(4, {{1, {1, 2, 3, 4}}}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
  int32_t face = 0;
  for (int32_t f = 1; f <= n_faces; ++f) {
    const int32_t* c = &ia[face_record(f)];
    if (c[0] + c[1] + c[2] == 6 && c[0] != 4 && c[1] != 4 && c[2] != 4) face = f;
  }
  ASSERT_NE(face, 0);
  std::vector<double> face_normals(3 * static_cast<size_t>(n_faces), 0.0);
  face_normals[3 * static_cast<size_t>(face - 1) + 2] = 1.0;
  struct Case {
    double t[3];
    bool moves;
    const char* why;
  } cases[] = {
      {{0, 0, 1}, true, "a move along the trim direction is taken"},
      {{4 / std::sqrt(17.0), 0, 1 / std::sqrt(17.0)}, false, "|cos| 0.24 < 0.3: a sideways move is refused"},
      {{1 / std::sqrt(1.01), 0, 0.1 / std::sqrt(1.01)}, false, "node normal . face normal < 0.2: not tried"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<double> normals;
    for (int32_t k = 0; k < 4; ++k) normals.insert(normals.end(), {c.t[0], c.t[1], c.t[2]});
    const double start[3] = {0.3 + 0.1 * c.t[0], 0.3, 0.1 * c.t[2]};
    double point[3] = {start[0], start[1], start[2]};
    const double n[3] = {0, 0, 2};
    project_to_node_faces(point, &ra[ip_node_coord], normals.data(), &face, 1, &ia[ip_face_1],
                          face_normals.data(), n, 1);
    const double expected[3] = {c.moves ? 0.3 : start[0], 0.3, c.moves ? 0.0 : start[2]};
    for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(point[k], expected[k], 1e-12);
  }
}

}  // namespace surface_projection_search
