// Projection of a point onto a triangle along a direction for weld nodes:
// the foot inside, the nearest corner beyond a vertex with its combined
// distance, and no projection along a direction in the triangle's plane.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh_edit/components/weld_projection.h"

namespace {

const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};

TEST(WeldProjection, PointAboveTheTriangleGoesToItsFoot) {
  const double p[3] = {0.25, 0.25, 2.0}, d[3] = {0, 0, 1};
  double q[3], coef[3];
  EXPECT_DOUBLE_EQ(weld_project_point(a, b, c, p, d, q, coef), 2.0) << "the height";
  EXPECT_DOUBLE_EQ(q[0], 0.25);
  EXPECT_DOUBLE_EQ(q[1], 0.25);
  EXPECT_DOUBLE_EQ(q[2], 0.0);
}

TEST(WeldProjection, FootBeyondVertexAGoesToA) {
  const double p[3] = {-0.3, -0.4, 1.0}, d[3] = {0, 0, 1};
  double q[3], coef[3];
  // N = 1 along d, in-plane distance 0.5 to A: sqrt(1 + 10 x 0.25).
  EXPECT_DOUBLE_EQ(weld_project_point(a, b, c, p, d, q, coef), std::sqrt(3.5));
  EXPECT_EQ(q[0], 0.0);
  EXPECT_EQ(q[1], 0.0);
}

TEST(WeldProjection, DirectionInThePlaneIsNoProjection) {
  const double p[3] = {0.2, 0.2, 1.0}, d[3] = {1, 1, 0};
  double q[3], coef[3];
  const double distance = weld_project_point(a, b, c, p, d, q, coef);
  EXPECT_EQ(distance, 1e20);
  EXPECT_FALSE(std::isnan(q[0]) || std::isnan(coef[0]));
}

}  // namespace
