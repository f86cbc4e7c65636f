// Particle lattices: counts and spacings of boxes, spheres and pipes, the
// degenerate single layers, the pipe frame, the ghost rule and the graded
// spacing law.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sph/sph_lattice.h"

namespace {

// Checks the lattice builders on small shapes whose counts, spacings, volumes and smoothing
// lengths h can be worked out by hand. The box, sphere and pipe builders return an SphLattice,
// whose points, dimension and h are read back, while the count, ghost, frame and graded spacing
// helpers are called directly. The tests share only the constant no_symmetry, so their order does
// not matter. Single layers get their own cases because they leave no interval to divide an extent
// by.
const int32_t no_symmetry[3] = {0, 0, 0};

// The count is extent / spacing + 0.01, truncated, but at least one: 9.995 becomes 10.005 and
// gives 10, 9.98 becomes 9.99 and gives 9. The offset also absorbs rounding, since 0.3 / 0.1 is
// just under 3 in double precision.
TEST(SphLattice, CountsTruncateWithTheOffset) {
  struct Case {
    double extent, spacing;
    int32_t count;
    const char* why;
  };
  const Case cases[] = {
      {1.0, 0.1, 10, "10 + 0.01 truncates to 10"},
      {9.995, 1.0, 10, "9.995 spacings reach 10 with the offset"},
      {9.98, 1.0, 9, "9.98 spacings stay 9"},
      {0.05, 0.1, 1, "at least one point"},
  };
  for (const Case& c : cases) EXPECT_EQ(sph_lattice_count(c.extent, c.spacing), c.count) << c.why;
}

TEST(SphLattice, BoxEndParticlesLieOnTheFaces) {
  const double box[6] = {0, 0, 0, 1.0, 0.5, 0.3};
  const SphLattice l = sph_box_lattice(box, 0.1, 0.1, 0.1, no_symmetry);
  // x runs slowest, so a step of 5 * 3 = 15 points moves one layer along x.
  ASSERT_EQ(l.points.size(), 10u * 5u * 3u);
  EXPECT_EQ(l.dimension, 3);
  EXPECT_DOUBLE_EQ(l.points.front().x, 0.0);
  EXPECT_NEAR(l.points.back().x, 1.0, 1e-12);
  EXPECT_NEAR(l.points.back().y, 0.5, 1e-12);
  EXPECT_NEAR(l.points.back().z, 0.3, 1e-12);
  // Spacing along x: 1/9; h = 1.3 times the largest spacing (0.3 / 2).
  EXPECT_NEAR(l.points[15].x - l.points[0].x, 1.0 / 9.0, 1e-12);
  // The factor must be the float 1.3f widened to double; a double 1.3 differs by about 5e-8 and
  // would miss this tolerance.
  EXPECT_NEAR(l.h, static_cast<double>(1.3f) * 0.15, 1e-12);
  // The cell volumes add up to more than the box (the lattice spans it end
  // to end); each is sx sy sz.
  EXPECT_NEAR(l.points[0].volume, (1.0 / 9.0) * (0.5 / 4.0) * 0.15, 1e-15);
}

// With a single point along y and z, the ten x points sit at cell centres: the spacing is 1.0 /
// 10, not 1 / 9, so the first lies at 0.05 and none on a face.
TEST(SphLattice, OneDimensionalBoxIsCellCentred) {
  const double box[6] = {0, 0, 0, 1.0, 0.05, 0.05};
  const SphLattice l = sph_box_lattice(box, 0.1, 0.1, 0.1, no_symmetry);
  ASSERT_EQ(l.points.size(), 10u);
  EXPECT_EQ(l.dimension, 1);
  EXPECT_NEAR(l.points[0].x, 0.05, 1e-12);
  EXPECT_NEAR(l.points[0].y, 0.025, 1e-12);
  EXPECT_NEAR(l.h, 0.2, 1e-12);  // h = 2 sx
}

TEST(SphLattice, SingleLayerBeforeALaterAxisLiesAtTheCentre) {
  // One layer along x but several along y and z: no division by zero, the
  // layer at the centre of the x extent with the extent as its spacing.
  const double box[6] = {0, 0, 0, 0.05, 1.0, 1.0};
  const SphLattice l = sph_box_lattice(box, 0.1, 0.1, 0.1, no_symmetry);
  ASSERT_EQ(l.points.size(), 100u);
  for (const SphLatticePoint& p : l.points) {
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.volume));
    EXPECT_NEAR(p.x, 0.025, 1e-12);
  }
  EXPECT_NEAR(l.points[0].volume, 0.05 / 9.0 / 9.0, 1e-15);
}

TEST(SphLattice, SymmetryPlaneStartsHalfASpacingInside) {
  const double box[6] = {0, 0, 0, 1.0, 1.0, 1.0};
  const int32_t symmetry_x[3] = {1, 0, 0};
  const SphLattice l = sph_box_lattice(box, 0.1, 0.1, 0.1, symmetry_x);
  // Ten points, the first half a spacing from the plane and the last on the far face, span 9.5
  // spacings.
  const double sx = 1.0 / 9.5;
  EXPECT_NEAR(l.points[0].x, 0.5 * sx, 1e-7);
  EXPECT_NEAR(l.points.back().x, 1.0, 1e-6);
}

