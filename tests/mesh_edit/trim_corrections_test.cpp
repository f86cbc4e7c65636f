// Corrections of trial corner positions after a trim, one crafted cubic
// hexahedron each: corner sharpening where an L-shaped trim line turns
// inside the element, and the collinear node fix; the cases each leaves
// alone; the folded face repair; the quadrilateral edge collapse.
#include "mesh_edit/trim_corrections.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Point = std::array<double, 3>;

// The unit cube's corners, corners 3 to 8 projected, corners 1 and 2 not.
TrimCorners unit_cube() {
  const double corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  TrimCorners c{};
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 3; ++i) c.x[j][i] = corners[j][i];
    c.projected[j] = j >= 2 ? 1 : 0;
    c.side[j] = 1;
  }
  return c;
}

Point at(const TrimCorners& c, int corner) {
  return {c.x[corner - 1][0], c.x[corner - 1][1], c.x[corner - 1][2]};
}

// The L-shaped line (0.2,0.3,0) - (1.5,0.3,0) - (1.5,2,0). Corners 1 and 2
// have no nearest segment, so the pair (1, 2) names edge 7 (corners 7, 8).
// Corner 7 is nearest segment 1 and moves along it level with the turning
// point (x = 1.5); corner 8 is nearest segment 2 and moves along it level
// with the same point (y = 0.3).
TEST(TrimCorrections, CornerSharpeningMovesTheOppositeEdgeToTheTurn) {
  const double points[9] = {0.2, 0.3, 0, 1.5, 0.3, 0, 1.5, 2, 0};
  struct Case {
    const char* name;
    std::array<int32_t, 8> segment;
    bool moves;
    Point x7, x8;
  };
  const Case cases[] = {
      {"turn between segments 1 and 2", {0, 0, 1, 2, 1, 2, 1, 2}, true, {1.5, 1, 1}, {0, 0.3, 1}},
      {"all on segment 1", {0, 0, 1, 1, 1, 1, 1, 1}, true, {0.2, 1, 1}, {0.2, 1, 1}},
      {"segments 1 and 3 (too far apart)", {0, 0, 1, 3, 1, 3, 1, 3}, false, {1, 1, 1}, {0, 1, 1}},
      {"no unassigned pair", {1, 0, 1, 2, 1, 2, 1, 2}, false, {1, 1, 1}, {0, 1, 1}},
  };
  for (const Case& k : cases) {
    TrimCorners c = unit_cube();
    for (int j = 0; j < 8; ++j) {
      c.segment[j] = k.segment[static_cast<size_t>(j)];
      // Segment 1 runs along x (normal along y), segment 2 along y.
      c.normal[j][0] = c.segment[j] == 1 ? 0.0 : 1.0;
      c.normal[j][1] = c.segment[j] == 1 ? -1.0 : 0.0;
    }
    if (k.segment[3] == 1) {  // one segment: the normals agree, force a turn
      c.normal[2][0] = 1.0;
      c.normal[2][1] = 0.0;
    }
    EXPECT_EQ(trim_sharpen_corner(c, points, 3), k.moves) << k.name;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(at(c, 7)[static_cast<size_t>(i)], k.x7[static_cast<size_t>(i)], 1e-15) << k.name;
      EXPECT_NEAR(at(c, 8)[static_cast<size_t>(i)], k.x8[static_cast<size_t>(i)], 1e-15) << k.name;
    }
  }
  // Normals within 60 degrees: no turn inside the element.
  TrimCorners c = unit_cube();
  for (int j = 0; j < 8; ++j) {
    c.segment[j] = j >= 2 ? 1 : 0;
    c.normal[j][1] = 1.0;
  }
  EXPECT_FALSE(trim_sharpen_corner(c, points, 3));
}

// Corners 1 and 2 unprojected: edge 1's row tests corner 7 between 3 and
// 6 and moves 7 and 8 to the middles of (3, 6) and (4, 5).
TEST(TrimCorrections, CollinearNodeFixStraightensTheFirstRow) {
  struct Case {
    const char* name;
    Point x7;
    int32_t projected_corner1;
    int32_t negative_sides;
    bool moves;
  };
  const Case cases[] = {
      {"nearly in line (cos 0.995)", {1, 0.55, 0.5}, 0, 0, true},
      {"a right angle", {1, 1, 1}, 0, 0, false},
      {"seven projected corners", {1, 0.55, 0.5}, 1, 0, false},
      {"five corners on the negative side", {1, 0.55, 0.5}, 0, 5, false},
  };
  for (const Case& k : cases) {
    TrimCorners c = unit_cube();
    for (int i = 0; i < 3; ++i) c.x[6][i] = k.x7[static_cast<size_t>(i)];
    c.projected[0] = k.projected_corner1;
    for (int j = 0; j < k.negative_sides; ++j) c.side[j] = -1;
    EXPECT_EQ(trim_fix_collinear(c), k.moves) << k.name;
    const Point x7 = k.moves ? Point{1, 0.5, 0.5} : k.x7;
    const Point x8 = k.moves ? Point{0, 0.5, 0.5} : Point{0, 1, 1};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(at(c, 7)[i], x7[i], 1e-15) << k.name;
      EXPECT_NEAR(at(c, 8)[i], x8[i], 1e-15) << k.name;
    }
  }
}

