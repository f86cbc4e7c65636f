// Queries of the face and edge tables on small meshes.
#include <gtest/gtest.h>

#include "database/face_queries.h"
#include "numerics/topology/mesh_fixture.h"

using FaceQueries = TopologyTest;
using std::vector;

namespace {

const vector<int32_t> hex_a = {1, 2, 3, 4, 5, 6, 7, 8};
const vector<int32_t> hex_b = {2, 9, 10, 3, 6, 11, 12, 7};
// Unit cube A and its neighbour B along +x.
const vector<double> two_cubes = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1,
                                  1, 1, 1, 0, 1, 1, 2, 0, 0, 2, 1, 0, 2, 0, 1, 2, 1, 1};

}  // namespace

TEST_F(FaceQueries, ElementFacesAndEdges) {
  load_mesh(12, {{2, hex_a}, {2, hex_b}, {family_shell, {1, 2, 6, 5}}});
  build_tables();
  EXPECT_EQ(element_face(2, 1, 2), 2);
  EXPECT_EQ(element_face(1, 2, 2), 2) << "the shared face";
  for (int32_t k : {1, 4}) EXPECT_EQ(element_face(k, 1, family_shell), 12) << "any k";
  EXPECT_EQ(element_face(1, 1, 200), 0);
  EXPECT_EQ(element_edge(12, 2, 2), ia[ip_hexl_edge + 12 * 2 - 1]);
}

TEST_F(FaceQueries, FaceNodesOfLinearAndQuadraticTriangles) {
  load_mesh(8, {{1, {1, 2, 3, 4}}, {3, {1, 3, 2, 5, 0, 0, 0, 0, 0, 0}}});
  build_tables();
  int32_t nodes[max_face_nodes];
  face_nodes(2, nodes);  // the linear tetrahedron's own face 2 (1 2 4)
  EXPECT_EQ(vector<int32_t>(nodes, nodes + 16),
            (vector<int32_t>{1, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  face_nodes(1, nodes);  // the shared face, quadratic: mid nodes in slots 4-6
  EXPECT_EQ(face_type(1), 3);
  EXPECT_EQ(vector<int32_t>(nodes + 3, nodes + 7), (vector<int32_t>{9, 10, 11, 0}));
}

TEST_F(FaceQueries, FacesAroundANode) {
  load_mesh(12, {{2, hex_a}, {2, hex_b}});
  build_tables();
  int32_t faces[16], count = -1;
  node_faces(2, faces, count);
  // Node 2 is a corner of A's faces 2, 3, 5 and of B's faces 1 (= 2), 3, 5.
  EXPECT_EQ(vector<int32_t>(faces, faces + count), (vector<int32_t>{2, 3, 5, 8, 10}));
}

TEST_F(FaceQueries, MidSideNodeIsNoCorner) {
  load_mesh(4, {{3, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0}}});
  build_tables();
  int32_t faces[16], count = -1;
  node_faces(5, faces, count);
  EXPECT_EQ(count, 0);
}

TEST_F(FaceQueries, UnsharedCornersAndExternalFlags) {
  load_mesh(16, {{2, hex_a}, {2, hex_b}, {1, {13, 14, 15, 16}}});
  build_tables();
  EXPECT_EQ(element_unshared_node_count(1, 2), 4);
  EXPECT_EQ(element_unshared_node_count(1, 1), 4) << "an isolated tetrahedron";
  EXPECT_EQ(element_unshared_node_count(1, family_shell), 0);
  room("ip_hexl_ext", "i", 2);
  room("ip_tetl_ext", "i", 1);
  element_ext_mark(2, 2);
  element_ext_mark(1, family_shell);
  EXPECT_EQ(element_ext_flag(2, 2), 1);
  EXPECT_EQ(element_ext_flag(1, 2), 0);
  EXPECT_EQ(element_ext_flag(1, family_shell), -1);
  element_ext_clear();
  EXPECT_EQ(element_ext_flag(2, 2), 0);
}

TEST_F(FaceQueries, NormalsCentresAndLocalCoordinates) {
  load_mesh(12, {{2, hex_a}, {2, hex_b}}, two_cubes);
  build_tables();
  struct Case {
    int32_t element, face;
    double normal[3];
  } cases[] = {{1, 1, {-1, 0, 0}}, {1, 2, {1, 0, 0}}, {1, 5, {0, 0, -1}}, {2, 6, {0, 0, 1}}};
  for (const Case& c : cases) {
    double n[3];
    element_face_normal(c.element, 2, c.face, n);
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(n[i], c.normal[i], 1e-14) << c.face;
  }
  double centre[3];
  face_initial_centre(2, centre);
  EXPECT_DOUBLE_EQ(centre[0], 1.0);
  EXPECT_DOUBLE_EQ(centre[1], 0.5);
  EXPECT_DOUBLE_EQ(centre[2], 0.5);
  double local[3];
  face_node_local_coords(2, ia[ip_face_1 + 6 + 2], local);  // third corner
  EXPECT_EQ(vector<double>(local, local + 3), (vector<double>{1, 1, 0}));
  face_node_local_coords(2, 1, local);
  EXPECT_EQ(vector<double>(local, local + 3), (vector<double>{0, 0, 0})) << "not on the face";
}

TEST_F(FaceQueries, CentreNodeOfAQuadraticFace) {
  load_mesh(8, {{4, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}});
  build_tables();
  double local[3] = {9, 9, 9};
  face_node_local_coords(1, 21, local);
  EXPECT_EQ(vector<double>(local, local + 3), (vector<double>{0, 0, 0}));
  face_node_local_coords(1, 17, local);  // first edge node: on side 1 at (0, -1)
  EXPECT_EQ(vector<double>(local, local + 3), (vector<double>{0, -1, 0}));
}
