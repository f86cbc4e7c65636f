// Material axes: the largest hexahedron face, the normal turned towards the
// reference point, the axes built from it, and the passage of tensors into
// and out of the axes.
#include <gtest/gtest.h>

#include <cmath>

#include "materials/material_axes.h"

namespace material_axes_test {

// A brick [0, lx] x [0, ly] x [0, lz] in the usual corner order.
void brick(double lx, double ly, double lz, double x[8][3]) {
  const double c[8][3] = {{0, 0, 0},   {lx, 0, 0},   {lx, ly, 0},  {0, ly, 0},
                          {0, 0, lz},  {lx, 0, lz},  {lx, ly, lz}, {0, ly, lz}};
  for (int k = 0; k < 8; ++k)
    for (int i = 0; i < 3; ++i) x[k][i] = c[k][i];
}

TEST(MaterialAxes, LargestFaceFirstOnTiesNormalTowardsTheFace) {
  struct Case {
    double lx, ly, lz, x0[3];
    int32_t face;
    double n[3];
    const char* why;
  };
  const Case cases[] = {
      // Thin in z: faces 5 (z = 0) and 6 (z = lz) are the largest; 5 comes first.
      {2, 2, 0.1, {0.5, 0.5, 5.0}, 5, {0, 0, -1}, "tie of bottom and top: first, x0 above"},
      {2, 2, 0.1, {0.5, 0.5, -5.0}, 5, {0, 0, 1}, "x0 below the bottom face: normal reversed"},
      // Thin in x: faces 1 (x = 0) and 2 (x = lx); face 1 first.
      {0.1, 2, 2, {-3.0, 0, 0}, 1, {1, 0, 0}, "tie of the x faces, x0 beyond face 1"},
      // Thin in y: faces 3 (y = 0) and 4 (y = ly).
      {2, 0.1, 2, {0, 7.0, 0}, 3, {0, -1, 0}, "tie of the y faces, x0 beyond face 4"},
  };
  for (const Case& c : cases) {
    double x[8][3], n[3], centroid[3];
    brick(c.lx, c.ly, c.lz, x);
    EXPECT_EQ(largest_hexahedron_face(x, c.x0, n, centroid), c.face) << c.why;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], c.n[i], 1e-14) << c.why;
  }
}

TEST(MaterialAxes, HexahedronAxesFollowTheDirectionTurnedByAlpha) {
  double x[8][3], q[9];
  brick(2, 2, 0.1, x);
  const double x0[3] = {0, 0, -1}, a[3] = {3, 0, 0};  // x0 below: n = +z
  hexahedron_axes(x, x0, a, 0.0, q);  // b = a x n = -y, c = n x b = x
  const double expected0[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(q[i], expected0[i], 1e-14) << i;
  hexahedron_axes(x, x0, a, 90.0 * axes_degree, q);
  // Axis 1 turned to b = a x n = -y; axis 2 = -c = -x; axis 3 stays -n.
  const double expected90[9] = {0, -1, 0, -1, 0, 0, 0, 0, -1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(q[i], expected90[i], 1e-8) << i;
}

TEST(MaterialAxes, DirectionAxesAreOrthonormalForEveryLeadingComponent) {
  const double directions[][3] = {{2, 1, 0}, {0.1, -3, 0.5}, {0.2, 0.1, -4}, {1, 1, 1}};
  for (const auto& a : directions) {
    double q[9];
    direction_axes(a, q);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double d = q[3 * i] * q[3 * j] + q[3 * i + 1] * q[3 * j + 1] + q[3 * i + 2] * q[3 * j + 2];
        EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-14);
      }
    const double length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], a[i] / length, 1e-14);
  }
}

TEST(MaterialAxes, TensorIntoAxesAndBack) {
  // Axes turned 90 degrees about z: axis 1 = y, axis 2 = -x, axis 3 = z.
  const double q[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  const double s[6] = {1, 2, 3, 0.5, 0.25, 0.125};
  double t[6], back[6];
  to_material_axes(s, q, t);
  EXPECT_NEAR(t[0], 2, 1e-14);
  EXPECT_NEAR(t[1], 1, 1e-14);
  EXPECT_NEAR(t[2], 3, 1e-14);
  EXPECT_NEAR(t[3], -0.5, 1e-14);
  to_global_axes(t, q, back);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(back[i], s[i], 1e-14) << i;
}

}  // namespace material_axes_test
