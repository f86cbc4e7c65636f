// Trim-line segment geometry: signed distance and position along a
// segment (also with a trim direction not normal to it), the distance
// measure past the ends, the nearest segment with ties, the seed side and
// the projected point sliding back from beyond an end.
#include "mesh_edit/trim_segments.h"

#include <gtest/gtest.h>

#include <cmath>

#include "maths/vector_routines.h"

namespace {

// An L-shaped line (0,0,0) - (1,0,0) - (1,1,0) swept along n = (0,0,2).
constexpr double l_points[9] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
constexpr double up[3] = {0, 0, 2};

TEST(TrimSegments, PositionAndMeasureAlongOneSegment) {
  struct Case {
    double x[3];
    double beta, gamma, measure;
  };
  // c = unit(d x n) = (0, -1, 0) on the first segment.
  const Case cases[] = {
      {{0.5, -0.3, 7.0}, 0.3, 0.5, 0.3},
      {{0.5, 0.2, 0.0}, -0.2, 0.5, 0.2},
      {{1.5, -0.3, 0.0}, 0.3, 1.5, std::sqrt(0.09 + 6 * 0.25)},
      {{-0.5, 0.4, 0.0}, -0.4, -0.5, std::sqrt(0.16 + 6 * 0.25)},
      {{1.0005, 0.1, 0.0}, -0.1, 1.0005, 0.1},  // within the end tolerance
  };
  const TrimSegmentFrame f = trim_segment_frame(l_points, l_points + 3, up);
  EXPECT_NEAR(f.c[1], -1.0, 1e-15);
  EXPECT_DOUBLE_EQ(f.length, 1.0);
  for (const Case& c : cases) {
    TrimSegmentPosition p;
    trim_segment_position(f, up, c.x, p);
    EXPECT_NEAR(p.beta, c.beta, 1e-14) << c.x[0] << " " << c.x[1];
    EXPECT_NEAR(p.gamma, c.gamma, 1e-14) << c.x[0] << " " << c.x[1];
    EXPECT_NEAR(p.measure, c.measure, 1e-14) << c.x[0] << " " << c.x[1];
  }
}

// A trim direction at 45 degrees to the segment: X = A + 2 n + 0.25 d +
// 0.1 c still gives beta 0.1 and gamma 0.25.
TEST(TrimSegments, SlantedDirectionSplitsThePoint) {
  const double a[3] = {1, 2, 3}, b[3] = {3, 2, 3}, n[3] = {1, 0, 1};
  const TrimSegmentFrame f = trim_segment_frame(a, b, n);
  double x[3];
  for (int i = 0; i < 3; ++i) x[i] = a[i] + 2 * n[i] + 0.25 * f.d[i] + 0.1 * f.c[i];
  TrimSegmentPosition p;
  trim_segment_position(f, n, x, p);
  EXPECT_NEAR(p.beta, 0.1, 1e-14);
  EXPECT_NEAR(p.gamma, 0.25, 1e-14);
}

TEST(TrimSegments, NearestSegmentAndSeedSide) {
  // Beside the second segment, past the end of the first.
  const double beside[3] = {1.3, 0.6, 0.0};
  TrimSegmentPosition p = nearest_trim_segment(l_points, 3, up, beside);
  EXPECT_EQ(p.segment, 2);
  EXPECT_NEAR(p.beta, std::fabs(p.beta), 1e-15);
  EXPECT_NEAR(p.measure, 0.3, 1e-14);
  // Equally near both (on the bisector inside the corner): the first wins.
  const double corner[3] = {0.75, 0.25, 0.0};
  EXPECT_EQ(nearest_trim_segment(l_points, 3, up, corner).segment, 1);
  EXPECT_EQ(nearest_trim_segment(l_points, 1, up, corner).segment, 0);

  EXPECT_EQ(trim_seed_side(l_points, 3, up, nullptr), 0);
  EXPECT_EQ(trim_seed_side(l_points, 1, up, corner), 0);
  EXPECT_EQ(trim_seed_side(l_points, 3, up, corner), -1);  // beta -0.25 at segment 1
  EXPECT_EQ(trim_seed_side(l_points, 3, up, beside), 1);
}

// Inside a segment the point drops onto the surface along c; past the end
// it slides back along m until level with the end point; an m normal to
// the segment slides nothing.
TEST(TrimSegments, ProjectedPointStaysOnTheSurface) {
  const double x[3] = {0.5, -0.3, 0.7}, past[3] = {1.4, -0.3, 0.7};
  double p[3];
  TrimSegmentPosition pos;
  const TrimSegmentFrame f = trim_segment_frame(l_points, l_points + 3, up);
  trim_segment_position(f, up, x, pos);
  const double along_d[3] = {1, 0, 0};
  trim_projected_point(pos, along_d, x, p);
  EXPECT_NEAR(p[0], 0.5, 1e-15);
  EXPECT_NEAR(p[1], 0.0, 1e-15);
  EXPECT_NEAR(p[2], 0.7, 1e-15);

  trim_segment_position(f, up, past, pos);
  double slant[3] = {1, 1, 0}, len = 0.0;
  normalize3(slant, len);
  trim_projected_point(pos, slant, past, p);
  EXPECT_NEAR(p[0], 1.0, 1e-14);
  EXPECT_NEAR(p[1], -0.4, 1e-14);  // slid by 0.4 along (1, 1) from (1.4, 0)
  EXPECT_NEAR(p[2], 0.7, 1e-15);

  const double normal[3] = {0, 1, 0};
  trim_projected_point(pos, normal, past, p);
  EXPECT_NEAR(p[0], 1.4, 1e-15);
  EXPECT_NEAR(p[1], 0.0, 1e-15);
}

// A unit cube against a straight line x = a along y swept along z, seed
// side -1 (the seed at x < a, where beta = x - a is negative): s is the
// distance, positive toward x = 0.
TEST(TrimSegments, ElementClassification) {
  const double cube[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                             {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const int32_t exterior[8] = {};
  const double normals[8][3] = {};
  struct Case {
    const char* name;
    double a;
    int32_t seed_side;
    bool cut, fails;
    bool far_moves;   // the corners at x = 1
    bool near_moves;  // the corners at x = 0
  };
  const Case cases[] = {
      {"reach 0.7 > 0.4 diag: kept", 0.7, -1, true, false, true, false},
      {"reach 0.5 < 0.4 diag: fails", 0.5, -1, true, true, true, true},
      {"far corners on the surface: kept, none moved", 1.0, -1, true, false, false, false},
      {"all on the seed side", 5.0, -1, false, false, false, false},
      {"all on the far side", -0.5, -1, false, false, false, false},
      {"no seed", 0.7, 0, false, false, false, false},
  };
  for (const Case& k : cases) {
    const double points[6] = {k.a, -5, 0, k.a, 5, 0};
    const double n[3] = {0, 0, 1};
    TrimElementClass out;
    classify_trim_element(cube, 8, exterior, normals, points, 2, n, k.seed_side, out);
    EXPECT_EQ(out.cut, k.cut) << k.name;
    EXPECT_EQ(out.fails, k.fails) << k.name;
    EXPECT_NEAR(out.diag, std::sqrt(3.0), 1e-15);
    for (int l = 0; l < 8; ++l) {
      const bool far = cube[l][0] == 1.0;
      EXPECT_EQ(out.moves[l], far ? k.far_moves : k.near_moves) << k.name << " corner " << l + 1;
      EXPECT_NEAR(out.s[l], -k.seed_side * (k.a - cube[l][0]), 1e-15) << k.name;
      EXPECT_NEAR(out.p[l][0], k.a, 1e-15) << k.name;
      EXPECT_NEAR(out.p[l][1], cube[l][1], 1e-15) << k.name;
      EXPECT_EQ(out.segment[l], 1);
    }
  }
}

}  // namespace
