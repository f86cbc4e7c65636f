// Re-centring of generated interior nodes after their face nodes moved.
#include <gtest/gtest.h>

#include "mesh_edit/higher_order_nodes.h"
#include "mesh_edit/interior_recentring.h"
#include "mesh_edit/mesh_edit_fixture.h"

namespace {

class InteriorRecentring : public MeshEditTest {
 protected:
  static void move(int32_t node, const std::vector<double>& by) {
    for (int32_t i = 0; i < 3; ++i) ra[ip_node_coord + 3 * int64_t{node - 1} + i] += by[i];
  }
  static std::vector<double> at(int32_t node) { return {x(node)[0], x(node)[1], x(node)[2]}; }
};

TEST_F(InteriorRecentring, UnmovedElementsKeepTheirGeneratedInteriorNodes) {
  std::vector<double> coords = box_corners(2, 3, 4);
  coords[6 * 3] = 2.5;  // corner 7 pulled out: not a box any more
  for (int32_t family : {4, 6}) {
    start_afresh();
    build_mesh(8, {{family, open_element(family)}}, coords);
    generate_higher_order_nodes(input_nodes);
    const std::vector<double> before(&ra[ip_node_coord], &ra[ip_node_coord] + 3 * n_nodes);
    recenter_interior_nodes(input_nodes);
    for (int32_t i = 0; i < 3 * n_nodes; ++i)
      EXPECT_NEAR(ra[ip_node_coord + i], before[static_cast<size_t>(i)], 1e-14) << "family " << family;
  }
}

TEST_F(InteriorRecentring, AMovedFaceCentreCarriesTheBodyCentreHalfWay) {
  build_mesh(8, {{4, open_element(4)}}, box_corners(2, 3, 4));
  generate_higher_order_nodes(input_nodes);
  const int32_t centre = node_of(1, 4, 27);
  // Face centre 22 (face 2-3-7-6, x = 2) moves 0.4 outward, along the line
  // from 21: the centre follows by half of it.
  move(node_of(1, 4, 22), {0.4, 0.0, 0.0});
  recenter_interior_nodes(input_nodes);
  EXPECT_LT(distance(x(centre), {1.2, 1.5, 2.0}), 1e-14);
  EXPECT_LT(distance(x0(centre), {1.2, 1.5, 2.0}), 1e-14);
}

TEST_F(InteriorRecentring, CoincidentFaceNodesLeaveTheNodeWhereItIs) {
  build_mesh(8, {{4, open_element(4)}}, box_corners(2, 2, 2));
  generate_higher_order_nodes(input_nodes);
  const int32_t centre = node_of(1, 4, 27);
  // Centres 21 and 22 on top of each other, off the axis: that pair gives no
  // direction; the other two pairs hold the centre where it is.
  for (int32_t local : {21, 22})
    for (int32_t i = 0; i < 3; ++i) ra[ip_node_coord + 3 * int64_t{node_of(1, 4, local) - 1} + i] = 5.0;
  move(centre, {0.25, 0, 0});
  recenter_interior_nodes(input_nodes);
  EXPECT_LT(distance(x(centre), {1.25, 1, 1}), 1e-14);
}

TEST_F(InteriorRecentring, CubicInteriorNodesFollowTheirFaceNodes) {
  build_mesh(8, {{6, open_element(6)}}, box_corners(3, 3, 3));
  generate_higher_order_nodes(input_nodes);
  // The four nodes of face 1 (x = 0) move out to x = -0.3: interior nodes
  // 57, 60, 61, 64 (nearest that face) move by two thirds of it, the others
  // by one third.
  for (int32_t local = 33; local <= 36; ++local) move(node_of(1, 6, local), {-0.3, 0, 0});
  recenter_interior_nodes(input_nodes);
  EXPECT_LT(distance(x(node_of(1, 6, 57)), {0.8, 1, 1}), 1e-14);
  EXPECT_LT(distance(x(node_of(1, 6, 58)), {1.9, 1, 1}), 1e-14);
}

TEST_F(InteriorRecentring, CubicPrismInteriorNodesFromTheInputStay) {
  const std::vector<double> corners = {0, 0, 0, 3, 0, 0, 3, 3, 0, 0, 3, 0, 1.5, 0, 3, 1.5, 3, 3};
  build_mesh(6, {{9, open_element(9)}}, corners);
  generate_higher_order_nodes(input_nodes);
  move(node_of(1, 9, 37), {0, -0.6, 0});
  recenter_interior_nodes(input_nodes);
  EXPECT_LT(distance(x(node_of(1, 9, 39)), {1.5, 0.6, 1}), 1e-14);
  EXPECT_LT(distance(x0(node_of(1, 9, 40)), {1.5, 1.8, 1}), 1e-14);
  // With every node given by the input nothing moves.
  recenter_interior_nodes(n_nodes);
  move(node_of(1, 9, 38), {0, 3, 0});
  recenter_interior_nodes(n_nodes);
  EXPECT_LT(distance(x(node_of(1, 9, 40)), {1.5, 1.8, 1}), 1e-14);
}

}  // namespace
