// Particle-face projections against closed forms: flat triangles and
// quadrilaterals, points beyond edges and corners, reversed faces, folded
// offset faces and curved quadratic and cubic faces against a brute-force
// closest point.
#include "particles/particle_face_projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace face_projection_test {

// Node coordinates and node normals of one face, nodes numbered 1..n.
struct Face {
  std::vector<double> coords, normals;
  std::vector<int32_t> nodes;
  void add(double x, double y, double z, double nx = 0.0, double ny = 0.0, double nz = 1.0) {
    coords.insert(coords.end(), {x, y, z});
    normals.insert(normals.end(), {nx, ny, nz});
    nodes.push_back(static_cast<int32_t>(nodes.size()) + 1);
  }
};

Face flat_triangle() {
  Face f;
  f.add(0, 0, 0);
  f.add(1, 0, 0);
  f.add(0, 1, 0);
  return f;
}

// The square [0, 2] x [0, 2] in z = 0, corners counter-clockwise.
Face flat_square() {
  Face f;
  f.add(0, 0, 0);
  f.add(2, 0, 0);
  f.add(2, 2, 0);
  f.add(0, 2, 0);
  return f;
}

// The side of a plate one element thick, [0, 0.02] x [0, 0.2] in z = 0, its
// node normals those of the large faces beside it, leaning 84 degrees
// outwards (-x at x = 0, +x at x = 0.02): the quadrilateral, or its
// triangle of the first three corners.
Face narrow_face(int corners) {
  const double a = std::cos(84.0 * M_PI / 180.0), b = std::sin(84.0 * M_PI / 180.0);
  Face f;
  f.add(0, 0, 0, -b, 0, a);
  f.add(0.02, 0, 0, b, 0, a);
  f.add(0.02, 0.2, 0, b, 0, a);
  if (corners == 4) f.add(0, 0.2, 0, -b, 0, a);
  return f;
}

TEST(ParticleFaceProjection, AboveTheCentroidOfAFlatTriangle) {
  const Face f = flat_triangle();
  const double x[3] = {1.0 / 3.0, 1.0 / 3.0, 0.2};
  ParticleFaceProjection p;
  particle_face_project_tri(f.coords.data(), x, f.nodes.data(), 1, 1.0, p);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.local[i], 1.0 / 3.0, 1e-14);
  EXPECT_NEAR(p.zeta, 0.2, 1e-14);
  EXPECT_NEAR(p.normal[2], 1.0, 1e-14);
  EXPECT_NEAR(p.size[0], std::sqrt(0.5), 1e-14);
  EXPECT_NEAR(p.size[1], 1.0, 1e-14);
  EXPECT_NEAR(p.size_max, 1.0, 1e-14);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.shape[i], 1.0 / 3.0, 1e-14);

  ParticleFaceProjection q;
  particle_face_project_tri_nodal(f.coords.data(), x, f.normals.data(), f.nodes.data(), 1, 1.0, 0,
                                  q);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(q.local[i], 1.0 / 3.0, 1e-14);
  EXPECT_NEAR(q.zeta, 0.2, 1e-14);
  EXPECT_NEAR(q.cosine, 1.0, 1e-14);
  EXPECT_EQ(particle_face_excess(q, 1), 0.0);
  EXPECT_TRUE(particle_face_inside(q, 1));
}

// A point beyond corner 1 with L1 = 1.6: both triangle projections give up
// at once and keep the flat values.
TEST(ParticleFaceProjection, BeyondACornerTheTriangleGivesUpAtOnce) {
  const Face f = flat_triangle();
  const double x[3] = {-0.3, -0.3, 0.1};
  ParticleFaceProjection p, q;
  particle_face_project_tri(f.coords.data(), x, f.nodes.data(), 1, 10.0, p);
  particle_face_project_tri_nodal(f.coords.data(), x, f.normals.data(), f.nodes.data(), 1, 10.0, 0,
                                  q);
  for (const ParticleFaceProjection* r : {&p, &q}) {
    EXPECT_NEAR(r->local[0], 1.6, 1e-14);
    EXPECT_NEAR(r->local[1], -0.3, 1e-14);
    EXPECT_NEAR(r->local[2], -0.3, 1e-14);
    EXPECT_NEAR(r->zeta, 0.1, 1e-14);
    EXPECT_EQ(r->cosine, 1.0);
  }
  // Excess: (L1 - 1) h1 = 0.6 / sqrt(2).
  EXPECT_NEAR(particle_face_excess(p, 1), 0.6 * std::sqrt(0.5), 1e-14);
  EXPECT_FALSE(particle_face_inside(p, 1));
}

