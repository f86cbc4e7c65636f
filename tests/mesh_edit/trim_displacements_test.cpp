// Displacement values of higher-order nodes after a trim: a rigid
// translation keeps every rewritten value (quadratic and cubic edges, nine-,
// ten- and sixteen-node faces, cubic hexahedron interiors); after the
// rewrite each node's interpolation list gives back its displacement; the
// cubic edge's closed form; what is passed over.
#include "mesh_edit/trim_displacements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "maths/face_shape.h"
#include "maths/solid_shape.h"

namespace {

// Nodes with their interpolation lists, coordinates and values.
struct ListedNodes {
  explicit ListedNodes(int32_t count)
      : lists(static_cast<size_t>(count)), x(3 * static_cast<size_t>(count), 0.0), x0(x), disp(x) {}

  void list(int32_t node, std::vector<std::pair<int32_t, double>> entries) {
    lists[static_cast<size_t>(node - 1)] = std::move(entries);
  }

  // Every node displaced by t, every value set to `start` (the values the
  // rewrite must replace) except those of `kept`, which hold t.
  void translate(const double t[3], const double start[3], const std::vector<int32_t>& kept) {
    for (size_t k = 0; k < lists.size(); ++k)
      for (int d = 0; d < 3; ++d) {
        x0[3 * k + d] = 0.1 * static_cast<double>(k) + d;
        x[3 * k + d] = x0[3 * k + d] + t[d];
        disp[3 * k + d] = start[d];
      }
    for (int32_t k : kept)
      for (int d = 0; d < 3; ++d) disp[3 * static_cast<size_t>(k - 1) + d] = t[d];
  }

  // A displacement field with no pattern: u and the starting values differ
  // from node to node.
  void scatter() {
    for (size_t i = 0; i < x.size(); ++i) {
      x0[i] = 0.05 * static_cast<double>(i);
      x[i] = x0[i] + 0.01 * static_cast<double>((i * 37) % 11) - 0.04;
      disp[i] = 0.003 * static_cast<double>((i * 13) % 7) - 0.01;
    }
  }

  const TrimDisplacementArrays& arrays() {
    icon1.assign(1, 1);
    icon2.clear();
    rcon2.clear();
    for (const auto& entries : lists) {
      for (const auto& [node, weight] : entries) {
        icon2.push_back(node);
        rcon2.push_back(weight);
      }
      icon1.push_back(static_cast<int32_t>(icon2.size()) + 1);
    }
    a = {x.data(), x0.data(), disp.data(), icon1.data(), icon2.data(), rcon2.data()};
    return a;
  }

  const double* value(int32_t node) const { return &disp[3 * static_cast<size_t>(node - 1)]; }

  // |sum of w D over node's list - u(node)|, largest component.
  double list_residual(int32_t node) const {
    double worst = 0.0;
    for (int d = 0; d < 3; ++d) {
      double s = 0.0;
      for (const auto& [listed, weight] : lists[static_cast<size_t>(node - 1)])
        s += weight * value(listed)[d];
      const size_t q = 3 * static_cast<size_t>(node - 1) + d;
      worst = std::max(worst, std::fabs(s - (x[q] - x0[q])));
    }
    return worst;
  }

