// Straight-sided placement of a cubic hexahedron's higher-order nodes after
// a trim: with every corner flagged, the element's own shape functions
// through the placed nodes give back the trilinear map of its corners;
// with one flagged corner only the edges and faces at it and the interior
// nodes are placed.
#include "mesh_edit/trim_reshape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "maths/solid_shape.h"

namespace {

// A skewed hexahedron (an affine cube with one corner pulled out).
constexpr double skewed[8][3] = {{0, 0, 0},     {2, 0.1, 0}, {2.2, 1.5, 0.2}, {0.1, 1.2, 0},
                                 {0.2, 0, 1.1}, {2, 0, 1},   {2.5, 1.9, 1.6}, {0, 1.3, 1}};

TEST(TrimReshape, StraightNodesFollowTheTrilinearMap) {
  double x[64][3];
  int32_t flags[64] = {};
  for (int k = 0; k < 64; ++k)
    for (int i = 0; i < 3; ++i) x[k][i] = k < 8 ? skewed[k][i] : 99.0;
  for (int k = 0; k < 8; ++k) flags[k] = 1;
  hexc_place_straight_nodes(x, flags);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(flags[k], 1) << "node " << k + 1;
  const double points[3][4] = {{0.3, -0.7, 0.1, 0}, {-1, 1, 1, 0}, {0.9, 0.2, -0.45, 0}};
  for (const auto& local : points) {
    double cubic[64], linear[8];
    element_shape(local, 6, cubic);
    element_shape(local, 2, linear);
    for (int i = 0; i < 3; ++i) {
      double through_nodes = 0.0, trilinear = 0.0;
      for (int k = 0; k < 64; ++k) through_nodes += cubic[k] * x[k][i];
      for (int k = 0; k < 8; ++k) trilinear += linear[k] * skewed[k][i];
      EXPECT_NEAR(through_nodes, trilinear, 1e-12)
          << local[0] << " " << local[1] << " " << local[2];
    }
  }
}

// Corner 7 alone: edges 6, 7 and 11 (nodes 19, 20, 21, 22, 29, 30), faces
// 2, 4 and 6 (nodes 37-40, 45-48, 53-56) and the interior are placed.
TEST(TrimReshape, OneFlaggedCornerPlacesOnlyWhatTouchesIt) {
  double x[64][3];
  int32_t flags[64] = {};
  for (int k = 0; k < 64; ++k)
    for (int i = 0; i < 3; ++i) x[k][i] = k < 8 ? skewed[k][i] : 99.0;
  flags[6] = 1;
  hexc_place_straight_nodes(x, flags);
  std::vector<int> placed = {19, 20, 21, 22, 29, 30};
  for (int face : {2, 4, 6})
    for (int m = 1; m <= 4; ++m) placed.push_back(4 * face + 28 + m);
  for (int k = 57; k <= 64; ++k) placed.push_back(k);
  for (int k = 9; k <= 64; ++k) {
    const bool expected = std::find(placed.begin(), placed.end(), k) != placed.end();
    EXPECT_EQ(flags[k - 1], expected ? 1 : 0) << "node " << k;
    EXPECT_EQ(x[k - 1][0] == 99.0, !expected) << "node " << k;
  }
  // Node 21 (edge 7 from corner 7 to 8, a third from 7).
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[20][i], (2 * skewed[6][i] + skewed[7][i]) / 3, 1e-15);
}

