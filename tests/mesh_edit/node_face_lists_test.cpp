// Node-to-face indexes: boundary-face corner counts and the lists of all
// faces at every node, in decreasing face number.
#include <gtest/gtest.h>

#include "mesh_edit/higher_order_nodes.h"
#include "mesh_edit/mesh_edit_fixture.h"
#include "mesh_edit/node_face_lists.h"

namespace {

class NodeFaceLists : public MeshEditTest {
 protected:
  int32_t count() {
    room("ip_cnorm_ptr", "i", n_nodes + 1);
    return count_node_faces();
  }
  int32_t build_lists() {
    room("ip_node_face_ptr", "i", n_nodes + 1);
    const int32_t length = build_node_face_list(1);
    room("ip_node_face_list", "i", length);
    build_node_face_list(2);
    return length;
  }
  static int32_t corners_at(int32_t node) {
    return ia[ip_cnorm_ptr + node - 1] - (node > 1 ? ia[ip_cnorm_ptr + node - 2] : 0);
  }
  static std::vector<int32_t> faces_at(int32_t node) {
    std::vector<int32_t> faces;
    for (int32_t p = ia[ip_node_face_ptr + node - 1]; p < ia[ip_node_face_ptr + node]; ++p)
      faces.push_back(ia[ip_node_face_list + p - 1]);
    return faces;
  }
};

TEST_F(NodeFaceLists, ACubesCornersEachLieOnThreeFacesListedDownwards) {
  build_mesh(9, {{2, {1, 2, 3, 4, 5, 6, 7, 8}}}, box_corners(1, 1, 1));
  EXPECT_EQ(count(), 24);
  EXPECT_EQ(ia[ip_cnorm_ptr + 9], 24);  // entry n_nodes + 1 repeats the total
  EXPECT_EQ(build_lists(), 24);
  // Faces 1..6 are the cube's local faces (1,5,8,4), (2,3,7,6), (1,2,6,5),
  // (4,8,7,3), (1,4,3,2), (5,6,7,8).
  EXPECT_EQ(faces_at(1), (std::vector<int32_t>{5, 3, 1}));
  EXPECT_EQ(faces_at(7), (std::vector<int32_t>{6, 4, 2}));
  for (int32_t k = 1; k <= 8; ++k) EXPECT_EQ(corners_at(k), 3);
  // Node 9 lies on no face: an empty range, in the boundary counts too.
  EXPECT_TRUE(faces_at(9).empty());
  EXPECT_EQ(corners_at(9), 0);
  EXPECT_EQ(ia[ip_node_face_ptr + 9], 25);
}

TEST_F(NodeFaceLists, AnInteriorFaceIsListedButNotCountedAsBoundary) {
  std::vector<double> coords = box_corners(1, 1, 1);
  coords.insert(coords.end(), {2, 0, 0, 2, 1, 0, 2, 0, 1, 2, 1, 1});
  build_mesh(12, {{2, hex_a}, {2, hex_b}}, coords);
  ASSERT_EQ(n_faces, 11);
  EXPECT_EQ(count(), 40);  // ten boundary quadrilaterals
  EXPECT_EQ(build_lists(), 44);
  // Node 2 is on three faces of A (one of them shared) and two more of B.
  EXPECT_EQ(faces_at(2).size(), 5u);
  EXPECT_EQ(corners_at(2), 4);
}

TEST_F(NodeFaceLists, AFaceCentreNodeIsListedButNotCountedAsACorner) {
  build_mesh(8, {{4, open_element(4)}}, box_corners(1, 1, 1));
  generate_higher_order_nodes(input_nodes);
  count();
  build_lists();
  const int32_t centre = node_of(1, 4, 21);  // centre of face 1
  EXPECT_EQ(faces_at(centre), (std::vector<int32_t>{1}));
  EXPECT_EQ(corners_at(centre), 0);
  EXPECT_EQ(faces_at(node_of(1, 4, 27)).size(), 0u);  // body centre
  EXPECT_EQ(faces_at(node_of(1, 4, 9)), (std::vector<int32_t>{5, 3}));  // edge (1,2)
}

TEST_F(NodeFaceLists, WithoutFacesEveryCountIsZeroAndEveryStartOne) {
  n_nodes = 3;
  room("ip_face_2", "i", 1);
  room("ip_face_4", "i", 1);
  EXPECT_EQ(count(), 0);
  room("ip_node_face_ptr", "i", n_nodes + 1);
  EXPECT_EQ(build_node_face_list(1), 0);
  EXPECT_EQ(build_node_face_list(2), 1);
  for (int32_t k = 0; k <= 3; ++k) {
    EXPECT_EQ(ia[ip_cnorm_ptr + k], 0);
    EXPECT_EQ(ia[ip_node_face_ptr + k], 1);
  }
}

}  // namespace