  std::vector<std::vector<std::pair<int32_t, double>>> lists;
  std::vector<double> x, x0, disp;
  std::vector<int32_t> icon1, icon2;
  std::vector<double> rcon2;
  TrimDisplacementArrays a{};
};

constexpr double t[3] = {0.3, -1.2, 2.5};
constexpr double garbage[3] = {7.0, 7.0, -7.0};

void expect_translation(const ListedNodes& mesh, const std::vector<int32_t>& nodes) {
  for (int32_t k : nodes)
    for (int d = 0; d < 3; ++d)
      EXPECT_NEAR(mesh.value(k)[d], t[d], 1e-12) << "node " << k << " component " << d;
}

// A nine-node face 1-2-3-4 whose quadratic edges (extra nodes 5-8) are in
// the edge table, centre 9; the lists are the model's: an edge node 1/4
// itself and 3/8 each end, the centre 1/16 itself, 9/64 each corner and
// 3/32 each edge node.
struct NineNodeFace {
  ListedNodes mesh{9};
  std::vector<int32_t> edges = {1, 2, 5, 0, 2, 0, 2, 3, 6, 0, 2, 0,
                                3, 4, 7, 0, 2, 0, 4, 1, 8, 0, 2, 0};
  std::vector<int32_t> face = {1, 2, 3, 4, 4, 0};
  std::vector<int32_t> face_4 = {1, 6};
  std::vector<int32_t> face_5 = {5, 6, 7, 8, 9};
  NineNodeFace() {
    for (int32_t c = 1; c <= 4; ++c) mesh.list(c, {{c, 1.0}});
    for (int32_t e = 0; e < 4; ++e)
      mesh.list(5 + e, {{5 + e, 0.25}, {1 + e, 0.375}, {1 + (e + 1) % 4, 0.375}});
    std::vector<std::pair<int32_t, double>> centre = {{9, 1.0 / 16}};
    for (int32_t c = 1; c <= 4; ++c) centre.push_back({c, 9.0 / 64});
    for (int32_t e = 5; e <= 8; ++e) centre.push_back({e, 3.0 / 32});
    mesh.list(9, centre);
  }
  void rewrite() {
    const TrimDisplacementArrays& a = mesh.arrays();
    edge_node_disp_from_coords(edges.data(), 4, a);
    face_node_disp_from_coords(face.data(), face_4.data(), face_5.data(), 1, a);
  }
};

// The quadratic edge nodes and the nine-node centre keep a translation
// (the closed form with 4 u - 3 (D(a) + D(b)) and 64 u - 9 sum - 6 sum
// gave -2t and 76t), and each list then gives back its node's u.
TEST(TrimDisplacements, QuadraticEdgesAndNineNodeCentreKeepATranslation) {
  NineNodeFace f;
  f.mesh.translate(t, garbage, {1, 2, 3, 4});
  f.rewrite();
  expect_translation(f.mesh, {1, 2, 3, 4, 5, 6, 7, 8, 9});

  NineNodeFace g;
  g.mesh.scatter();
  g.rewrite();
  for (int32_t k = 5; k <= 9; ++k) EXPECT_LT(g.mesh.list_residual(k), 1e-14) << "node " << k;
}

// A ten-node triangle 1-2-3, edge nodes 4-9, centroid 10 (2/9 itself, 1/9
// each corner, 2/27 each edge node), edge values already rewritten.
TEST(TrimDisplacements, TenNodeCentreKeepsATranslation) {
  ListedNodes mesh(10);
  std::vector<std::pair<int32_t, double>> centre = {{10, 2.0 / 9}};
  for (int32_t c = 1; c <= 3; ++c) centre.push_back({c, 1.0 / 9});
  for (int32_t e = 4; e <= 9; ++e) centre.push_back({e, 2.0 / 27});
  mesh.list(10, centre);
  const std::vector<int32_t> face = {1, 2, 3, 0, 5, 0}, face_4 = {1, 8},
                             face_5 = {4, 5, 6, 7, 8, 9, 10};
  mesh.translate(t, garbage, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  face_node_disp_from_coords(face.data(), face_4.data(), face_5.data(), 1, mesh.arrays());
  expect_translation(mesh, {10});
}

// A cubic edge 1-2 with extra nodes 3 (near 1) and 4: with its exact
// weights the values are the closed form E = 27 u(3) - 12 D(1) - 3 D(2),
// F = 27 u(4) - 3 D(1) - 12 D(2), D(3) = (2E - F) / 12, D(4) = (2F - E) / 12.
TEST(TrimDisplacements, CubicEdgeMatchesItsClosedForm) {
  ListedNodes mesh(4);
  mesh.list(3, {{3, 8.0 / 27}, {1, 12.0 / 27}, {2, 3.0 / 27}, {4, 4.0 / 27}});
  mesh.list(4, {{4, 8.0 / 27}, {1, 3.0 / 27}, {2, 12.0 / 27}, {3, 4.0 / 27}});
  const std::vector<int32_t> edge = {1, 2, 3, 4, 3, 0};
  mesh.scatter();
  std::array<double, 3> expected3{}, expected4{};
  for (int d = 0; d < 3; ++d) {
    const double u3 = mesh.x[6 + d] - mesh.x0[6 + d], u4 = mesh.x[9 + d] - mesh.x0[9 + d];
    const double e = 27 * u3 - 12 * mesh.value(1)[d] - 3 * mesh.value(2)[d];
    const double f = 27 * u4 - 3 * mesh.value(1)[d] - 12 * mesh.value(2)[d];
    expected3[d] = (2 * e - f) / 12;
    expected4[d] = (2 * f - e) / 12;
  }
  edge_node_disp_from_coords(edge.data(), 1, mesh.arrays());
  for (int d = 0; d < 3; ++d) {
    EXPECT_NEAR(mesh.value(3)[d], expected3[d], 1e-13);
    EXPECT_NEAR(mesh.value(4)[d], expected4[d], 1e-13);
  }
  mesh.translate(t, garbage, {1, 2});
  edge_node_disp_from_coords(edge.data(), 1, mesh.arrays());
  expect_translation(mesh, {3, 4});
}

// A sixteen-node face (corners 1-4, extra nodes 5-16, interior 13-16) and
// a cubic hexahedron (nodes 1-64, interior 57-64) with the lists of their
// weight functions at the interior points.
TEST(TrimDisplacements, SixteenNodeFaceAndHexahedronInteriorsKeepATranslation) {
  constexpr double s = 1.0 / 3.0;
  const double face_points[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
  ListedNodes face_mesh(16);
  for (int32_t i = 0; i < 4; ++i) {
    double w[16];
    face_weights_quad(w, face_points[i], 6);
    std::vector<std::pair<int32_t, double>> entries;
    for (int32_t k = 0; k < 16; ++k) entries.push_back({k + 1, w[k]});
    face_mesh.list(13 + i, entries);
  }
  const std::vector<int32_t> face = {1, 2, 3, 4, 6, 0}, face_4 = {1, 13};
  std::vector<int32_t> face_5;
  for (int32_t k = 5; k <= 16; ++k) face_5.push_back(k);
  face_mesh.translate(t, garbage, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  face_node_disp_from_coords(face.data(), face_4.data(), face_5.data(), 1, face_mesh.arrays());
  expect_translation(face_mesh, {13, 14, 15, 16});
  face_mesh.scatter();
  face_node_disp_from_coords(face.data(), face_4.data(), face_5.data(), 1, face_mesh.arrays());
  for (int32_t k = 13; k <= 16; ++k) EXPECT_LT(face_mesh.list_residual(k), 1e-13) << "node " << k;

  const double hex_points[8][3] = {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s},
                                   {-s, -s, s},  {s, -s, s},  {s, s, s},  {-s, s, s}};
  ListedNodes hex(64);
  std::vector<int32_t> hexc_nodes;
  for (int32_t k = 1; k <= 64; ++k) hexc_nodes.push_back(k);
  std::vector<int32_t> boundary;
  for (int32_t k = 1; k <= 56; ++k) boundary.push_back(k);
  for (int32_t i = 0; i < 8; ++i) {
    const double local[4] = {hex_points[i][0], hex_points[i][1], hex_points[i][2], 0.0};
    double w[64];
    element_weights(local, 6, w);
    std::vector<std::pair<int32_t, double>> entries;
    for (int32_t k = 0; k < 64; ++k) entries.push_back({k + 1, w[k]});
    hex.list(57 + i, entries);
  }
  hex.translate(t, garbage, boundary);
  hexc_interior_disp_from_coords(hexc_nodes.data(), 1, hex.arrays());
  expect_translation(hex, {57, 58, 59, 60, 61, 62, 63, 64});
  hex.scatter();
  hexc_interior_disp_from_coords(hexc_nodes.data(), 1, hex.arrays());
  for (int32_t k = 57; k <= 64; ++k) EXPECT_LT(hex.list_residual(k), 1e-12) << "node " << k;
}

// Linear edges, faces of types 1 to 3 and a node missing from its own list
// keep their values.
TEST(TrimDisplacements, OtherKindsAndIncompleteListsArePassedOver) {
  NineNodeFace f;
  f.mesh.translate(t, garbage, {1, 2, 3, 4});
  for (size_t e = 0; e < 4; ++e) f.edges[6 * e + 4] = 1;
  f.face[4] = 2;
  f.rewrite();
  for (int32_t k = 5; k <= 9; ++k)
    for (int d = 0; d < 3; ++d) EXPECT_EQ(f.mesh.value(k)[d], garbage[d]);

  NineNodeFace g;
  g.mesh.list(9, {{1, 0.5}, {3, 0.5}});
  g.mesh.translate(t, garbage, {1, 2, 3, 4});
  g.rewrite();
  expect_translation(g.mesh, {5, 6, 7, 8});
  for (int d = 0; d < 3; ++d) EXPECT_EQ(g.mesh.value(9)[d], garbage[d]);
}

}  // namespace
