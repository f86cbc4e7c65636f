// Generated higher-order nodes: numbering above the largest user ID, the
// straight-edge and flat-face positions of each family, the boundary codes
// the corners share, and the copy to the initial coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "mesh_edit/higher_order_nodes.h"
#include "mesh_edit/mesh_edit_fixture.h"

namespace {

// Checks where generated mid-edge, face and interior nodes are placed and which IDs and boundary
// codes they get. The element lists leave such positions 0; build_mesh has them numbered, which
// raises n_nodes, and makes room in the node arrays. Only then can generate_higher_order_nodes
// fill in the new nodes, with input_nodes as the boundary between given and created ones. The
// tests read the results from the global arrays, finding a node through its element and local
// position.
class HigherOrderNodes : public MeshEditTest {};

// The legs 2, 4 and 6 differ, so the six edge midpoints are all distinct and a mix-up of edges
// shows.
const std::vector<double> tet_corners = {0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 6};

// The codes are a numbered list, not bit masks: 1, 2, 3 hold x, y, z; 4, 5, 6 hold the pairs xy,
// yz, zx; 7 holds all three. A bitwise AND of 4 and 6 would give 4, whereas the shared direction
// is x, code 1. No mesh is needed, hence the plain TEST.
TEST(CommonBoundaryCode, IsTheIntersectionOfTheHeldDirections) {
  struct Case {
    std::vector<int32_t> codes;
    int32_t common;
    const char* why;
  };
  const Case cases[] = {
      {{4, 6}, 1, "{x,y} and {z,x} share x"},
      {{1, 2}, 0, "x and y share nothing"},
      {{7, 7, 7, 7}, 7, "all fixed stays all fixed"},
      {{4, 5}, 2, "{x,y} and {y,z} share y"},
      {{7, 6, 5}, 3, "{z,x} and {y,z} share z"},
      {{7, 0}, 0, "a free corner frees the edge"},
      {{7, 9}, 0, "a code outside 0..7 holds no direction"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(common_boundary_code(c.codes.data(), static_cast<int32_t>(c.codes.size())), c.common)
        << c.why;
}

TEST_F(HigherOrderNodes, QuadraticTetrahedronEdgeNodesAtTheMidpoints) {
  build_mesh(4, {{3, open_element(3)}}, tet_corners, {4, 6, 1, 2});
  // The count already includes the six edge nodes before they have coordinates: build_mesh numbers
  // them, the next call places them.
  ASSERT_EQ(n_nodes, 10);
  generate_higher_order_nodes(input_nodes);
  // Edges (1,2), (2,3), (3,1), (2,4), (3,4), (1,4) in local node order.
  const std::vector<std::vector<double>> mid = {{1, 0, 0}, {1, 2, 0}, {0, 2, 0},
                                                {1, 0, 3}, {0, 2, 3}, {0, 0, 3}};
  // Corner codes 4 {x,y}, 6 {z,x}, 1 {x}, 2 {y}: the edges to corner 4
  // share y with corner 1 and nothing with corners 2 and 3.
  const int32_t codes[6] = {1, 1, 1, 0, 0, 2};
  for (int32_t k = 5; k <= 10; ++k) {
    const int32_t node = node_of(1, 3, k);
    EXPECT_GT(node, 4);
    EXPECT_LT(distance(x(node), mid[k - 5]), 1e-15) << "local node " << k;
    EXPECT_EQ(ia[ip_node_bc + node - 1], codes[k - 5]) << "local node " << k;
  }
  // Created nodes are numbered above the largest user ID, with no entry.
  EXPECT_EQ(max_node_uid, 1010);
  // Here k is the node number, not a local position. Node 5 gets user ID 1005, the ID table leads
  // from 1005 back to 5, and -1 in ip_node_u2k marks a node that no input entry defines.
  for (int32_t k = 5; k <= 10; ++k) {
    EXPECT_EQ(ia[ip_node_i2u + k - 1], 1000 + k);
    EXPECT_EQ(ia[ip_node_u2i + 1000 + k - 1], k);
    EXPECT_EQ(ia[ip_node_u2k + 1000 + k - 1], -1);
  }
  // Thirty values are three coordinates for each of the ten nodes, so the copy is checked for the
  // corners as well as the created nodes.
  for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(ra[ip_node_ini_coord + i], ra[ip_node_coord + i]);
}

TEST_F(HigherOrderNodes, GivenEdgeNodesKeepTheirPlaceAndOnlyTheOpenOneIsPlaced) {
  // Nodes 5..10 come from the input, off the straight edges; local node 8
  // (edge 2-4) is left open.
  std::vector<double> coords = tet_corners;
  for (int32_t k = 5; k <= 10; ++k) coords.insert(coords.end(), {0.1 * k, 0.2 * k, 0.3 * k});
  // Position 8 is 0 although an input node 8 exists; the element does not use that node. A new
  // node 11 fills the position, with user ID 1011, and goes to the midpoint of (2,0,0) and
  // (0,0,6), which is (1,0,3).
  std::vector<int32_t> nodes = {1, 2, 3, 4, 5, 6, 7, 0, 9, 10};
  build_mesh(10, {{3, nodes}}, coords);
  ASSERT_EQ(n_nodes, 11);
  generate_higher_order_nodes(input_nodes);
  for (int32_t k : {5, 6, 7, 9, 10})
    EXPECT_LT(distance(x(k), {0.1 * k, 0.2 * k, 0.3 * k}), 1e-15) << "input node " << k;
  EXPECT_LT(distance(x(node_of(1, 3, 8)), {1, 0, 3}), 1e-15);
  EXPECT_EQ(max_node_uid, 1011);
}

TEST_F(HigherOrderNodes, CubicHexahedronFillsTheGridOfThirds) {
  // A cube of side 3: every generated node lands on the integer grid, each
  // grid point once; corner codes 7 pass to edge and face nodes only.
  build_mesh(8, {{6, open_element(6)}}, box_corners(3, 3, 3), std::vector<int32_t>(8, 7));
  // 8 corners, 12 edges with 2 nodes, 6 faces with 4 nodes and 8 interior nodes make 64.
  ASSERT_EQ(n_nodes, 64);
  generate_higher_order_nodes(input_nodes);
  std::set<std::vector<long>> grid;
  for (int32_t k = 1; k <= 64; ++k) {
    const double* p = x(node_of(1, 6, k));
    const std::vector<long> rounded = {std::lround(p[0]), std::lround(p[1]), std::lround(p[2])};
    EXPECT_LT(distance(p, {double(rounded[0]), double(rounded[1]), double(rounded[2])}), 1e-14);
    grid.insert(rounded);
    const int32_t code = ia[ip_node_bc + node_of(1, 6, k) - 1];
    // Local nodes 1 to 56 are corners, edge nodes and face nodes; 57 to 64 are interior and stay
    // free even when every corner is fixed.
    EXPECT_EQ(code, k <= 56 ? 7 : 0) << "local node " << k;
  }
  EXPECT_EQ(grid.size(), 64u);
  struct Place {
    int32_t local;
    std::vector<double> at;
    const char* why;
  };
  // The set of grid points cannot tell whether two nodes have swapped places, so these samples pin
  // local numbers to positions, including which end of an edge comes first.
  const Place places[] = {
      {9, {1, 0, 0}, "edge (1,2), one third from corner 1"},
      {10, {2, 0, 0}, "edge (1,2), one third from corner 2"},
      {25, {0, 0, 1}, "edge (1,5), one third from corner 1"},
      {33, {0, 1, 1}, "face (1,5,8,4), node nearest corner 1"},
      {35, {0, 2, 2}, "face (1,5,8,4), node nearest corner 8"},
      {56, {1, 2, 3}, "face (5,6,7,8), node nearest corner 8"},
      {57, {1, 1, 1}, "interior node nearest corner 1"},
      {63, {2, 2, 2}, "interior node nearest corner 7"},
  };
  for (const Place& p : places)
    EXPECT_LT(distance(x(node_of(1, 6, p.local)), p.at), 1e-14) << p.why;
}

TEST_F(HigherOrderNodes, QuadraticHexahedronCentresAreCornerMeans) {
  std::vector<double> corners = box_corners(2, 2, 2);
  // With corner 7 at z = 3 the body centre lies at z = (2 + 2 + 3 + 2) / 8 = 1.125, while the
  // midpoint of the diagonal 1-7 would be at 1.5. On an undistorted box the two would coincide.
  corners[6 * 3 + 2] = 3.0;  // corner 7 raised: a distorted element
  build_mesh(8, {{4, open_element(4)}}, corners);
  ASSERT_EQ(n_nodes, 27);
  generate_higher_order_nodes(input_nodes);
  std::vector<double> mean(3, 0.0);
  for (int32_t k = 1; k <= 8; ++k)
    for (int32_t i = 0; i < 3; ++i) mean[i] += x(k)[i] / 8;
  EXPECT_LT(distance(x(node_of(1, 4, 27)), mean), 1e-15);
  for (int32_t f = 0; f < 6; ++f) {
    std::vector<double> centre(3, 0.0);
    for (int32_t c : hex_face_corners[f])
      for (int32_t i = 0; i < 3; ++i) centre[i] += x(c)[i] / 4;
    EXPECT_LT(distance(x(node_of(1, 4, 21 + f)), centre), 1e-15) << "face " << f + 1;
  }
}

TEST_F(HigherOrderNodes, CubicTetrahedronAndQuadraticPrismPlaces) {
  struct Place {
    int32_t family, local;
    std::vector<double> at;
    const char* why;
  };
  // Sides of 3 put the edge thirds and the triangle centroids of the tetrahedron on whole
  // coordinates, e.g. (2,3,4) at (1,1,1).
  const std::vector<double> tet = {0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 3};
  const std::vector<double> prism = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 1, 0, 2, 1, 2, 2};
  const Place places[] = {
      {5, 5, {1, 0, 0}, "tetc edge (1,2), third from 1"},
      {5, 8, {1, 2, 0}, "tetc edge (2,3), third from 3"},
      {5, 16, {0, 0, 2}, "tetc edge (1,4), third from 4"},
      {5, 17, {1, 1, 0}, "tetc centre of (1,2,3)"},
      {5, 19, {1, 1, 1}, "tetc centre of (2,3,4)"},
      {5, 20, {0, 1, 1}, "tetc centre of (1,3,4)"},
      {8, 11, {1, 1, 2}, "priq mid (5,6): the ridge"},
      {8, 13, {1.5, 0, 1}, "priq mid (2,5)"},
      {8, 16, {1, 1, 0}, "priq centre of (1,4,3,2)"},
      {8, 18, {0.5, 1, 1}, "priq centre of (5,6,4,1)"},
  };
  for (const Place& p : places) {
    // Each place gets a new database, so the element looked up is always number 1 and its created
    // nodes start right after the corners.
    start_afresh();
    build_mesh(p.family == 5 ? 4 : 6, {{p.family, open_element(p.family)}}, p.family == 5 ? tet : prism);
    generate_higher_order_nodes(input_nodes);
    EXPECT_LT(distance(x(node_of(1, p.family, p.local)), p.at), 1e-15) << p.why;
  }
}

TEST_F(HigherOrderNodes, CubicPrismInteriorNodesSplitTheCentreLineInThirds) {
  // Prism: quadrilateral 1-2-3-4 at z = 0, ridge 5 (over 1-2) and 6 (over 3-4).
  const std::vector<double> corners = {0, 0, 0, 3, 0, 0, 3, 3, 0, 0, 3, 0, 1.5, 0, 3, 1.5, 3, 3};
  build_mesh(6, {{9, open_element(9)}}, corners);
  ASSERT_EQ(n_nodes, 40);
  generate_higher_order_nodes(input_nodes);
  // Nodes 37 and 38 are the centroids of the triangular ends, e.g. x = (0 + 3 + 1.5) / 3 = 1.5 and
  // z = 3 / 3 = 1. Nodes 39 and 40 divide the line between them, y = 0 to 3, at y = 1 and y = 2.
  EXPECT_LT(distance(x(node_of(1, 9, 37)), {1.5, 0, 1}), 1e-15);
  EXPECT_LT(distance(x(node_of(1, 9, 38)), {1.5, 3, 1}), 1e-15);
  EXPECT_LT(distance(x(node_of(1, 9, 39)), {1.5, 1, 1}), 1e-15);
  EXPECT_LT(distance(x(node_of(1, 9, 40)), {1.5, 2, 1}), 1e-15);
}

TEST_F(HigherOrderNodes, SharedNodesAreCreatedOnceAndPlacedAlike) {
  // Two quadratic tetrahedra sharing the face 2-3-4: 9 + 3 new edge nodes.
  const std::vector<double> coords = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
  std::vector<int32_t> second(10, 0);
  second[0] = 2, second[1] = 5, second[2] = 3, second[3] = 4;
  build_mesh(5, {{3, open_element(3)}, {3, second}}, coords);
  // Six edges per element, less the three of the common face counted twice, give 6 + 6 - 3 = 9
  // created nodes.
  ASSERT_EQ(n_nodes, 5 + 9);
  generate_higher_order_nodes(input_nodes);
  // Edge (2,3) is local edge 2 of the first and local edge 3 (3,1) of the second.
  EXPECT_EQ(node_of(1, 3, 6), node_of(2, 3, 7));
  EXPECT_LT(distance(x(node_of(1, 3, 6)), {0.5, 0.5, 0}), 1e-15);
}

TEST_F(HigherOrderNodes, WithoutCreatedNodesOnlyTheInitialCoordinatesAreCopied) {
  build_mesh(8, {{2, {1, 2, 3, 4, 5, 6, 7, 8}}}, box_corners(1, 2, 3));
  ASSERT_EQ(n_nodes, 8);
  // Clearing the initial coordinates first means that the nonzero values compared below can only
  // come from the copy made by the call.
  for (int32_t i = 0; i < 24; ++i) ra[ip_node_ini_coord + i] = 0.0;
  generate_higher_order_nodes(input_nodes);
  // No node was created, so the largest user ID is still that of input node 8.
  EXPECT_EQ(max_node_uid, 1008);
  for (int32_t i = 0; i < 24; ++i) EXPECT_EQ(ra[ip_node_ini_coord + i], box_corners(1, 2, 3)[i]);
}

}  // namespace
