// Node roles: corner, edge, face and interior codes by family group, and
// the later family winning for a shared node.
#include <gtest/gtest.h>

#include <numeric>

#include "mesh_edit/higher_order_nodes.h"
#include "mesh_edit/mesh_edit_fixture.h"
#include "mesh_edit/node_types.h"

namespace {

// Each test builds a mesh and then calls classify, which fills two per-node tables that type and
// type2 read back by 1-based node number. The first table holds the role alone (1 corner, 2 edge,
// 3 face, 4 interior); the second also separates the family groups, except that interior nodes
// share code 13.
class NodeTypes : public MeshEditTest {
 protected:
  // Call after build_mesh, because both tables are sized by n_nodes.
  void classify() {
    room("ip_node_type", "i", n_nodes);
    room("ip_node_type2", "i", n_nodes);
    set_node_types();
  }
  static int32_t type(int32_t node) { return ia[ip_node_type + node - 1]; }
  static int32_t type2(int32_t node) { return ia[ip_node_type2 + node - 1]; }
};

TEST_F(NodeTypes, LinearElementsLeaveEveryNodeAtOne) {
  // Node 9 belongs to no element, yet must read 1 in both tables.
  build_mesh(9, {{2, {1, 2, 3, 4, 5, 6, 7, 8}}}, box_corners(1, 1, 1));
  classify();
  for (int32_t k = 1; k <= 9; ++k) {
    EXPECT_EQ(type(k), 1);
    EXPECT_EQ(type2(k), 1);
  }
}

TEST_F(NodeTypes, EachRoleOfEachFamilyGetsItsCodes) {
  struct Case {
    int32_t family, local, type, type2;
    const char* why;
  };
  const Case cases[] = {
      {3, 1, 1, 2, "tetq corner keeps type 1"},    {3, 7, 2, 3, "tetq edge node"},
      {4, 8, 1, 4, "hexq corner"},                 {4, 20, 2, 5, "hexq edge node"},
      {4, 26, 3, 6, "hexq face centre"},           {4, 27, 4, 13, "hexq body centre"},
      {5, 16, 2, 8, "tetc edge node"},             {5, 17, 3, 9, "tetc face centre"},
      {6, 8, 1, 10, "hexc corner"},                {6, 32, 2, 11, "hexc edge node"},
      {6, 56, 3, 12, "hexc face node"},            {6, 57, 4, 13, "hexc interior node"},
      {8, 15, 2, 5, "priq edge node"},             {8, 18, 3, 6, "priq face centre"},
      {9, 6, 1, 7, "pric corner"},                 {9, 38, 3, 9, "pric triangle centre"},
      {9, 40, 4, 13, "pric interior node"},
  };
  for (const Case& c : cases) {
    start_afresh();
    // Numbering the nodes 1 to n in element order makes local and mesh numbers equal, so c.local
    // can index the tables directly.
    std::vector<int32_t> nodes(static_cast<size_t>(nodes_per_element[c.family]));
    std::iota(nodes.begin(), nodes.end(), 1);
    build_mesh(static_cast<int32_t>(nodes.size()), {{c.family, nodes}}, {});
    classify();
    EXPECT_EQ(type(c.local), c.type) << c.why;
    EXPECT_EQ(type2(c.local), c.type2) << c.why;
  }
}

TEST_F(NodeTypes, ASharedNodeKeepsTheCodesOfTheLaterFamily) {
  // Node 1 is a corner of a hexc and of a pric (prisms come last: 7), node
  // 2 a corner of the hexc and a tetq (hexc comes later: 10).
  std::vector<int32_t> hexc(64), pric(40), tetq(10);
  std::iota(hexc.begin(), hexc.end(), 1);
  std::iota(pric.begin(), pric.end(), 65);
  std::iota(tetq.begin(), tetq.end(), 105);
  // The two replacements leave nodes 65 and 105 without an element; the mesh still counts 114
  // nodes.
  pric[0] = 1;
  tetq[0] = 2;
  build_mesh(114, {{6, hexc}, {9, pric}, {3, tetq}}, {});
  classify();
  // The prism's 7 replaces the hexc corner's 10, so the larger code does not simply win. Node 2
  // keeps 10 although the tetq is listed last, so the listing order does not decide either.
  EXPECT_EQ(type2(1), 7);
  EXPECT_EQ(type2(2), 10);
  EXPECT_EQ(type(1), 1);
}

}  // namespace
