// The point-to-face projection: exact feet and distances on the six face
// types, the bounds of the iteration, and the acceptance of the tied
// variant (facing limits, the triangle's 0.005 margin, the quadrilateral's
// outside length against the tolerance).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "connectors/face_projection.h"
#include "maths/face_shape.h"

namespace face_projection_test {

constexpr int32_t node_counts[7] = {0, 3, 4, 6, 9, 10, 16};

// The natural position of each face node: the candidate point of a fine
// lattice where its shape function is 1 (so the test does not restate the
// node order of the shape functions).
std::vector<std::array<double, 3>> natural_positions(int32_t type) {
  std::vector<std::array<double, 3>> candidates;
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) {
      if (type % 2 == 1) {
        if (i + j <= 6) candidates.push_back({i / 6.0, j / 6.0, 1.0 - i / 6.0 - j / 6.0});
      } else {
        candidates.push_back({-1.0 + i / 3.0, -1.0 + j / 3.0, 0.0});
      }
    }
  std::vector<std::array<double, 3>> at(node_counts[type]);
  for (const auto& c : candidates) {
    double values[16] = {};
    face_shape_values(c.data(), type, values);
    for (int k = 0; k < node_counts[type]; ++k)
      if (std::fabs(values[k] - 1.0) < 1e-9) at[k] = c;
  }
  return at;
}

// A face whose nodes sit on the surface x = (2 u, 2 v, bulge (u^2 + v)) over
// the natural coordinates (u, v) = (L1, L2) or (xi, eta); node k is k + 1.
struct Face {
  std::vector<double> coords;
  int32_t nodes[16];
  int32_t type;
};

Face make_face(int32_t type, double bulge) {
  Face f;
  f.type = type;
  const auto at = natural_positions(type);
  for (int k = 0; k < node_counts[type]; ++k) {
    const double u = at[k][0], v = at[k][1];
    f.coords.insert(f.coords.end(), {2.0 * u, 2.0 * v, bulge * (u * u + v)});
    f.nodes[k] = k + 1;
  }
  return f;
}

// Position and unit normal of the face at local coordinates.
void face_point(const Face& f, const double local[3], double x[3], double n[3]) {
  double values[16] = {}, derivs[32] = {}, l[3] = {local[0], local[1], local[2]};
  const int stride = f.type % 2 == 1 ? 10 : 16;
  if (f.type % 2 == 1) face_shape_derivs_tri(values, derivs, l, f.type);
  else face_shape_derivs_quad(values, derivs, l, f.type);
  double g1[3] = {}, g2[3] = {};
  for (int d = 0; d < 3; ++d) x[d] = 0.0;
  for (int k = 0; k < node_counts[f.type]; ++k)
    for (int d = 0; d < 3; ++d) {
      x[d] += values[k] * f.coords[3 * k + d];
      g1[d] += derivs[k] * f.coords[3 * k + d];
      g2[d] += derivs[stride + k] * f.coords[3 * k + d];
    }
  n[0] = g1[1] * g2[2] - g1[2] * g2[1];
  n[1] = g1[2] * g2[0] - g1[0] * g2[2];
  n[2] = g1[0] * g2[1] - g1[1] * g2[0];
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int d = 0; d < 3; ++d) n[d] /= length;
}