// A point 0.5 a1 beyond edge 2-3 of a flat square: xi = 2, d = 0.5 a1; the
// node-normal projection of the same face fails (xi > 1.5).
TEST(ParticleFaceProjection, HalfAnEdgeLengthBeyondAQuadrilateralEdge) {
  const Face f = flat_square();
  const double x[3] = {3.0, 1.0, 0.3};
  ParticleFaceProjection p;
  particle_face_project_quad(f.coords.data(), x, f.nodes.data(), 2, p);
  EXPECT_NEAR(p.local[0], 2.0, 1e-9);
  EXPECT_NEAR(p.local[1], 0.0, 1e-9);
  EXPECT_NEAR(p.zeta, 0.3, 1e-9);
  EXPECT_NEAR(p.size[0], 2.0, 1e-14);
  EXPECT_NEAR(particle_face_excess(p, 2), 0.5 * p.size[0], 1e-9);

  ParticleFaceProjection q;
  particle_face_project_quad_nodal(f.coords.data(), x, f.normals.data(), f.nodes.data(), 2, 0, q);
  EXPECT_EQ(q.zeta, particle_face_failed);
  EXPECT_EQ(q.cosine, 1.0);

  // Inside the face the node-normal projection converges to the height.
  const double above[3] = {1.5, 0.5, 0.3};
  ParticleFaceProjection r;
  particle_face_project_quad_nodal(f.coords.data(), above, f.normals.data(), f.nodes.data(), 2, 0,
                                   r);
  EXPECT_NEAR(r.local[0], 0.5, 1e-6);
  EXPECT_NEAR(r.local[1], -0.5, 1e-6);
  EXPECT_NEAR(r.zeta, 0.3, 1e-6);
  EXPECT_NEAR(r.cosine, 1.0, 1e-9);
}

// Node normals tilted across the face (horizontal 0.8, vertical 0.6):
// nodes 1 and 4 lean towards +x, nodes 2 and 3 towards -x, so the offset
// square's x-extent closes at zeta = 1.25 and the square turns over (is
// mirrored) beyond it. A point above the centre at 0.6 * 1.9 needs zeta =
// 1.9 (below sqrt(A) = 2), on the folded side: the projection fails.
TEST(ParticleFaceProjection, AFoldedOffsetQuadrilateralFails) {
  Face f;
  f.add(0, 0, 0, 0.8, 0, 0.6);
  f.add(2, 0, 0, -0.8, 0, 0.6);
  f.add(2, 2, 0, -0.8, 0, 0.6);
  f.add(0, 2, 0, 0.8, 0, 0.6);
  const double folded[3] = {1.0, 1.0, 0.6 * 1.9};
  ParticleFaceProjection p;
  particle_face_project_quad_nodal(f.coords.data(), folded, f.normals.data(), f.nodes.data(), 2, 0,
                                   p);
  EXPECT_EQ(p.zeta, particle_face_failed);
  // Short of the fold the same face projects to the centre, at the height.
  const double unfolded[3] = {1.0, 1.0, 0.6};
  ParticleFaceProjection q;
  particle_face_project_quad_nodal(f.coords.data(), unfolded, f.normals.data(), f.nodes.data(), 2,
                                   0, q);
  EXPECT_NEAR(q.zeta, 0.6, 1e-6);
  EXPECT_NEAR(q.local[0], 0.0, 1e-9);
  EXPECT_NEAR(q.cosine, 1.0, 1e-9);
}

// The side of a plate one element thick: [0, 0.02] x [0, 0.2] at z = 0,
// its node normals those of the plate's large faces beside it, which have
// ten times its area: they lean 84 degrees outwards (-x at x = 0, +x at
// x = 0.02), and across the middle of the face their mean is a tenth of a
// unit long. A point h above the middle lies on the offset face at zeta =
// 10 h, the offset nodes 0.02 + 20 h apart, so the face projects every
// point up to sqrt(A) / 10 = 6.3 mm high: above the middle to itself at
// distance h, and nearer an edge to a point on the face with a distance no
// less than h.
TEST(ParticleFaceProjection, ThePointsInFrontOfANarrowFaceProjectWhereItsNodeNormalsFanOut) {
  const Face f = narrow_face(4);
  for (double h : {0.0002, 0.001, 0.002, 0.005}) {
    for (double at : {0.001, 0.005, 0.01, 0.018}) {
      SCOPED_TRACE("height " + std::to_string(h) + " at x = " + std::to_string(at));
      const double x[3] = {at, 0.13, h};
      ParticleFaceProjection p;
      particle_face_project_quad_nodal(f.coords.data(), x, f.normals.data(), f.nodes.data(), 2, 0, p);
      ASSERT_NE(p.zeta, particle_face_failed);
      EXPECT_TRUE(particle_face_inside(p, 2));
      EXPECT_NEAR(p.local[1], 0.3, 1e-9);
      if (at == 0.01) {
        EXPECT_NEAR(p.local[0], 0.0, 1e-9);
        EXPECT_NEAR(p.zeta, h, 1e-9);
        EXPECT_NEAR(p.cosine, 1.0, 1e-9);
      } else {
        EXPECT_GE(p.zeta, h * (1.0 - 1e-9));
      }
    }
  }
}

