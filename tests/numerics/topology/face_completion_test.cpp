// Completion of the face and edge tables: higher-order nodes taken from the
// elements or numbered anew, element face and edge maps, the non-corner node
// lists of the faces, and the fatal messages for meshes that do not fit.
#include <gtest/gtest.h>

#include <numeric>

#include "numerics/topology/corner_lists.h"
#include "mesh_fixture.h"

using FaceCompletion = TopologyTest;
using std::vector;

namespace {

using corner_lists::with_zeros;

vector<int32_t> node_list(int32_t element, int32_t family) {
  vector<int32_t> nodes;
  for (int32_t k = 1; k <= family_node_count(family); ++k)
    nodes.push_back(element_node(element, family, k));
  return nodes;
}

// The interior node of a bicubic local face that goes with the corner node.
int32_t interior_node_at_corner(int32_t element, int32_t family, int32_t j, int32_t corner) {
  int32_t places[4];
  face_interior_places(family, j, places);
  for (int32_t t = 0; t < 4; ++t)
    if (element_node(element, family, local_face_corners(family, j)[t]) == corner)
      return element_node(element, family, places[t]);
  return -1;
}

}  // namespace

TEST_F(FaceCompletion, QuadraticTetrahedraWithAllNodesGiven) {
  // B (1 3 2 5) shares face 1-2-3 with A; mid nodes of the shared edges
  // (1-2: 6, 2-3: 7, 1-3: 8) are listed by both.
  load_mesh(14, {{3, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11}}, {3, {1, 3, 2, 5, 8, 7, 6, 12, 13, 14}}});
  build_tables();
  EXPECT_EQ(n_nodes, 14) << "nothing to number";
  ASSERT_EQ(face_owners(1), (vector<int32_t>{1, 3, 2, 3}));
  // A created the face as 1 3 2; the last owner of type 3 (B, whose face 1
  // runs 1 2 3) writes its order and the mid nodes of 1-2, 2-3, 3-1.
  EXPECT_EQ(face(1, 1), 1);
  EXPECT_EQ(face(1, 2), 2);
  EXPECT_EQ(face(1, 3), 3);
  EXPECT_EQ(face_extra_nodes(1), (vector<int32_t>{6, 7, 8}));
  EXPECT_EQ(element_face_index(2, 3, 1), 1);
  EXPECT_EQ(element_edge_index(2, 3, 1), 3) << "B's edge 1-3 is A's third edge";
}

TEST_F(FaceCompletion, QuadraticTetrahedraNumberedAnewInEdgeOrder) {
  load_mesh(5, {{3, with_zeros({1, 2, 3, 4}, 10)}, {3, with_zeros({1, 3, 2, 5}, 10)}});
  build_tables();
  EXPECT_EQ(n_nodes, 5 + 9);
  EXPECT_EQ(node_list(1, 3), (vector<int32_t>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11}));
  // B's edges 1-3, 3-2, 2-1 are A's edges 3, 2, 1; its own three follow.
  EXPECT_EQ(node_list(2, 3), (vector<int32_t>{1, 3, 2, 5, 8, 7, 6, 12, 13, 14}));
}

TEST_F(FaceCompletion, QuadraticHexahedronNumberedEdgesFacesThenBody) {
  load_mesh(8, {{4, with_zeros({1, 2, 3, 4, 5, 6, 7, 8}, 27)}});
  build_tables();
  vector<int32_t> expected(27);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(node_list(1, 4), expected) << "12 edge nodes, 6 face centres, then node 27";
  // Face 1 (corners 1 5 8 4): edges 9, -8, -12, 4 travelled, then its centre.
  EXPECT_EQ(face_extra_nodes(1), (vector<int32_t>{17, 16, 20, 12, 21}));
}

