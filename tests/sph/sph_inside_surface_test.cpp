// The directional inside test of a closed triangulated surface, the part
// lattice fill and its graded form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "sph/sph_inside_surface.h"

namespace {

// A box [lo, hi] as 8 nodes (numbers first + 1 .. first + 8) and 12
// triangles with outward normals, added to the surface.
void add_box(SphSurface& s, std::vector<double>& nodes, const double lo[3], const double hi[3], bool clockwise) {
  const int32_t first = static_cast<int32_t>(nodes.size() / 3);
  for (int k = 0; k < 8; ++k) {
    nodes.push_back(k & 1 ? hi[0] : lo[0]);
    nodes.push_back(k & 2 ? hi[1] : lo[1]);
    nodes.push_back(k & 4 ? hi[2] : lo[2]);
  }
  // Corner k has bits x (1), y (2), z (4); quads counter-clockwise seen from outside.
  struct Quad {
    int a, b, c, d;
    double n[3];
  };
  const Quad quads[6] = {{0, 2, 3, 1, {0, 0, -1}}, {4, 5, 7, 6, {0, 0, 1}}, {0, 1, 5, 4, {0, -1, 0}},
                         {2, 6, 7, 3, {0, 1, 0}},  {0, 4, 6, 2, {-1, 0, 0}}, {1, 3, 7, 5, {1, 0, 0}}};
  for (const Quad& q : quads) {
    for (const auto& t : {std::array<int, 3>{q.a, q.b, q.c}, std::array<int, 3>{q.a, q.c, q.d}}) {
      std::array<int32_t, 3> tri = {first + t[0] + 1, first + t[1] + 1, first + t[2] + 1};
      if (clockwise) std::swap(tri[1], tri[2]);
      s.nodes.push_back(tri);
      s.normals.push_back({q.n[0], q.n[1], q.n[2]});
    }
  }
}

std::vector<int32_t> along(SphSurface s, const std::vector<double>& nodes, const std::vector<double>& points,
                           const std::array<int, 3>& axes) {
  std::vector<int32_t> flags;
  inside_surface_along_axis(s, nodes, static_cast<int32_t>(nodes.size() / 3), points, axes, flags);
  return flags;
}

TEST(SphInsideSurface, UnitCubeSeenAlongEachAxis) {
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  for (bool clockwise : {false, true}) {
    SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
    SphSurface s;
    std::vector<double> nodes;
    add_box(s, nodes, lo, hi, clockwise);
    const std::vector<double> points = {0.5, 0.5, 0.5,  1.1, 0.5, 0.5,  0.5, 0.5, 1.0,
                                        0.25, 0.75, 0.0, 0.5, 0.5, -0.2};
    for (const auto& axes : {sph_view_along_z, sph_view_along_x, sph_view_along_y}) {
      const std::vector<int32_t> f = along(s, nodes, points, axes);
      EXPECT_EQ(f[0], -1) << "the centre is inside";
      EXPECT_EQ(f[1], 0) << "(1.1, 0.5, 0.5) is outside";
      EXPECT_EQ(f[2], -1) << "a point on a face is inside";
      EXPECT_EQ(f[3], -1) << "a point on the bottom face is inside";
      EXPECT_EQ(f[4], 0) << "below the cube";
    }
  }
}

TEST(SphInsideSurface, GapBetweenStackedBodiesIsOutside) {
  SphSurface s;
  std::vector<double> nodes;
  const double lo1[3] = {0, 0, 0}, hi1[3] = {1, 1, 1};
  const double lo2[3] = {0, 0, 2}, hi2[3] = {1, 1, 3};
  add_box(s, nodes, lo1, hi1, false);
  add_box(s, nodes, lo2, hi2, false);
  // In the gap nearer the upper body, in the gap nearer the lower one,
  // inside the lower body near its top, inside the upper one.
  const std::vector<double> points = {0.5, 0.5, 1.9, 0.5, 0.5, 1.1, 0.5, 0.5, 0.95, 0.5, 0.5, 2.5};
  const std::vector<int32_t> f = along(s, nodes, points, sph_view_along_z);
  EXPECT_EQ(f, (std::vector<int32_t>{0, 0, -1, -1}));
  // The combined test agrees.
  SphSurface copy = s;
  EXPECT_EQ(inside_surface(copy, nodes, 16, points, true), (std::vector<int32_t>{0, 0, -1, -1}));
}

TEST(SphInsideSurface, TrianglesEdgeOnAreNeverSeen) {
  // A single vertical triangle (normal along x) is invisible along z.
  SphSurface s;
  const std::vector<double> nodes = {0, 0, 0, 0, 1, 0, 0, 0, 1};
  s.nodes.push_back({1, 2, 3});
  s.normals.push_back({1, 0, 0});
  const std::vector<int32_t> f = along(s, nodes, {0.0, 0.2, 0.2}, sph_view_along_z);
  EXPECT_EQ(f[0], 0);
}

TEST(SphInsideSurface, PartLatticeFillsTheBoxAndStopsAtTheFillLevel) {
  SphSurface s;
  std::vector<double> nodes;
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  add_box(s, nodes, lo, hi, false);
  int32_t dimension = 3;
  SphSurface full = s;
  const SphPartLattice l = fill_part_lattice(full, nodes, 8, 0.25, 0.25, dimension);
  ASSERT_EQ(l.flags.size(), 64u);  // 4 points per axis spanning the box
  EXPECT_EQ(std::count(l.flags.begin(), l.flags.end(), -1), 64) << "faces and corners count as inside";
  EXPECT_EQ(dimension, 3);
  EXPECT_EQ(part_lattice_point_count(s, nodes, 0.25, 0.25), 64);
  // A fill level of 0.5: z runs 0 .. 0.5 in two layers.
  SphSurface half = s;
  const SphPartLattice h = fill_part_lattice(half, nodes, 8, 0.25, 0.5, dimension);
  ASSERT_EQ(h.flags.size(), 32u);
  double top = 0.0;
  for (size_t q = 0; q < h.flags.size(); ++q) top = std::max(top, h.points[3 * q + 2]);
  EXPECT_DOUBLE_EQ(top, 0.5);
  // A fill level above the surface's top needs more points than the box
  // estimate: the exact count sizes the buffers.
  SphSurface high = s;
  const SphPartLattice above = fill_part_lattice(high, nodes, 8, 0.25, 2.0, dimension);
  EXPECT_EQ(static_cast<int64_t>(above.flags.size()), part_lattice_point_count(s, nodes, 0.25, 2.0));
  EXPECT_GT(above.flags.size(), 64u);
}

TEST(SphInsideSurface, ThinPartLatticeHasItsSinglePointAtTheCentre) {
  SphSurface s;
  std::vector<double> nodes;
  const double lo[3] = {0, 0, 0}, hi[3] = {0.1, 1, 1};
  add_box(s, nodes, lo, hi, false);
  int32_t dimension = 3;
  const SphPartLattice l = fill_part_lattice(s, nodes, 8, 0.25, 0.25, dimension);
  ASSERT_EQ(l.flags.size(), 16u);
  for (size_t q = 0; q < 16; ++q) {
    EXPECT_NEAR(l.points[3 * q], 0.05, 1e-12);
    EXPECT_EQ(l.flags[q], -1);
  }
}

TEST(SphInsideSurface, FlatSurfaceUsesOneMapCell) {
  // All triangles in one line of the viewing plane (zero-area rectangle):
  // one map cell, no division by zero, nothing found inside.
  SphSurface s;
  const std::vector<double> nodes = {0, 0, 0, 1, 0, 0, 1, 0, 1};
  s.nodes.push_back({1, 2, 3});
  s.normals.push_back({0, 1, 0});
  const std::vector<int32_t> f = along(s, nodes, {0.5, 0.0, 0.2, 0.5, 0.5, 0.5}, sph_view_along_y);
  EXPECT_EQ(f[1], 0);
}

TEST(SphInsideSurface, GradedPartFillWritesItsLines) {
  SphSurface s;
  std::vector<double> nodes;
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  add_box(s, nodes, lo, hi, false);
  testing::internal::CaptureStdout();
  const SphPartLattice l = fill_part_lattice_graded(s, nodes, 8, 1.0 / 21.0, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  // 21 points along each axis; z graded with r = 5^(2/21).
  ASSERT_EQ(l.flags.size(), 21u * 21u * 21u);
  EXPECT_NE(out.find(" graded_start= "), std::string::npos);
  EXPECT_NE(out.find(" grad_x= "), std::string::npos);
  EXPECT_NE(out.find(" grad_y= "), std::string::npos) << "y has its line though only z is graded";
  EXPECT_EQ(out.find("grad_z"), std::string::npos);
  const double r = static_cast<double>(std::pow(5.0f, 2.0f / 21.0f));
  EXPECT_NEAR(r, 1.1657, 1e-4);
  // Along z the spacing grows from the middle by r per interval.
  const double w_mid = l.spacing[3 * 10 + 2], w_next = l.spacing[3 * 11 + 2];
  EXPECT_GT(w_next, w_mid);
  EXPECT_EQ(std::count(l.flags.begin(), l.flags.end(), -1), 21 * 21 * 21);
}

}  // namespace