// The same narrow face as two triangles. Across the middle the node normals
// sum to sin(6 degrees) of a unit vector in z, so a point at height h lies
// on the offset triangle at zeta = h / sin(6 degrees); elsewhere the offset
// point must reach the particle to rounding, not just to the convergence
// tolerance (a step that is the length of the unit normal along zeta falls
// short by ten times there, and the iteration stops 7 % short of zeta).
TEST(ParticleFaceProjection, ThePointsInFrontOfANarrowTriangleProjectWhereItsNodeNormalsFanOut) {
  const double a = std::cos(84.0 * M_PI / 180.0);
  const Face f = narrow_face(3);
  for (double h : {0.0002, 0.001, 0.005}) {
    for (double at : {0.001, 0.01, 0.018}) {
      SCOPED_TRACE("height " + std::to_string(h) + " at x = " + std::to_string(at));
      const double x[3] = {at, 0.05, h};
      ParticleFaceProjection p;
      particle_face_project_tri_nodal(f.coords.data(), x, f.normals.data(), f.nodes.data(), 1, 1.0, 0, p);
      ASSERT_NE(p.zeta, particle_face_failed);
      EXPECT_NEAR(p.local[2], 0.25, 1e-9);
      double y[3] = {0.0, 0.0, 0.0};
      for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) y[c] += p.shape[i] * (f.coords[3 * i + c] + p.zeta * f.normals[3 * i + c]);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(y[c], x[c], 1e-9 * h) << "axis " << c;
      if (at == 0.01) {
        EXPECT_NEAR(p.zeta, h / a, 1e-9 * h / a);
        EXPECT_NEAR(p.cosine, 1.0, 1e-9);
      }
    }
  }
}

// Node normals that cancel along the line L1 = 1/2 (node 1 along -x, nodes 2
// and 3 along +x): a point in front of that line cannot be reached along
// them and has no projection; a point on the face is its own projection.
TEST(ParticleFaceProjection, WhereTheNodeNormalsCancelOnlyAPointOnTheTriangleProjects) {
  Face f;
  f.add(0, 0, 0, -1, 0, 0);
  f.add(1, 0, 0, 1, 0, 0);
  f.add(0, 1, 0, 1, 0, 0);
  const double in_front[3] = {0.25, 0.25, 0.01}, on[3] = {0.25, 0.25, 0.0};
  ParticleFaceProjection p, q;
  particle_face_project_tri_nodal(f.coords.data(), in_front, f.normals.data(), f.nodes.data(), 1, 1.0, 0, p);
  EXPECT_EQ(p.zeta, particle_face_failed);
  particle_face_project_tri_nodal(f.coords.data(), on, f.normals.data(), f.nodes.data(), 1, 1.0, 0, q);
  EXPECT_EQ(q.zeta, 0.0);
  EXPECT_NEAR(q.local[0], 0.5, 1e-12);
  EXPECT_NEAR(q.local[1], 0.25, 1e-12);
}

