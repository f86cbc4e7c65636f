// Sheet thickness for forming output on hand-built sheets of hexahedra:
// sheet directions, the thickness and thinning per node, thicknesses given
// by node ID, and the node lines through each family.
#include "output/forming_thickness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "database/work_arrays.h"
#include "numerics/topology/mesh_fixture.h"

namespace {

class FormingThickness : public TopologyTest {
 protected:
  // A block of nx x ny x nz linear hexahedra of size (sx, sy, sz), all of
  // part 1, optionally with one linear tetrahedron on new nodes beside it.
  void build_block(int nx, int ny, int nz, double sx, double sy, double sz, bool tet = false) {
    std::vector<double> coords;
    auto id = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
    for (int k = 0; k <= nz; ++k)
      for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) coords.insert(coords.end(), {i * sx, j * sy, k * sz});
    std::vector<MeshElement> elements;
    for (int k = 0; k < nz; ++k)
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
          elements.push_back({2,
                              {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                               id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1),
                               id(i, j + 1, k + 1)}});
    int32_t nodes = (nx + 1) * (ny + 1) * (nz + 1);
    if (tet) {
      const int32_t t = nodes;
      coords.insert(coords.end(), {-5, 0, 0, -4, 0, 0, -5, 1, 0, -5, 0, 1});
      elements.push_back({1, {t + 1, t + 2, t + 3, t + 4}});
      nodes += 4;
    }
    load_mesh(nodes, elements, coords);
    build_tables();
    const int32_t hexes = element_count[family_hexl];
    put_i("ip_hexl_pid", std::vector<int32_t>(hexes, 1));
    room("ip_hexl_fail", "i", hexes);
    if (tet) {
      put_i("ip_tetl_pid", {1});
      room("ip_tetl_fail", "i", 1);
    }
    // Nodal normals: up on the top of the sheet, down on its bottom.
    std::vector<double> normals(3 * static_cast<size_t>(nodes), 0.0);
    const double top = nz * sz;
    for (int32_t n = 0; n < nodes; ++n) {
      const double z = coords[3 * n + 2];
      if (z == top) normals[3 * n + 2] = 1.0;
      if (z == 0.0) normals[3 * n + 2] = -1.0;
    }
    put_r("ip_node_norm", normals);
    room("ip_node_free", "i", nodes);
    room("ip_forming_thick", "s", 3 * int64_t{nodes});
    room("ip_forming_rigid", "i", nodes);
    for (const char* s : {"ip_hexl_forming_dir", "ip_hexq_forming_dir", "ip_hexc_forming_dir",
                          "ip_pril_forming_dir", "ip_priq_forming_dir", "ip_pric_forming_dir"})
      room(s, "i", std::string(s).find("hexl") != std::string::npos ? hexes : 0);
  }
  static float current(int32_t n) { return sa[ip_forming_thick + n - 1]; }
  static float initial(int32_t n) { return sa[ip_forming_thick + n_nodes + n - 1]; }
  static float thinning(int32_t n) { return sa[ip_forming_thick + 2 * int64_t{n_nodes} + n - 1]; }
  static int32_t direction(int32_t e) { return ia[ip_hexl_forming_dir + e - 1]; }
};

TEST_F(FormingThickness, OneLayerSheetOfThicknessTwoThenStretchedToOnePointEight) {
  build_block(2, 2, 1, 3.0, 3.0, 2.0);
  element_thin_direction();
  for (int32_t e = 1; e <= 4; ++e) EXPECT_EQ(direction(e), 3) << e;
  face_node_values(1);
  for (int32_t n = 1; n <= n_nodes; ++n) {
    EXPECT_FLOAT_EQ(current(n), 2.0f) << n;
    EXPECT_FLOAT_EQ(initial(n), 2.0f) << n;
    EXPECT_EQ(thinning(n), 0.0f) << n;
  }
  // Uniform stretching in the plane, thinning to 1.8.
  for (int32_t n = 0; n < n_nodes; ++n) {
    double* x = ra + ip_node_coord + 3 * n;
    x[0] /= std::sqrt(0.9);
    x[1] /= std::sqrt(0.9);
    x[2] *= 0.9;
  }
  face_node_values(0);
  for (int32_t n = 1; n <= n_nodes; ++n) {
    EXPECT_NEAR(current(n), 1.8f, 1e-6) << n;
    EXPECT_FLOAT_EQ(initial(n), 2.0f) << n;
    EXPECT_NEAR(thinning(n), 10.0f, 1e-4) << n;
  }
}