// The top face 5-6-7-8 with corner 7 pulled in to (0.2, 0.2): the
// triangles at 6-7 and 7-8 are folded; 6 and 7 go to their middle, then 7
// and 8 to theirs (the later triangle decides corner 7), all from the
// positions read before. The side faces' normals are zero, so their pairs
// are skipped.
TEST(TrimCorrections, FoldedFaceRepairMovesTheFoldedTriangles) {
  struct Case {
    const char* name;
    double top_normal;
    int32_t projected;
    bool moves;
  };
  const Case cases[] = {
      {"folded top face", 1.0, 4, true},
      {"zero top normal", 0.0, 4, false},
      {"all corners projected", 1.0, 8, false},
  };
  for (const Case& k : cases) {
    TrimCorners c = unit_cube();
    for (int j = 0; j < 8; ++j) c.projected[j] = j >= 8 - k.projected ? 1 : 0;
    c.x[6][0] = 0.2;
    c.x[6][1] = 0.2;
    const double normals[6][3] = {{0, 0, 0}, {0, 0, 0},  {0, 0, 0},
                                  {0, 0, 0}, {0, 0, -1}, {0, 0, k.top_normal}};
    EXPECT_EQ(trim_repair_folded_faces(c, normals), k.moves) << k.name;
    const Point x6 = k.moves ? Point{0.6, 0.1, 1} : Point{1, 0, 1};
    const Point x7 = k.moves ? Point{0.1, 0.6, 1} : Point{0.2, 0.2, 1};
    const Point x8 = k.moves ? Point{0.1, 0.6, 1} : Point{0, 1, 1};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(at(c, 5)[i], (Point{0, 0, 1})[i], 1e-15) << k.name;
      EXPECT_NEAR(at(c, 6)[i], x6[i], 1e-15) << k.name;
      EXPECT_NEAR(at(c, 7)[i], x7[i], 1e-15) << k.name;
      EXPECT_NEAR(at(c, 8)[i], x8[i], 1e-15) << k.name;
    }
  }
}

// Corners of the one hexahedron (family 6) of the collapse fixture: nodes
// 20-23 at z = -1, node 1 at its corner 5 and 24-26 at z = 0.
int32_t collapse_hex_corner(int32_t element, int32_t family, int32_t k) {
  static constexpr int32_t corners[8] = {20, 21, 22, 23, 1, 24, 25, 26};
  return element == 1 && family == 6 ? corners[k - 1] : 0;
}

// The face 1-2-3-4 with corners 1 and 2 projected, 3 and 4 not. Node 2
// bent to (1, -0.3): the polyline 4-1-2-3 has joint cosines 0.287 and
// -0.287, so 1 and 2 go to (0.5, -0.15). Node 1 then lies along
// v = unit(x1 - x4) = -y from its projected neighbour 24 = (1, 0, 0) in the
// hexahedron below, which does not hold node 2: it moves a tenth of that
// edge toward 24, to (0.55, -0.135). Its edge to 20 is within 0.8 of the
// trim direction z and its neighbour 26 is not projected.
TEST(TrimCorrections, QuadrilateralEdgeCollapseAndNudge) {
  struct Case {
    const char* name;
    Point x2;
    int32_t projected3;
    Point x1_after, x2_after;
  };
  const Case cases[] = {
      {"bent: collapse and nudge", {1, -0.3, 0}, 0, {0.55, -0.135, 0}, {0.5, -0.15, 0}},
      {"right angles at both joints", {1, 0, 0}, 0, {0, 0, 0}, {1, 0, 0}},
      {"corner 3 projected too", {1, -0.3, 0}, 1, {0, 0, 0}, {1, -0.3, 0}},
  };
  for (const Case& k : cases) {
    std::vector<double> x(3 * 26, 0.0);
    auto put = [&x](int32_t node, Point p) {
      for (size_t i = 0; i < 3; ++i) x[3 * static_cast<size_t>(node - 1) + i] = p[i];
    };
    put(2, k.x2);
    put(3, {1, 1, 0});
    put(4, {0, 1, 0});
    put(20, {0, 0, -1});
    put(21, {1, 0, -1});
    put(22, {1, 1, -1});
    put(23, {0, 1, -1});
    put(24, {1, 0, 0});
    put(25, {1, 1, 0});
    put(26, {0, 1, 0});
    std::vector<int32_t> projected(26, 0);
    projected[0] = projected[1] = projected[23] = 1;
    projected[2] = k.projected3;
    std::vector<int32_t> ccon1(27, 1), ccon2 = {1, 6};
    for (size_t node = 1; node < ccon1.size(); ++node) ccon1[node] = 2;  // node 1 holds entry 1
    const int32_t faces[6] = {1, 2, 3, 4, 2, 0};
    const TrimCollapseArrays a{x.data(),     projected.data(),   faces, 1, ccon1.data(),
                               ccon2.data(), collapse_hex_corner};
    const double n[3] = {0, 0, 1};
    trim_collapse_quad_edges(a, n);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(x[i], k.x1_after[i], 1e-14) << k.name;
      EXPECT_NEAR(x[3 + i], k.x2_after[i], 1e-14) << k.name;
    }
  }
}

}  // namespace