// Node normals of a triangle leaning towards each other along x (node 1 and
// 3 to +x, node 2 to -x; horizontal 0.8, vertical 0.6): the offset
// triangle's x-extent closes at zeta = 0.625. A point at height 0.3 lies on
// the offset triangle at zeta = 0.5 (corners at x = 0.4, 0.6, 0.4), with L
// = (1.2, -0.5, 0.3) from x = 0.4 + 0.2 L2 and y = L3; a point at 0.9 only
// on a turned-over one: the projection fails.
TEST(ParticleFaceProjection, AFoldedOffsetTriangleFails) {
  Face f;
  f.add(0, 0, 0, 0.8, 0, 0.6);
  f.add(1, 0, 0, -0.8, 0, 0.6);
  f.add(0, 1, 0, 0.8, 0, 0.6);
  const double low[3] = {0.3, 0.3, 0.3}, high[3] = {0.3, 0.3, 0.9};
  ParticleFaceProjection p, q;
  particle_face_project_tri_nodal(f.coords.data(), low, f.normals.data(), f.nodes.data(), 1, 2.0, 0,
                                  p);
  EXPECT_NEAR(p.zeta, 0.5, 1e-3);
  EXPECT_NEAR(p.local[0], 1.2, 3e-3);  // |y - x| <= 2.2e-4, dx/dL2 = 0.2
  EXPECT_NEAR(p.local[1], -0.5, 3e-3);
  EXPECT_NEAR(p.local[2], 0.3, 1e-3);
  particle_face_project_tri_nodal(f.coords.data(), high, f.normals.data(), f.nodes.data(), 1, 2.0,
                                  0, q);
  EXPECT_EQ(q.zeta, particle_face_failed);
  EXPECT_EQ(q.cosine, 1.0);
}

// A shell face seen from its back: the node list reversed and the nodes
// moved against their normals. A point behind the original face is in
// front of the reversed one.
TEST(ParticleFaceProjection, AReversedFaceSeesThePointInFront) {
  const Face tri = flat_triangle();
  const int32_t tri_reversed[3] = {1, 3, 2};
  const double below_tri[3] = {1.0 / 3.0, 1.0 / 3.0, -0.2};
  ParticleFaceProjection p;
  particle_face_project_tri_nodal(tri.coords.data(), below_tri, tri.normals.data(), tri_reversed, 1,
                                  1.0, 1, p);
  EXPECT_NEAR(p.normal[2], -1.0, 1e-12);
  EXPECT_NEAR(p.zeta, 0.2, 1e-12);
  EXPECT_NEAR(p.cosine, 1.0, 1e-12);
  EXPECT_NEAR(p.local[0], 1.0 / 3.0, 1e-12);

  const Face quad = flat_square();
  const int32_t quad_reversed[4] = {1, 4, 3, 2};
  const double below_quad[3] = {1.0, 1.0, -0.2};
  ParticleFaceProjection q;
  particle_face_project_quad_nodal(quad.coords.data(), below_quad, quad.normals.data(),
                                   quad_reversed, 2, 1, q);
  EXPECT_NEAR(q.normal[2], -1.0, 1e-12);
  EXPECT_NEAR(q.zeta, 0.2, 1e-6);
  // The same point seen from the front of the original face lies behind it.
  ParticleFaceProjection r;
  particle_face_project_quad_nodal(quad.coords.data(), below_quad, quad.normals.data(),
                                   quad.nodes.data(), 2, 0, r);
  EXPECT_NEAR(r.zeta, -0.2, 1e-6);
}

// Curved faces over [-1, 1]^2 with nodes at their reference points and z =
// surface(x, y), reproduced exactly by the face's shape functions.
struct CurvedCase {
  int32_t face_type;
  int32_t order;  // 2 or 3
  double (*surface)(double, double);
  double (*dx)(double, double);
  double (*dy)(double, double);
  double x[3];
};

double paraboloid(double x, double y) {
  return 0.2 * (x * x + y * y);
}
double paraboloid_dx(double x, double) {
  return 0.4 * x;
}
double paraboloid_dy(double, double y) {
  return 0.4 * y;
}
double cubic(double x, double y) {
  return 0.1 * x * x * x - 0.15 * y * y + 0.05 * x * y;
}
double cubic_dx(double x, double y) {
  return 0.3 * x * x + 0.05 * y;
}
double cubic_dy(double x, double y) {
  return -0.3 * y + 0.05 * x;
}

Face curved_face(const CurvedCase& c) {
  // Reference points in the face node order: corners, edge nodes around the
  // circuit, interior nodes.
  static const int q9[9][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0},
                               {2, 1}, {1, 2}, {0, 1}, {1, 1}};
  static const int q16[16][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 0}, {2, 0}, {3, 1}, {3, 2},
                                 {2, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 1}, {2, 1}, {2, 2}, {1, 2}};
  Face f;
  const int n = c.order == 2 ? 9 : 16;
  for (int i = 0; i < n; ++i) {
    const int* ij = c.order == 2 ? q9[i] : q16[i];
    const double x = -1.0 + 2.0 * ij[0] / c.order, y = -1.0 + 2.0 * ij[1] / c.order;
    const double gx = c.dx(x, y), gy = c.dy(x, y);
    const double len = std::sqrt(gx * gx + gy * gy + 1.0);
    f.add(x, y, c.surface(x, y), -gx / len, -gy / len, 1.0 / len);
  }
  return f;
}