TEST(FaceProjection, SixFaceTypesGiveTheExactFootAndDistance) {
  struct Case {
    int32_t type;
    double bulge;
    double local[2];  // foot to reach
    double height;    // along the normal at the foot
    const char* why;
  };
  const Case cases[] = {
      {1, 0.0, {0.2, 0.3}, 0.4, "flat linear triangle: the linear estimate is exact"},
      {2, 0.0, {0.3, -0.5}, -0.25, "flat bilinear quadrilateral, point below"},
      {3, 0.3, {0.25, 0.4}, 0.2, "curved quadratic triangle"},
      {4, 0.3, {0.5, 0.2}, 0.3, "curved biquadratic quadrilateral"},
      {5, 0.3, {0.3, 0.3}, -0.2, "curved cubic triangle, point below"},
      {6, 0.3, {-0.4, 0.6}, 0.3, "curved bicubic quadrilateral"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Face f = make_face(c.type, c.bulge);
    const double foot[3] = {c.local[0], c.local[1], c.type % 2 == 1 ? 1.0 - c.local[0] - c.local[1] : 0.0};
    double x[3], n[3];
    face_point(f, foot, x, n);
    const double p[3] = {x[0] + c.height * n[0], x[1] + c.height * n[1], x[2] + c.height * n[2]};
    double local[3], distance = 0.0, outside = 0.0;
    if (c.type % 2 == 1) project_point_to_tri_face(f.coords.data(), p, f.nodes, c.type, local, distance, outside);
    else project_point_to_quad_face(f.coords.data(), p, f.nodes, c.type, local, distance, outside);
    // Linear faces are exact; the curved ones stop once the residual is
    // below sqrt(1e-7 area), a few thousandths on these faces.
    const double tolerance = c.bulge == 0.0 ? 1e-12 : 3e-3;
    EXPECT_NEAR(local[0], foot[0], tolerance);
    EXPECT_NEAR(local[1], foot[1], tolerance);
    EXPECT_NEAR(distance, c.height, tolerance);
    EXPECT_EQ(outside, 0.0);
  }
}

TEST(FaceProjection, BoundsOfTheGeneralProjection) {
  struct Case {
    int32_t type;
    double p[3];
    double outside;   // expected outside measure
    double distance;  // expected distance
    const char* why;
  };
  // Flat faces of make_face: the triangle (0,0) (2,0) (0,2); the square
  // [-2, 2]^2, xi = x / 2.
  const Case cases[] = {
      {2, {2.4, 0.0, 0.0}, 0.2, 0.0, "xi = 1.2 beside the square converges outside by 0.2"},
      {2, {3.2, 0.0, 0.0}, projection_not_found, projection_not_found, "xi = 1.6 passes the bound 1.5"},
      {1, {0.2, 0.2, 0.5}, 0.0, 0.5, "above the triangle"},
      {1, {3.2, -0.1, 0.0}, projection_not_found, 0.0, "linear estimate 1.6: no projection, estimate kept"},
      {1, {0.5, 0.5, 3.0}, projection_not_found, 3.0, "farther than both heights"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Face f = make_face(c.type, 0.0);
    double local[3], distance = 0.0, outside = 0.0;
    if (c.type == 1) project_point_to_tri_face(f.coords.data(), c.p, f.nodes, 1, local, distance, outside);
    else project_point_to_quad_face(f.coords.data(), c.p, f.nodes, 2, local, distance, outside);
    EXPECT_NEAR(outside, c.outside, 1e-9);
    EXPECT_NEAR(distance, c.distance, 1e-9);
  }
}

// Tied projection over flat faces whose nodal normals all point along +z
// (the master side), the slave node's normal along -z unless given.
struct Tied {
  Face face;
  std::vector<double> normals;
  double face_normal[3] = {0.0, 0.0, 1.0};
  double area = 0.0;

  Tied(int32_t type, double scale_x, double slave_normal[3]) : face(make_face(type, 0.0)) {
    const int count = node_counts[type];
    for (int k = 0; k < count; ++k) face.coords[3 * k] *= scale_x;
    for (int k = 0; k < count; ++k) normals.insert(normals.end(), {0.0, 0.0, 1.0});
    normals.insert(normals.end(), {slave_normal[0], slave_normal[1], slave_normal[2]});
    area = type == 1 ? 2.0 * scale_x : 16.0 * scale_x;
  }

  // Projects p with the slave normal stored as node count + 1.
  int32_t project(const double p[3], double tolerance, double& outside, double local[3]) {
    std::vector<double> coords = face.coords;
    coords.insert(coords.end(), {p[0], p[1], p[2]});
    const int32_t slave = node_counts[face.type] + 1;
    const TiedProjectionInput in{coords.data(), normals.data(), slave, tolerance, face_normal, area};
    double distance = 0.0, n[3];
    int32_t accept = 0;
    local[0] = local[1] = local[2] = 0.0;
    merge_project_node_to_face(in, p, face.nodes, face.type, local, distance, n, accept, outside);
    return accept;
  }
};

TEST(FaceProjection, TiedAcceptance) {
  // Triangle (0,0) (2,0) (0,2): L1 = 1 - x/2 - y/2, height h1 = sqrt(2).
  struct Case {
    int32_t type;
    double scale_x;
    double slave_normal[3];
    double p[3];
    double tolerance;
    int32_t accept;
    double outside;
    const char* why;
  };
  const double tilt_tri = std::sqrt(1.0 - 0.06 * 0.06), tilt_quad = std::sqrt(1.0 - 0.16 * 0.16);
  const Case cases[] = {
      {1, 1.0, {0, 0, -1}, {0.5, 0.5, 0.01}, 0.05, 1, 0.0, "inside, within the tolerance"},
      {1, 1.0, {0, 0, -1}, {0.5, 0.5, 0.06}, 0.05, 0, 0.0, "inside, beyond the tolerance"},
      {1, 1.0, {0, 0, -1}, {1.004, 1.004, 0.0}, 0.05, 1, 0.004 * std::sqrt(2.0), "L1 = -0.004 is accepted"},
      {1, 1.0, {0, 0, -1}, {1.01, 1.01, 0.0}, 10.0, 0, 0.01 * std::sqrt(2.0), "L1 = -0.01 is not, whatever d"},
      {1, 1.0, {0.0, tilt_tri, 0.06}, {0.5, 0.5, 0.0}, 0.05, 0, projection_not_found,
       "facing limit 0.05 of a triangle exceeded"},
      {1, 1.0, {0.0, tilt_tri, 0.04}, {0.5, 0.5, 0.0}, 0.05, 1, 0.0, "within the triangle's facing limit"},
      {2, 1.0, {0.0, tilt_quad, 0.16}, {0.5, 0.5, 0.0}, 0.05, 0, projection_not_found,
       "facing limit 0.15 of a quadrilateral exceeded"},
      {2, 1.0, {0.0, tilt_quad, 0.14}, {0.5, 0.5, 0.0}, 0.05, 1, 0.0, "within the quadrilateral's limit"},
      // The square stretched to x in [-5, 5]: L_xi = 10, xi = x / 5.
      {2, 2.5, {0, 0, -1}, {5.5, 0.0, 0.3}, 0.6, 1, 0.5, "xi = 1.1, L_xi = 10, d = 0.3: e = 0.5 < 0.6"},
      {2, 2.5, {0, 0, -1}, {5.5, 0.0, 0.3}, 0.5, 0, 0.5, "the same against the tolerance 0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    double normal[3] = {c.slave_normal[0], c.slave_normal[1], c.slave_normal[2]};
    Tied tied(c.type, c.scale_x, normal);
    double outside = 0.0, local[3];
    EXPECT_EQ(tied.project(c.p, c.tolerance, outside, local), c.accept);
    EXPECT_NEAR(outside, c.outside, 1e-9);
  }
}

// The rebar variants on a flat unit square (-1..1)^2 in z = 0 and on the
// right triangle (0,0,0), (1,0,0), (0,1,0), all nodal normals +z.
struct FlatRebarFaces {
  std::vector<double> square = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
  std::vector<double> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::vector<double> normals = std::vector<double>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  int32_t nodes[4] = {1, 2, 3, 4};
  double up[3] = {0, 0, 1};

  // As the rebar contact calls it: local coordinates and distance cleared.
  double quad(const double p[3], double local[3], double values[16], double& foot) {
    local[0] = local[1] = local[2] = 0.0;
    double distance = 0.0;
    project_rebar_point_to_quad(square.data(), p, normals.data(), up, nodes, 2, local, distance,
                                values, 0, foot);
    return distance;
  }
};

TEST(RebarFaceProjection, PointAboveTheCentreOfAFlatSquare) {
  FlatRebarFaces faces;
  const double p[3] = {0.0, 0.0, 0.7};
  double local[3], values[16], foot = 0.0;
  EXPECT_NEAR(faces.quad(p, local, values, foot), 0.7, 1e-12);
  EXPECT_NEAR(foot, 0.7, 1e-12);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(local[i], 0.0, 1e-12);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(values[k], 0.25, 1e-12);
}

TEST(RebarFaceProjection, QuadrilateralReachesTwoAndAHalfInHalfSteps) {
  struct Case {
    double xi;
    bool found;
  };
  for (const Case c : {Case{1.8, true}, Case{2.2, true}, Case{-2.4, true}, Case{2.6, false}}) {
    SCOPED_TRACE(c.xi);
    FlatRebarFaces faces;
    const double p[3] = {c.xi, 0.0, 0.0};
    double local[3], values[16], foot = 0.0;
    const double distance = faces.quad(p, local, values, foot);
    if (c.found) {
      EXPECT_NEAR(local[0], c.xi, 1e-9);
      EXPECT_NEAR(local[1], 0.0, 1e-9);
      EXPECT_NEAR(distance, 0.0, 1e-9);
      EXPECT_NEAR(foot, 0.0, 1e-9);
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += values[k];
      EXPECT_NEAR(sum, 1.0, 1e-12);
    } else {
      EXPECT_EQ(distance, projection_not_found);
      EXPECT_EQ(foot, projection_not_found);
      EXPECT_NEAR(local[0], 2.6, 1e-9) << "the step that crossed the bound stays";
    }
  }
  // The general projection gives up beyond 1.5.
  FlatRebarFaces faces;
  const double p[3] = {2.2, 0.0, 0.0};
  double local[3], distance = 0.0, outside = 0.0;
  project_point_to_quad_face(faces.square.data(), p, faces.nodes, 2, local, distance, outside);
  EXPECT_EQ(distance, projection_not_found);
}

TEST(RebarFaceProjection, AlongAGivenFaceNormalWithTheFlagSet) {
  FlatRebarFaces faces;
  // Nodal normals tilted; with the flag the face normal is used instead.
  const double tilted[12] = {0.6, 0, 0.8, 0.6, 0, 0.8, 0.6, 0, 0.8, 0.6, 0, 0.8};
  const double p[3] = {0.5, -0.25, 0.4};
  double local[3] = {0, 0, 0}, values[16], distance = 0.0, foot = 0.0;
  project_rebar_point_to_quad(faces.square.data(), p, tilted, faces.up, faces.nodes, 2, local,
                              distance, values, 1, foot);
  EXPECT_NEAR(local[0], 0.5, 1e-9);
  EXPECT_NEAR(local[1], -0.25, 1e-9);
  EXPECT_NEAR(distance, 0.4, 1e-9);
  // Without it the face shifts along the tilted normals: the foot moves.
  double local2[3] = {0, 0, 0}, distance2 = 0.0;
  project_rebar_point_to_quad(faces.square.data(), p, tilted, faces.up, faces.nodes, 2, local2,
                              distance2, values, 0, foot);
  EXPECT_NEAR(local2[0], 0.2, 1e-9);
  EXPECT_NEAR(distance2, 0.5, 1e-9);
  EXPECT_NEAR(foot, std::sqrt(0.3 * 0.3 + 0.4 * 0.4), 1e-9);
}

TEST(RebarFaceProjection, TriangleProjectsAlongNodalNormals) {
  FlatRebarFaces faces;
  const double p[3] = {0.2, 0.3, -0.15};
  double local[3] = {0, 0, 0}, values[10], distance = 0.0, foot = 0.0;
  project_rebar_point_to_tri(faces.triangle.data(), p, faces.normals.data(), faces.nodes, 1, local,
                             distance, values, foot);
  EXPECT_NEAR(local[0], 0.5, 1e-9);
  EXPECT_NEAR(local[1], 0.2, 1e-9);
  EXPECT_NEAR(local[2], 0.3, 1e-9);
  EXPECT_NEAR(distance, -0.15, 1e-9);
  EXPECT_NEAR(foot, 0.15, 1e-9);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(values[k], local[k], 1e-12);
}

TEST(RebarFaceProjection, TriangleKeepsALinearEstimateTooFarOff) {
  FlatRebarFaces faces;
  // Area coordinates (1.6, -0.3, -0.3), 0.2 above the plane; largest
  // height of the triangle 1.
  const double p[3] = {-0.3, -0.3, 0.2};
  double local[3] = {0, 0, 0}, values[10], distance = 0.0, foot = 0.0;
  project_rebar_point_to_tri(faces.triangle.data(), p, faces.normals.data(), faces.nodes, 1, local,
                             distance, values, foot);
  const double expected[3] = {1.6, -0.3, -0.3};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(local[k], expected[k], 1e-12);
    EXPECT_NEAR(values[k], expected[k], 1e-12);
  }
  EXPECT_NEAR(distance, 0.2, 1e-12);
  EXPECT_NEAR(foot, std::sqrt(0.2 * 0.2 + 0.6 * 0.6), 1e-12);
}

}  // namespace face_projection_test