// The result is the 1-based axis of the mirroring plane, or 0. The fourth value is h: 0.13 gives a
// reach of 0.52, which takes in 0.05 but not 0.6. 0.125 is exact in binary, so the boundary case
// has no rounding.
TEST(SphLattice, GhostRuleIsStrictAndTakesTheFirstPlane) {
  const int32_t symmetry_x[3] = {1, 0, 0};
  const int32_t symmetry_z[3] = {0, 0, 1};
  EXPECT_EQ(sph_ghost_axis({0.05, 0, 0, 0.13, 1}, symmetry_x), 1);
  EXPECT_EQ(sph_ghost_axis({0.6, 0, 0, 0.13, 1}, symmetry_x), 0);
  EXPECT_EQ(sph_ghost_axis({0.5, 0, 0, 0.125, 1}, symmetry_x), 0) << "|x| = 4h exactly: no ghost";
  EXPECT_EQ(sph_ghost_axis({-0.05, 0, 0, 0.13, 1}, symmetry_x), 1);
  EXPECT_EQ(sph_ghost_axis({5, 5, 0.1, 0.13, 1}, symmetry_z), 3);
  EXPECT_EQ(sph_ghost_axis({0.05, 0, 0, 0.13, 1}, no_symmetry), 0);
}

TEST(SphLattice, BallHoldsItsVolumeAndCentre) {
  const double c[3] = {1.0, 2.0, 3.0};
  bool ok = false;
  const SphLattice l = sph_sphere_lattice(c, 0.5, 0.0, 1.0 / 19.0, 1.0 / 19.0, 1.0 / 19.0, ok);  // 19 points across
  ASSERT_TRUE(ok);
  bool centre = false;
  double volume = 0.0;
  for (const SphLatticePoint& p : l.points) {
    volume += p.volume;
    // An odd number of points across leaves a middle one on the centre.
    if (std::fabs(p.x - 1.0) < 1e-9 && std::fabs(p.y - 2.0) < 1e-9 && std::fabs(p.z - 3.0) < 1e-9) centre = true;
  }
  EXPECT_TRUE(centre);
  const double ball = 4.0 / 3.0 * std::numbers::pi * 0.125;
  EXPECT_NEAR(volume, ball, 0.05 * ball);
  EXPECT_EQ(l.dimension, 3);
}

