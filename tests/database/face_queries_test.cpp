// Queries of the face and edge tables on small meshes.
#include <gtest/gtest.h>

#include "database/face_queries.h"

#include <cmath>

#include "maths/integration_points.h"
#include "numerics/topology/mesh_fixture.h"

using FaceQueries = TopologyTest;
using std::vector;

namespace {

// Unit cube A and its neighbour B along +x.
const vector<double> two_cubes = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1,
                                  1, 1, 1, 0, 1, 1, 2, 0, 0, 2, 1, 0, 2, 0, 1, 2, 1, 1};

}  // namespace

TEST_F(FaceQueries, ElementFacesAndEdges) {
  load_mesh(12, {{2, hex_a}, {2, hex_b}, {family_shell, {1, 2, 6, 5}}});
  build_tables();
  EXPECT_EQ(element_face(2, 1, 2), 2);
  EXPECT_EQ(element_face(1, 2, 2), 2) << "the shared face";
  // The two hexahedra share one face and have 11 between them, so the shell gets face 12.
  for (int32_t k : {1, 4}) EXPECT_EQ(element_face(k, 1, family_shell), 12) << "any k";
  EXPECT_EQ(element_face(1, 1, 200), 0);
  EXPECT_EQ(element_edge(12, 2, 2), ia[ip_hexl_edge + 12 * 2 - 1]);
}

TEST_F(FaceQueries, FaceNodesOfLinearAndQuadraticTriangles) {
  // The zeros leave the mid-side nodes open. They are numbered after the mesh's own nodes, so with
  // 8 nodes they start at 9.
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
  // The first hexahedron has faces 1 to 6. The second reuses face 2 and its other five become 7 to
  // 11, so its faces 3 and 5 are 8 and 10. The shared face is listed once.
  node_faces(2, faces, count);
  // Node 2 is a corner of A's faces 2, 3, 5 and of B's faces 1 (= 2), 3, 5.
  EXPECT_EQ(vector<int32_t>(faces, faces + count), (vector<int32_t>{2, 3, 5, 8, 10}));
}

TEST_F(FaceQueries, MidSideNodeIsNoCorner) {
  load_mesh(4, {{3, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0}}});
  build_tables();
  // The count starts at -1, so a call that never sets it cannot pass for an empty list.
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
  // The flag arrays need one entry per element before anything is marked. A shell has no flag
  // here: marking one is accepted, and reading it back gives -1.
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
  // Node 1 is not on the face and gives (0, 0, 0), the same answer as a node at the centre. The
  // caller cannot tell the two apart from the coordinates.
  face_node_local_coords(2, 1, local);
  EXPECT_EQ(vector<double>(local, local + 3), (vector<double>{0, 0, 0})) << "not on the face";
}

TEST_F(FaceQueries, CentreNodeOfAQuadraticFace) {
  load_mesh(8, {{4, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}});
  build_tables();
  double local[3] = {9, 9, 9};
  // With 8 corners, the 12 edges take nodes 9 to 20 and the faces follow, so 21 is the centre node
  // of the first face. The nines in local show that zeros are really written.
  face_node_local_coords(1, 21, local);
  EXPECT_EQ(vector<double>(local, local + 3), (vector<double>{0, 0, 0}));
  face_node_local_coords(1, 17, local);  // first edge node: on side 1 at (0, -1)
  EXPECT_EQ(vector<double>(local, local + 3), (vector<double>{0, -1, 0}));
}

TEST_F(FaceQueries, NormalOfAFlatFaceIsTheSameEverywhere) {
  load_mesh(8, {{2, hex_a}}, vector<double>(two_cubes.begin(), two_cubes.begin() + 24));
  build_tables();
  // Face 5 (1 4 3 2) is the bottom of the unit cube.
  const int32_t face = ia[ip_hexl_face + 4];
  // Each point is a copy, as face_normal_at_point takes a writable pointer and can move the point.
  // The sign of the normal is left open.
  for (vector<double> point : {vector<double>{0, 0}, {0.5, -0.7}, {-1, 1}}) {
    double normal[3];
    face_normal_at_point(face, point.data(), normal);
    EXPECT_NEAR(normal[0], 0.0, 1e-15);
    EXPECT_NEAR(normal[1], 0.0, 1e-15);
    EXPECT_NEAR(std::fabs(normal[2]), 1.0, 1e-15);
  }
}

TEST_F(FaceQueries, NormalAtAStraightCornerMovesThePointInward) {
  // Corner 1 lies on the line from corner 4 to corner 2: the quadrilateral
  // is the triangle 2-3-4, and at corner 1 the two tangents are parallel.
  load_mesh(4, {{family_shell, {1, 2, 3, 4}}}, {0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0});
  build_tables();
  // Both tangents at this corner run along the x axis, (0.5, 0) and (-0.5, 0), so their cross
  // product is zero and gives no direction. The point must move before a normal exists.
  double point[2] = {-1.0, -1.0}, normal[3];
  face_normal_at_point(1, point, normal);
  EXPECT_EQ(point[0], point[1]);
  EXPECT_GT(point[0], -1.0) << "moved toward the centre";
  // Moved by a whole number of factors 0.95.
  const double steps = std::log(-point[0]) / std::log(0.949999988079071);
  EXPECT_NEAR(steps, std::round(steps), 1e-9);
  EXPECT_NEAR(std::fabs(normal[2]), 1.0, 1e-12);
}

