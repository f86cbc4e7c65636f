// The face table and the edge table of small meshes: which element creates
// each face and edge, their owners, types and degrees, and the stops for
// unusable connectivity.
#include <gtest/gtest.h>

#include "mesh_fixture.h"

using FaceTable = TopologyTest;
using std::vector;

TEST_F(FaceTable, TwoHexahedraSharingAFace) {
  load_mesh(12, {{2, hex_a}, {2, hex_b}});
  build_tables(false);
  ASSERT_EQ(n_faces, 11) << "6 + 6 faces, the shared one once";
  EXPECT_EQ(n_edges, 20) << "12 + 12 edges, the four shared ones once";
  // A's faces 1..6 come first; its face 2 is the shared one.
  EXPECT_EQ(face_owners(2), (vector<int32_t>{1, 2, 2, 2}));
  EXPECT_EQ(face(2, 5), 2);
  EXPECT_EQ(face(2, 6), 2);
  for (int32_t f : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(face_owners(f).size(), 2u) << f;
  int32_t shared = 0;
  for (int32_t e = 1; e <= n_edges; ++e) {
    if (edge_owners(e).size() == 4) {
      ++shared;
      EXPECT_EQ(edge_owners(e), (vector<int32_t>{1, 2, 2, 2})) << "lower element index first";
    }
  }
  EXPECT_EQ(shared, 4);
  // A's local edge 2 (nodes 2-3) is edge 2 of the table.
  EXPECT_EQ(edge(2, 1), 2);
  EXPECT_EQ(edge(2, 2), 3);
  EXPECT_EQ(extra_face_nodes, 0);
}

TEST_F(FaceTable, HexahedronCreatesTheFaceItSharesWithAPrism) {
  // The prism (listed first, element index 1 like the hexahedron) has its
  // face 1 (local 1 4 3 2) on the hexahedron's face 2.
  load_mesh(10, {{7, {2, 3, 7, 6, 9, 10}}, {2, hex_a}});
  build_tables(false);
  EXPECT_EQ(n_faces, 6 + 4) << "the prism creates only its four other faces";
  EXPECT_EQ(face_owners(2), (vector<int32_t>{1, 2, 1, 7}));
  EXPECT_EQ(face(2, 1), 2) << "the corners in the hexahedron's order";
  EXPECT_EQ(face(2, 2), 3);
  EXPECT_EQ(face(2, 3), 7);
  EXPECT_EQ(face(2, 4), 6);
}

TEST_F(FaceTable, QuadraticTetrahedronBesideALinearOne) {
  // Linear tetrahedron 1 2 3 4; quadratic 1 3 2 5 sharing face 1-2-3.
  load_mesh(15, {{1, {1, 2, 3, 4}}, {3, {1, 3, 2, 5, 6, 7, 8, 9, 10, 11}}});
  build_tables(false);
  ASSERT_EQ(n_faces, 7);
  EXPECT_EQ(face_owners(1), (vector<int32_t>{1, 1, 1, 3}));
  EXPECT_EQ(face(1, 5), 3);
  EXPECT_EQ(face(1, 6), 1);
  EXPECT_EQ(extra_face_nodes, 4 * 3) << "the shared face and the three own faces of type 3";
  // Edge 1-2 is created by the linear tetrahedron and reaches degree 2.
  EXPECT_EQ(edge(1, 1), 1);
  EXPECT_EQ(edge(1, 2), 2);
  EXPECT_EQ(edge(1, 5), 2);
  EXPECT_EQ(edge(1, 6), 1);
}

TEST_F(FaceTable, ShellsHaveFacesOfTheirOwnButShareEdges) {
  // A triangular shell (node 4 = node 3), and a quadrilateral shell on the
  // hexahedron's face 5 (1 4 3 2).
  load_mesh(10, {{2, hex_a}, {family_shell, {9, 10, 1, 1}}, {family_shell, {1, 2, 3, 4}}});
  build_tables(false);
  ASSERT_EQ(n_faces, 6 + 2);
  EXPECT_EQ(face(7, 4), 0);
  EXPECT_EQ(face(7, 5), 1) << "a triangle";
  EXPECT_EQ(face_owners(7), (vector<int32_t>{1, family_shell}));
  EXPECT_EQ(face(8, 5), 2);
  EXPECT_EQ(face_owners(8), (vector<int32_t>{2, family_shell}));
  EXPECT_EQ(face_owners(5), (vector<int32_t>{1, 2})) << "the hexahedron's face keeps one owner";
  EXPECT_EQ(n_edges, 12 + 3) << "the quadrilateral shell's edges are the hexahedron's";
  EXPECT_EQ(edge_owners(1), (vector<int32_t>{1, 2, 2, family_shell}));
}

TEST_F(FaceTable, TriangleOnAHexahedronCornerSetIsNotAHexahedronFace) {
  // The tetrahedron's face 1 (local 1 3 2) has three corners of the
  // hexahedron's face 5.
  load_mesh(9, {{1, {1, 3, 2, 9}}, {2, hex_a}});
  build_tables(false);
  EXPECT_EQ(face_owners(1), (vector<int32_t>{1, 1}));
}

TEST_F(FaceTable, MatchFaceCorners) {
  struct Case {
    vector<int32_t> b;
    int32_t position, orientation;
    const char* why;
  } cases[] = {
      {{8, 4, 1, 5}, 3, 1, "a rotation"},
      {{8, 5, 1, 4}, 3, -1, "a reversal"},
      {{5, 1, 8, 4}, 0, 0, "crossed"},
      {{9, 1, 5, 8}, 0, 0, "a corner not on the face"},
  };
  const int32_t a[4] = {1, 5, 8, 4};
  for (const Case& c : cases) {
    int32_t position = -1, orientation = -1;
    match_face_corners(a, c.b.data(), position, orientation);
    EXPECT_EQ(position, c.position) << c.why;
    EXPECT_EQ(orientation, c.orientation) << c.why;
  }
  const int32_t tri[4] = {3, 7, 9, 0};
  const int32_t turned[4] = {9, 7, 3, 0};
  int32_t position, orientation;
  match_face_corners(tri, turned, position, orientation);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(orientation, -1);
}

TEST_F(FaceTable, DegeneratePrismMakesNoEdgeOfItsCollapsedSide) {
  load_mesh(6, {{7, {1, 2, 3, 3, 5, 6}}});
  room("ip_edge_1", "i", 6 * 9);
  room("ip_edge_2", "i", 10);
  room("ip_edge_3", "i", 4 * 9);
  ia[ip_edge_2] = 1;
  int32_t owners = 0;
  add_family_edges(7, owners);
  // Nine local edges: 3-4 has collapsed, and 3-6 and 4-6 are one edge.
  EXPECT_EQ(n_edges, 7);
  for (int32_t k = 1; k <= n_edges; ++k) EXPECT_NE(edge(k, 1), edge(k, 2)) << k;
}

TEST_F(FaceTable, UnusableConnectivityStopsTheBuild) {
  struct Case {
    MeshElement element;
    const char* why;
  } cases[] = {
      {{2, {1, 2, 3, 3, 5, 6, 7, 8}}, "a hexahedron with a collapsed edge"},
      {{1, {1, 2, 2, 4}}, "a tetrahedron with a repeated corner"},
      {{7, {1, 2, 3, 3, 5, 6}}, "a prism with a repeated corner"},
  };
  for (const Case& c : cases) {
    db_reset();
    reset_model_counters();
    load_mesh(8, {c.element});
    EXPECT_DB_STOP(build_tables(false), "Bad nodal connectivity of element") << c.why;
  }
}

TEST_F(FaceTable, NodeWithMoreThanAThousandElementsStops) {
  vector<MeshElement> tets;
  for (int32_t e = 0; e < 1002; ++e) tets.push_back({1, {1, 2 + 3 * e, 3 + 3 * e, 4 + 3 * e}});
  load_mesh(1 + 3 * 1002, tets);
  EXPECT_DB_STOP(build_tables(false),
                 "A node is not allowed to be connected to more than 1000 elements \\(1001\\)");
}

// The limit counts the other elements at a node: an element may meet 1000
// others there, not 1001. The others hold node 1 at their fourth corner,
// which begins none of their faces or edges: only the first element looks
// at node 1's whole list.
TEST_F(FaceTable, ElementMeetsAtMostAThousandOthersAtANode) {
  for (int32_t others : {1000, 1001}) {
    db_reset();
    reset_model_counters();
    vector<MeshElement> tets = {{1, {1, 2, 3, 4}}};
    for (int32_t e = 1; e <= others; ++e) tets.push_back({1, {2 + 3 * e, 3 + 3 * e, 4 + 3 * e, 1}});
    load_mesh(4 + 3 * others, tets);
    if (others > 1000) {
      EXPECT_DB_STOP(build_tables(false),
                     "A node is not allowed to be connected to more than 1000 elements \\(1001\\)");
      continue;
    }
    build_tables(false);
    EXPECT_EQ(n_faces, 4 * (others + 1)) << "no two tetrahedra share a face";
    EXPECT_EQ(face_owners(1), (vector<int32_t>{1, 1}));
  }
}