// On the cube [-1, 1]^3 the inner nodes of the lines along axis b are the
// nodes at +-1/3 along b. Pushed off those lines, they come back exactly
// with straightening along b; nodes at the lines' ends are not touched.
TEST(TrimReshape, StraighteningRestoresTheLinesAlongEachAxis) {
  const double cube[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                             {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  double straight[64][3];
  int32_t flags[64] = {};
  for (int k = 0; k < 8; ++k) {
    flags[k] = 1;
    for (int i = 0; i < 3; ++i) straight[k][i] = cube[k][i];
  }
  hexc_place_straight_nodes(straight, flags);
  // Axis 1 runs from face 1 (corners 1, 5, 8, 4: x = -1) to face 2.
  for (int axis = 1; axis <= 3; ++axis) {
    double x[64][3];
    int inner = 0;
    for (int k = 0; k < 64; ++k) {
      const bool on_line = std::fabs(std::fabs(straight[k][axis - 1]) - 1.0 / 3.0) < 1e-12;
      inner += on_line ? 1 : 0;
      for (int i = 0; i < 3; ++i) x[k][i] = straight[k][i] + (on_line ? 0.1 * (i + 1) : 0.0);
    }
    EXPECT_EQ(inner, 32);
    hexc_straighten_lines(x, flags, axis);
    for (int k = 0; k < 64; ++k)
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(x[k][i], straight[k][i], 1e-14) << "axis " << axis << " node " << k + 1;
  }
}

TEST(TrimReshape, TrimAxisFromExteriorFacesOrTheDirection) {
  const double cube[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                             {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  struct Case {
    const char* name;
    int32_t exterior[6];
    double n[3];
    int32_t axis;
  };
  const Case cases[] = {
      {"pairs 1-2 and 5-6 exterior: the later", {1, 1, 0, 0, 1, 1}, {1, 0, 0}, 3},
      {"pair 1-2 exterior", {1, 1, 0, 0, 0, 0}, {0, 0, 1}, 1},
      {"one face of a pair: by direction z", {1, 0, 1, 0, 1, 0}, {0, 0, 2}, 3},
      {"by direction x", {0, 0, 0, 0, 0, 0}, {-3, 0, 0.5}, 1},
      {"x and y equal: the later", {0, 0, 0, 0, 0, 0}, {1, 1, 0}, 2},
  };
  for (const Case& k : cases) EXPECT_EQ(hexc_trim_axis(k.exterior, cube, k.n), k.axis) << k.name;
}

// Model arrays for one element of node count `nodes` numbered 1..nodes,
// none on the exterior surface (so no face is a candidate).
struct ReshapeModel {
  std::vector<int32_t> projected, node_ext, face_ptr, ids;
  std::vector<double> x, coord, normals;
  int32_t no_face = 0;
  double no_real = 0.0;
  int32_t marks = 0;
  explicit ReshapeModel(int32_t nodes)
      : projected(static_cast<size_t>(nodes)), node_ext(static_cast<size_t>(nodes)),
        face_ptr(static_cast<size_t>(nodes) + 1, 1), ids(static_cast<size_t>(nodes)),
        x(3 * static_cast<size_t>(nodes), 99.0), coord(3 * static_cast<size_t>(nodes), 0.0),
        normals(3 * static_cast<size_t>(nodes), 0.0) {
    for (int32_t k = 0; k < nodes; ++k) ids[static_cast<size_t>(k)] = k + 1;
  }
  TrimReshapeArrays arrays() {
    return {projected.data(), x.data(), &no_face, &no_real, &no_real, &no_face, &marks,
            coord.data(), normals.data(), node_ext.data(), face_ptr.data(), &no_face};
  }
  const double* at(int32_t node) const { return &x[3 * static_cast<size_t>(node - 1)]; }
};

// The unit prism of triangle 1-2-5 (1 at the origin, 2 on x, 5 on y) drawn
// out along z to 4-3-6.
constexpr double prism_corners[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}};

// With corner 1 alone placed by the trim: the edges (1,2) and (1,5), both
// triangle centres, and through the lines from triangle to triangle the
// edge (1,4), the face nodes of lines 2, 3, 8, 9 and the interior nodes 39
// and 40 are re-placed on straight lines; nothing else moves.
TEST(TrimReshape, PrismCornerOnePlacesItsEdgesFacesAndInterior) {
  ReshapeModel m(40);
  for (int32_t c = 0; c < 6; ++c)
    for (int i = 0; i < 3; ++i) m.x[3 * static_cast<size_t>(c) + i] = prism_corners[c][i];
  m.projected[0] = 1;
  const double n[3] = {0.0, 0.0, 1.0};
  trim_reshape_pric(1, m.ids.data(), n, m.arrays());
  const std::set<int32_t> placed = {7, 8, 17, 18, 37, 38, 13, 14, 35, 36, 33, 34, 27, 28, 25, 26, 39, 40};
  for (int32_t k = 7; k <= 40; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(m.at(k)[0] != 99.0, placed.count(k) == 1);
  }
  const auto expect_at = [&](int32_t node, double x, double y, double z) {
    SCOPED_TRACE(node);
    EXPECT_NEAR(m.at(node)[0], x, 1e-12);
    EXPECT_NEAR(m.at(node)[1], y, 1e-12);
    EXPECT_NEAR(m.at(node)[2], z, 1e-12);
  };
  expect_at(7, 1.0 / 3.0, 0.0, 0.0);  // a third from 1 toward 2
  expect_at(18, 0.0, 2.0 / 3.0, 0.0);  // two thirds from 1 toward 5
  expect_at(14, 0.0, 0.0, 1.0 / 3.0);  // edge (1,4)
  expect_at(37, 1.0 / 3.0, 1.0 / 3.0, 0.0);
  expect_at(40, 1.0 / 3.0, 1.0 / 3.0, 2.0 / 3.0);
  // Line 2 runs from 17 (placed) to 23 (not placed): 36 at its third.
  expect_at(36, (2.0 * m.at(17)[0] + m.at(23)[0]) / 3.0, (2.0 * m.at(17)[1] + m.at(23)[1]) / 3.0,
            (2.0 * m.at(17)[2] + m.at(23)[2]) / 3.0);
  EXPECT_EQ(m.marks, 0);
}

// Elements none of whose corners the trim placed are left as they are.
TEST(TrimReshape, UnplacedElementsAreLeftAlone) {
  ReshapeModel prism(40), hexahedron(64);
  const double n[3] = {0.0, 0.0, 1.0};
  trim_reshape_pric(1, prism.ids.data(), n, prism.arrays());
  const int32_t faces[6] = {1, 1, 1, 1, 1, 1};
  trim_reshape_hexc(1, hexahedron.ids.data(), faces, n, hexahedron.arrays());
  for (double v : prism.x) EXPECT_EQ(v, 99.0);
  for (double v : hexahedron.x) EXPECT_EQ(v, 99.0);
}

// The whole hexahedron re-placement with corner 7 placed and no exterior
// node: its three edges, three faces and the interior follow the corners,
// every other node keeps its trial position.
TEST(TrimReshape, HexahedronReplacementWithOnePlacedCorner) {
  ReshapeModel m(64);
  for (int32_t c = 0; c < 8; ++c)
    for (int i = 0; i < 3; ++i) m.x[3 * static_cast<size_t>(c) + i] = m.coord[3 * static_cast<size_t>(c) + i] = skewed[c][i];
  m.projected[6] = 1;
  const int32_t faces[6] = {1, 1, 1, 1, 1, 1};
  const double n[3] = {0.0, 0.0, 1.0};
  trim_reshape_hexc(1, m.ids.data(), faces, n, m.arrays());
  double probe[64][3] = {};
  int32_t probe_flags[64] = {};
  probe_flags[6] = 1;
  hexc_place_straight_nodes(probe, probe_flags);
  for (int32_t k = 8; k < 64; ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_EQ(m.at(k + 1)[0] != 99.0, probe_flags[k] == 1);
  }
}

}  // namespace