TEST_F(FaceQueries, ExternalFaceSharesAddUpToEachFaceArea) {
  fill_integration_point_coords();
  struct Case {
    int32_t family;
    int32_t faces_with_shares;  // faces of the element that get their area
  } cases[] = {
      {1, 3},  // one point, four faces, three slots: the fourth face is left out
      {2, 6}, {3, 4}, {4, 6}, {5, 4}, {6, 6}, {7, 5}, {8, 5}, {9, 5},
  };
  for (const Case& c : cases) {
    // Each family starts with an empty database and reset counters, so that nothing of the mesh
    // before it remains.
    db_reset();
    reset_model_counters();
    vector<int32_t> nodes(family_node_count(c.family), 0);
    for (int32_t k = 0; k < family_corner_count(c.family); ++k) nodes[k] = k + 1;
    load_mesh(family_corner_count(c.family), {{c.family, nodes}});
    build_tables();
    room("ip_face_area", "r", n_faces);
    for (int32_t f = 1; f <= n_faces; ++f) {
      ia[ip_face_ext + f - 1] = 1;
      // Different areas make a share given to the wrong face show up in the totals.
      ra[ip_face_area + f - 1] = 10.0 * f;
    }
    vector<double> total(n_faces + 1, 0.0);
    for (int32_t point = 1; point <= points_per_element[c.family]; ++point) {
      int32_t faces[3];
      double areas[3];
      ip_external_face_area(1, c.family, point, faces, areas);
      // An unused slot has face 0, so its share lands in total[0], which must stay 0.
      for (int32_t s = 0; s < 3; ++s) total[faces[s]] += areas[s];
    }
    int32_t full = 0;
    for (int32_t f = 1; f <= n_faces; ++f) {
      // A face must get its area in full or not at all; a partial sum fails in the else branch.
      if (std::fabs(total[f] - 10.0 * f) < 1e-12) ++full;
      else EXPECT_EQ(total[f], 0.0) << "family " << c.family << " face " << f;
    }
    EXPECT_EQ(full, c.faces_with_shares) << "family " << c.family;
    EXPECT_EQ(total[0], 0.0);
  }
}

TEST_F(FaceQueries, ExternalFaceSharesSkipInternalFaces) {
  fill_integration_point_coords();
  // Two linear tetrahedra sharing face 1-2-3: each has three external faces,
  // all of which its one point carries in full.
  load_mesh(5, {{1, {1, 2, 3, 4}}, {1, {1, 3, 2, 5}}});
  build_tables();
  room("ip_face_area", "r", n_faces);
  for (int32_t f = 1; f <= n_faces; ++f) {
    // ip_face_2 holds where each face's element list starts, so the difference is the number of
    // elements on the face. One means external; face 1 has two.
    ia[ip_face_ext + f - 1] = ia[ip_face_2 + f] - ia[ip_face_2 + f - 1] == 1;
    ra[ip_face_area + f - 1] = 2.0;
  }
  for (int32_t e = 1; e <= 2; ++e) {
    int32_t faces[3];
    double areas[3];
    ip_external_face_area(e, 1, 1, faces, areas);
    for (int32_t s = 0; s < 3; ++s) {
      EXPECT_NE(faces[s], 1) << "the shared face is internal";
      EXPECT_NE(faces[s], 0);
      EXPECT_EQ(areas[s], 2.0);
    }
  }
  // Linear hexahedron: points with xi < 0 take face 1 in slot 1.
  db_reset();
  reset_model_counters();
  load_mesh(8, {{2, hex_a}});
  build_tables();
  room("ip_face_area", "r", n_faces);
  ia[ip_face_ext + ia[ip_hexl_face] - 1] = 1;
  ra[ip_face_area + ia[ip_hexl_face] - 1] = 4.0;
  for (int32_t point = 1; point <= 8; ++point) {
    int32_t faces[3];
    double areas[3];
    ip_external_face_area(1, 2, point, faces, areas);
    const bool low_xi = point == 1 || point == 4 || point == 5 || point == 8;
    EXPECT_EQ(faces[0], low_xi ? ia[ip_hexl_face] : 0) << point;
    // Four points lie on the low side, so each takes a quarter of the area 4.
    EXPECT_EQ(areas[0], low_xi ? 1.0 : 0.0);
    EXPECT_EQ(faces[1], 0);
    EXPECT_EQ(faces[2], 0);
  }
}