TEST_F(FormingThickness, GivenInitialThicknessStaysAndFreeNodesAreZero) {
  build_block(2, 1, 1, 3.0, 3.0, 2.0);
  element_thin_direction();
  sa[ip_forming_thick + n_nodes + 0] = 2.5f;  // node 1, as *INITIAL_THICKNESS gives it
  ia[ip_node_free + 1] = 1;                   // node 2 has no live element left
  face_node_values(1);
  EXPECT_FLOAT_EQ(initial(1), 2.5f);
  EXPECT_FLOAT_EQ(current(1), 2.0f);
  EXPECT_NEAR(thinning(1), 20.0f, 1e-4);
  EXPECT_EQ(current(2), 0.0f);
  EXPECT_EQ(initial(2), 0.0f);
  EXPECT_EQ(thinning(2), 0.0f);
  EXPECT_FLOAT_EQ(initial(3), 2.0f) << "other nodes take the first thickness";
}

TEST_F(FormingThickness, ElementsInsideTheBulkKeepDirectionZero) {
  build_block(3, 3, 3, 1.0, 1.0, 1.0);
  element_thin_direction();
  // Element (1, 1, 1) of the 3 x 3 x 3 block has no face on the outside.
  EXPECT_EQ(direction(1 + 1 + 3 * (1 + 3 * 1)), 0);
  // Nor does a corner element: each of its pairs has one face on the
  // outside and one shared within the part.
  EXPECT_EQ(direction(1), 0);
  face_node_values(1);
  for (int32_t n = 1; n <= n_nodes; ++n) EXPECT_EQ(current(n), 0.0f) << n;
}

TEST_F(FormingThickness, TiesGoToTheHigherDirectionAndTetrahedraNeverContribute) {
  // A single cube: all three pairs qualify at equal distance.
  build_block(1, 1, 1, 1.0, 1.0, 1.0, true);
  element_thin_direction();
  EXPECT_EQ(direction(1), 3);
  face_node_values(1);
  for (int32_t n = 1; n <= 8; ++n) EXPECT_FLOAT_EQ(current(n), 1.0f) << n;
  for (int32_t n = 9; n <= 12; ++n) {
    EXPECT_EQ(current(n), 0.0f) << "tetrahedron node " << n;
    EXPECT_EQ(thinning(n), 0.0f);
  }
}

TEST_F(FormingThickness, NodeLinesOfEveryFamily) {
  using Line = std::pair<int32_t, int32_t>;
  struct Case {
    int32_t family, d, count;
    std::set<Line> ends;  // (end on the first face, end on the second); empty: not checked
  } cases[] = {
      {2, 1, 4, {{1, 2}, {5, 6}, {8, 7}, {4, 3}}},
      {2, 2, 4, {{1, 4}, {2, 3}, {6, 7}, {5, 8}}},
      {2, 3, 4, {{1, 5}, {4, 8}, {3, 7}, {2, 6}}},
      {7, 1, 3, {{1, 4}, {2, 3}, {5, 6}}},
      {4, 3, 9, {}},
      {6, 1, 16, {}},
      {8, 1, 6, {}},
      {9, 1, 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "family " << c.family << " direction " << c.d);
    int32_t lines[16][4], length[16];
    ASSERT_EQ(forming_node_lines(c.family, c.d, lines, length), c.count);
    std::set<int32_t> seen;
    std::set<Line> ends;
    for (int l = 0; l < c.count; ++l) {
      EXPECT_EQ(length[l], family_degree(c.family) + 1);
      for (int k = 0; k < length[l]; ++k) EXPECT_TRUE(seen.insert(lines[l][k]).second);
      ends.insert({lines[l][0], lines[l][length[l] - 1]});
    }
    EXPECT_EQ(static_cast<int32_t>(seen.size()), family_node_count(c.family)) << "every node on one line";
    if (!c.ends.empty()) {
      EXPECT_EQ(ends, c.ends);
    }
  }
  int32_t lines[16][4], length[16];
  EXPECT_EQ(forming_node_lines(1, 1, lines, length), 0) << "tetrahedra have none";
  EXPECT_EQ(forming_node_lines(7, 2, lines, length), 0) << "prisms cross in direction 1 only";
}

}  // namespace