TEST_F(FaceCompletion, BicubicFaceNodesGoWithTheSameCornersInBothElements) {
  // B's local face 1 (1 5 8 4) is A's face 2 (2 3 7 6) started at another
  // corner and run the other way round.
  vector<int32_t> b = with_zeros({3, 9, 10, 7, 2, 11, 12, 6}, 64);
  load_mesh(12, {{6, with_zeros({1, 2, 3, 4, 5, 6, 7, 8}, 64)}, {6, b}});
  build_tables();
  EXPECT_EQ(n_nodes, 12 + 20 * 2 + 11 * 4 + 2 * 8);
  for (int32_t corner : {2, 3, 7, 6})
    EXPECT_EQ(interior_node_at_corner(1, 6, 2, corner), interior_node_at_corner(2, 6, 1, corner))
        << "corner " << corner;
  // New interior nodes come after the 40 edge nodes, face by face, the node
  // of the face's first corner first.
  const int32_t first = 12 + 2 * 20 + 1;
  for (int32_t t = 0; t < 4; ++t)
    EXPECT_EQ(interior_node_at_corner(1, 6, 1, face(1, 1 + t)), first + t);
  EXPECT_EQ(face_extra_nodes(2).size(), 12u);
}

TEST_F(FaceCompletion, LinearHexahedronBesideACubicOne) {
  load_mesh(12, {{2, {1, 2, 3, 4, 5, 6, 7, 8}},
                 {6, with_zeros({2, 9, 10, 3, 6, 11, 12, 7}, 64)}});
  build_tables();
  EXPECT_EQ(face(2, 5), 6);
  EXPECT_EQ(face(2, 6), 2);
  // The cubic element writes its corner order (its face 1: 2 6 7 3).
  EXPECT_EQ(face(2, 1), 2);
  EXPECT_EQ(face(2, 2), 6);
  EXPECT_EQ(face(2, 3), 7);
  EXPECT_EQ(face(2, 4), 3);
  const vector<int32_t> extra = face_extra_nodes(2);
  ASSERT_EQ(extra.size(), 12u);
  for (int32_t node : extra) EXPECT_GT(node, 12);
}

TEST_F(FaceCompletion, TriangularShellClosesWithItsThirdEdge) {
  load_mesh(3, {{family_shell, {1, 2, 3, 3}}});
  build_tables();
  EXPECT_EQ(n_edges, 3);
  EXPECT_EQ(ia[ip_shell_edge + 2], 3);
  EXPECT_EQ(ia[ip_shell_edge + 3], 0);
  EXPECT_EQ(ia[ip_shell_face], 1);
}

TEST_F(FaceCompletion, FatalMessages) {
  const vector<int32_t> a = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    vector<MeshElement> mesh;
    const char* text;
  } cases[] = {
      {{{3, with_zeros({1, 2, 3, 4}, 10)}, {5, with_zeros({1, 3, 2, 5}, 20)}},
       "^ Error: Quadratic and cubic elements must not share a common face\n"
       "        Face corner nodes     1001    1003    1002\n"},
      {{{2, a}, {2, a}, {2, {2, 9, 10, 3, 6, 11, 12, 7}}},
       "^Error: Two identical overlapping elements\n"
       "       Elements ID's:       1       2\n"},
      {{{2, a}, {2, {2, 9, 10, 3, 6, 11, 12, 7}}, {2, {2, 13, 14, 3, 6, 15, 16, 7}}},
       "^ Error: Connectivity error at face with corner nodes:    1002    1003    1007    1006\n"
       "        Elements connected to this face: {20}1       2       3\n"},
      {{{2, a}, {2, {2, 9, 10, 6, 7, 11, 12, 3}}},
       "^ Error: Bad connectivity, please check element           2 and its neighbors\n"},
      {{{2, a}, {4, with_zeros({2, 9, 10, 6, 7, 11, 12, 3}, 27)}},
       "^Error: Connectivity error at element with id:        2\n"
       "       Corner nodes:     1002    1009    1010    1006    1007    1011    1012    1003\n"},
  };
  for (const Case& c : cases) {
    db_reset();
    reset_model_counters();
    load_mesh(16, c.mesh);
    EXPECT_DB_STOP(build_tables(), c.text);
  }
}