TEST(SphLattice, SphereWithOnePointAcrossStaysFinite) {
  const double c[3] = {0, 0, 0};
  // Starts as the opposite of the expected result, so the call itself must clear it; a lattice is
  // still returned.
  bool ok = true;
  const SphLattice l = sph_sphere_lattice(c, 0.01, 0.0, 0.1, 0.1, 0.1, ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(l.points.size(), 1u);  // the centre
  EXPECT_TRUE(std::isfinite(l.points[0].volume));
  EXPECT_NEAR(l.points[0].x, 0.0, 1e-12);
}

TEST(SphLattice, PipeLayers) {
  const double a[3] = {0, 0, 0};
  const double b[3] = {0, 0, 1.0};
  // The seventh argument is the spacing along the axis: 1.0 / 1.5 truncates to 0, with no minimum
  // of one as in sph_lattice_count, and 1.0 / 0.7 truncates to 1.
  const SphLattice none = sph_pipe_lattice(a, b, 0.2, 0.0, 0.0, 0.0, 1.5, 0.05);
  EXPECT_TRUE(none.points.empty()) << "a pipe shorter than dx (na 0) makes nothing";
  const SphLattice layer = sph_pipe_lattice(a, b, 0.2, 0.0, 0.0, 0.0, 0.7, 0.05);
  ASSERT_FALSE(layer.points.empty());
  EXPECT_EQ(layer.dimension, 2) << "na 1: one layer";
  for (const SphLatticePoint& p : layer.points) EXPECT_NEAR(p.z, 0.5, 1e-12);
  const SphLattice full = sph_pipe_lattice(a, b, 0.2, 0.1, 0.0, 0.0, 0.1, 0.05);
  ASSERT_FALSE(full.points.empty());
  EXPECT_EQ(full.dimension, 3);
  for (const SphLatticePoint& p : full.points) {
    const double r = std::hypot(p.x, p.y);
    EXPECT_LE(r, 0.2 * 1.00001 + 1e-12);
    // The slack at both bounds is taken from the outer radius: 0.2 * 0.00001 = 2e-6.
    EXPECT_GE(r, 0.1 - 0.2 * 0.00001 - 1e-12);
  }
}

TEST(SphLattice, PipeFrameAlongOneOneMinusOne) {
  const double s = 1.0 / std::sqrt(3.0);
  for (const auto& axis : {std::array<double, 3>{s, s, -s}, std::array<double, 3>{-s, -s, s},
                           std::array<double, 3>{0, 0, 1}, std::array<double, 3>{1, 0, 0}}) {
    double e2[3], e3[3];
    sph_pipe_frame(axis.data(), e2, e3);
    const double dot12 = axis[0] * e2[0] + axis[1] * e2[1] + axis[2] * e2[2];
    const double dot13 = axis[0] * e3[0] + axis[1] * e3[1] + axis[2] * e3[2];
    EXPECT_NEAR(std::hypot(e2[0], e2[1], e2[2]), 1.0, 1e-12);
    EXPECT_NEAR(std::hypot(e3[0], e3[1], e3[2]), 1.0, 1e-12);
    EXPECT_NEAR(dot12, 0.0, 1e-12);
    EXPECT_NEAR(dot13, 0.0, 1e-12);
  }
  // A pipe along that axis makes finite particles.
  const double a[3] = {0, 0, 0};
  const double b[3] = {1, 1, -1};
  const SphLattice l = sph_pipe_lattice(a, b, 0.2, 0.0, 0.0, 0.0, 0.1, 0.05);
  ASSERT_FALSE(l.points.empty());
  // One NaN or infinite coordinate makes the sum non-finite, so a single test covers all three.
  for (const SphLatticePoint& p : l.points) ASSERT_TRUE(std::isfinite(p.x + p.y + p.z));
}

// Intervals grow by the ratio from the middle outwards: 2 * s0 * (1 + 1.05) = 1 gives s0 = 0.2439,
// and the end intervals are 1.05 * s0 = 0.2561.
TEST(SphLattice, GradedSpacingLaw) {
  const SphSpacingTable t = sph_graded_spacing(1.0, 5, 1.05);
  ASSERT_EQ(t.interval.size(), 4u);
  const double q[4] = {0.2561, 0.2439, 0.2439, 0.2561};
  const double p[5] = {0, 0.2561, 0.5, 0.7439, 1.0};
  // An inner point takes the mean of its two intervals, (0.2561 + 0.2439) / 2 = 0.25; an end point
  // takes its whole end interval.
  const double w[5] = {0.2561, 0.25, 0.2439, 0.25, 0.2561};
  for (int m = 0; m < 4; ++m) EXPECT_NEAR(t.interval[static_cast<size_t>(m)], q[m], 1e-4);
  for (int m = 0; m < 5; ++m) {
    EXPECT_NEAR(t.position[static_cast<size_t>(m)], p[m], 1e-4);
    EXPECT_NEAR(t.spacing[static_cast<size_t>(m)], w[m], 1e-4);
  }
  // This is the interval next to the middle point, not interval[0].
  EXPECT_NEAR(t.first_interval, 0.2439, 1e-4);
  EXPECT_EQ(sph_graded_spacing(1.0, 10, 1.05).position.size(), 9u) << "an even count is made odd";
  const SphSpacingTable one = sph_graded_spacing(0.4, 1, 1.05);
  ASSERT_EQ(one.position.size(), 1u);
  EXPECT_DOUBLE_EQ(one.spacing[0], 0.4) << "a single point takes the extent";
}

TEST(SphLattice, GradedBoxTakesItsMassesFromTheLocalSpacings) {
  // Grading code 5 grades x and z (ratio 1.05); y keeps the ratio 1.001.
  const double box[6] = {0, 0, 0, 1.0, 1.0, 1.0};
  double h0 = 0.0;
  const SphLattice l = sph_graded_box_lattice(box, 0.2, 0.2, 0.2, no_symmetry, 5, h0);
  ASSERT_EQ(l.points.size(), 125u);
  EXPECT_NEAR(h0, static_cast<double>(1.3f) * 0.25, 1e-12);
  EXPECT_NEAR(l.points.back().x, 1.0, 1e-12);
  // y: s0 = 1 (1 - r) / (2 (1 - r^2)) = 1 / (2 (1 + r)).
  const double y_middle = 1.0 / (2.0 * (1.0 + static_cast<double>(1.001f)));
  const double y_end = 0.5 - y_middle;
  const SphLatticePoint& corner = l.points[0];
  // Index 62 = 2 * 25 + 2 * 5 + 2 is the centre of the 5 x 5 x 5 lattice.
  const SphLatticePoint& middle = l.points[62];
  EXPECT_NEAR(corner.volume, 0.25610 * y_end * 0.25610, 2e-6);
  EXPECT_NEAR(middle.volume, 0.24390 * y_middle * 0.24390, 2e-6);
  EXPECT_NEAR(corner.h, static_cast<double>(1.3f) * 0.25610, 1e-4);
  // h follows the largest local spacing, which is along y here (0.2499 against 0.2439) but along x
  // and z at the corner (0.2561 against 0.2501).
  EXPECT_NEAR(middle.h, static_cast<double>(1.3f) * y_middle, 1e-4);
  EXPECT_NEAR(l.h, l.points.back().h, 0.0) << "a graded set takes the h of its last particle";
}

}  // namespace