// Closest point of the surface over the face by a fine grid search, refined
// by a second, finer grid around the best point.
double brute_force_distance(const CurvedCase& c, double& bx, double& by) {
  double best = 1e30;
  auto search = [&](double x0, double y0, double half, int steps) {
    double cx = bx, cy = by;
    for (int i = 0; i <= steps; ++i)
      for (int j = 0; j <= steps; ++j) {
        const double x = std::clamp(x0 - half + 2.0 * half * i / steps, -1.0, 1.0);
        const double y = std::clamp(y0 - half + 2.0 * half * j / steps, -1.0, 1.0);
        const double d[3] = {c.x[0] - x, c.x[1] - y, c.x[2] - c.surface(x, y)};
        const double dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (dist < best) best = dist, cx = x, cy = y;
      }
    bx = cx, by = cy;
  };
  bx = by = 0.0;
  search(0.0, 0.0, 1.0, 400);
  search(bx, by, 0.01, 400);
  return best;
}

TEST(ParticleFaceProjection, CurvedFacesMatchABruteForceClosestPoint) {
  const CurvedCase cases[] = {
      {4, 2, paraboloid, paraboloid_dx, paraboloid_dy, {0.3, -0.4, 0.5}},
      {4, 2, paraboloid, paraboloid_dx, paraboloid_dy, {-0.6, 0.7, -0.2}},
      {6, 3, cubic, cubic_dx, cubic_dy, {0.5, 0.2, 0.4}},
      {6, 3, cubic, cubic_dx, cubic_dy, {-0.3, -0.6, -0.3}},
  };
  for (const CurvedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.face_type << " point " << c.x[0] << " "
                                    << c.x[1] << " " << c.x[2]);
    const Face f = curved_face(c);
    double bx = 0.0, by = 0.0;
    const double distance = brute_force_distance(c, bx, by);
    const double side = c.x[2] > c.surface(bx, by) ? 1.0 : -1.0;

    ParticleFaceProjection p;
    particle_face_project_quad(f.coords.data(), c.x, f.nodes.data(), c.face_type, p);
    // Converged means |y - x|^2 <= 1e-7 A (|y - x| <= 6.3e-4 here): the
    // foot point is that close, the distance much closer.
    EXPECT_NEAR(p.zeta, side * distance, 1e-4);
    EXPECT_NEAR(p.local[0], bx, 5e-3);
    EXPECT_NEAR(p.local[1], by, 5e-3);

    // Along the interpolated node normals the foot point moves a little
    // off the closest point on a curved face; the distance hardly does.
    ParticleFaceProjection q;
    particle_face_project_quad_nodal(f.coords.data(), c.x, f.normals.data(), f.nodes.data(),
                                     c.face_type, 0, q);
    ASSERT_NE(q.zeta, particle_face_failed);
    EXPECT_NEAR(q.zeta, side * distance, 2e-3 * distance);
    EXPECT_NEAR(q.local[0], bx, 2e-2);
    EXPECT_NEAR(q.local[1], by, 2e-2);
    EXPECT_GT(q.cosine, 0.99);
  }
}

// The inside tests' limits: 0.003 of the area coordinates for triangles,
// 0.001 of xi or eta for quadrilaterals.
TEST(ParticleFaceProjection, InsideLimits) {
  struct Case {
    int32_t face_type;
    double local[3];
    bool inside;
  };
  const Case cases[] = {
      {1, {-0.0029, 0.5, 0.5029}, true}, {1, {-0.0031, 0.5, 0.5031}, false},
      {3, {1.0029, 0.0, -0.0029}, true}, {3, {1.0031, 0.0, -0.0031}, false},
      {2, {1.0009, 0.2, 0.0}, true},     {2, {-1.0011, 0.2, 0.0}, false},
      {4, {0.3, -1.0009, 0.0}, true},    {4, {0.3, 1.0011, 0.0}, false},
  };
  for (const Case& c : cases) {
    ParticleFaceProjection p;
    for (int i = 0; i < 3; ++i) p.local[i] = c.local[i];
    EXPECT_EQ(particle_face_inside(p, c.face_type), c.inside)
        << "type " << c.face_type << " local " << c.local[0] << " " << c.local[1];
  }
}

}  // namespace face_projection_test
