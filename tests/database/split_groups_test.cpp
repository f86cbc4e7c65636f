// Split-node groups and the face searches through them.
#include <gtest/gtest.h>

#include "model/split_groups.h"
#include "state/split_counts.h"
#include "numerics/topology/mesh_fixture.h"

using SplitGroups = TopologyTest;
using std::vector;

TEST_F(SplitGroups, FaceFoundFromItsCornersInAnyOrder) {
  n_split_groups = 0;
  // A tetrahedron on A's corners 1, 2, 5: its faces come first, its face 1
  // (local 1 3 2) is the table's face 1 and A's face 2 is face 6.
  load_mesh(13, {{2, hex_a}, {2, hex_b}, {1, {1, 5, 2, 13}}});
  build_tables();
  struct Case {
    vector<int32_t> query;
    int32_t face;
    const char* why;
  } cases[] = {
      {{2, 3, 7, 6}, 6, "as stored"},
      {{7, 6, 2, 3}, 6, "from another corner"},
      {{6, 7, 3, 2}, 6, "reversed"},
      {{2, 3, 6, 7}, 0, "crossed"},
      {{1, 2, 5, 0}, 1, "a triangle"},
      {{1, 2, 9, 0}, 0, "no such face"},
  };
  for (const Case& c : cases) EXPECT_EQ(face_find_by_nodes(c.query.data()), c.face) << c.why;
}

TEST_F(SplitGroups, FaceOwner) {
  n_split_groups = 0;
  load_mesh(12, {{2, hex_a}, {2, hex_b}});
  build_tables();
  int32_t element = -1, family = -1;
  const int32_t outer[4] = {10, 11, 12, 9};
  face_owner_element(outer, element, family);
  EXPECT_EQ(element, 0) << "no face has these corners";
  EXPECT_EQ(family, 0);
  const int32_t b_top[4] = {6, 11, 12, 7};
  face_owner_element(b_top, element, family);
  EXPECT_EQ(element, 2);
  EXPECT_EQ(family, 2);
  const int32_t shared[4] = {2, 3, 7, 6};
  EXPECT_DB_STOP(face_owner_element(shared, element, family), "^ Error: Not an external face\n");
}

TEST_F(SplitGroups, GroupsAndExternalFlags) {
  // Nodes 1 and 2 form group 1 as copies 1 and 2; node 3 stands alone.
  n_split_groups = 1;
  n_nodes = 3;
  put_i("ip_split_n2g", {1, 1, 2, 1, 0, 0});
  put_i("ip_split_ptr", {1, 3});
  put_i("ip_split_list", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  put_i("ip_split_n2m", {0, 1, 0});
  put_i("ip_node_ext", {0, 1, 0});
  vector<int32_t> members;
  node_split_group(2, members);
  EXPECT_EQ(members, (vector<int32_t>{1, 2}));
  node_split_group(3, members);
  EXPECT_TRUE(members.empty());
  split_group_nodes(3, members);
  EXPECT_EQ(members, (vector<int32_t>{3}));
  EXPECT_EQ(split_group_of_node(1), 1);
  EXPECT_EQ(split_representative_node(2), 1);
  EXPECT_EQ(split_representative_node(3), 3);
  EXPECT_EQ(node_is_external(1), 0) << "only a node of another copy is external";
  EXPECT_EQ(node_is_external(2), 1);
  n_split_groups = 0;
  EXPECT_EQ(split_group_of_node(1), 0) << "groups are not read with splitting off";
  EXPECT_EQ(node_is_external(1), 0);
}

class PointNearNode : public SplitGroups {
 protected:
  // A unit cube (nodes 1-8), a tetrahedron at z = 5 (nodes 9-12) and a
  // linear prism between z = 10 and 11 (nodes 13-18; its triangle 1-2-5 at
  // the bottom, 4-3-6 above it).
  void SetUp() override {
    SplitGroups::SetUp();
    n_split_groups = 0;
    const vector<double> coords = {0, 0, 0,  1, 0, 0,  1, 1, 0,   0, 1, 0,   0, 0, 1,   1, 0, 1,
                                   1, 1, 1,  0, 1, 1,  0, 0, 5,   1, 0, 5,   0, 1, 5,   0, 0, 6,
                                   0, 0, 10, 1, 0, 10, 1, 0, 11,  0, 0, 11,  0, 1, 10,  0, 1, 11};
    load_mesh(18, {{2, hex_a}, {1, {9, 10, 11, 12}}, {7, {13, 14, 15, 16, 17, 18}}}, coords);
  }
};

TEST_F(PointNearNode, ElementsAcceptedByTheirBounds) {
  struct Case {
    vector<double> point;
    int32_t node;
    int32_t family;  // 0: none accepted
    const char* why;
  } cases[] = {
      {{0.5, 0.5, 0.5}, 1, 2, "inside the hexahedron"},
      {{1.0, 0.5, 0.5}, 1, 2, "on a face of the hexahedron"},
      {{1.2, 0.5, 0.5}, 1, 0, "beside the hexahedron"},
      {{0.2, 0.2, 5.2}, 9, 1, "inside the tetrahedron"},
      {{0.0, 0.3, 5.3}, 9, 0, "on a face of the tetrahedron"},
      {{0.25, 0.25, 10.5}, 13, 7, "inside the prism"},
      {{0.8, 0.8, 10.5}, 13, 0, "beside the prism's slanted side"},
      {{0.25, 0.25, 11.5}, 13, 0, "above the prism"},
  };
  for (const Case& c : cases) {
    double local[4];
    int32_t element = -1, family = -1;
    element_containing_point_near_node(c.point.data(), c.node, local, element, family);
    EXPECT_EQ(family, c.family) << c.why;
    EXPECT_EQ(element, c.family == 0 ? 0 : 1) << c.why;
  }
  // The prism's local coordinates of its inside point.
  double local[4];
  int32_t element, family;
  element_containing_point_near_node(vector<double>{0.25, 0.25, 10.5}.data(), 13, local, element, family);
  EXPECT_NEAR(local[0] + local[1] + local[2], 1.0, 1e-9);
  EXPECT_NEAR(local[3], 0.0, 1e-4);
}

TEST_F(PointNearNode, SearchFollowsTheCallersGroups) {
  // One group holding node 13 (the prism's) and node 1 (the cube's): a point
  // in the cube is found from node 13 once groups are on.
  const vector<int32_t> ptr = {1, 3};
  vector<int32_t> records(24, 0);
  records[0] = 13;
  records[12] = 1;
  vector<int32_t> n2g(2 * 18, 0);
  n2g[2 * 12] = 1, n2g[2 * 12 + 1] = 1;
  n2g[0] = 2, n2g[1] = 1;
  const double point[3] = {0.5, 0.5, 0.5};
  double local[4];
  int32_t element, family;
  for (int32_t groups : {0, 1}) {
    n_split_groups = groups;
    element_containing_point_near_node_with_lists(point, 13, local, element, family, &ia[ip_node_ccon1],
                                                  &ia[ip_node_ccon2], ptr.data(), records.data(), n2g.data());
    EXPECT_EQ(family, groups == 1 ? 2 : 0) << groups;
  }
  n_split_groups = 0;
}

// A search asked from node 0 or from a node past the last has no element
// list to start from: it finds nothing and reads no neighbouring entry.
TEST_F(SplitGroups, QueriesFromNoNodeFindNothing) {
  n_split_groups = 0;
  load_mesh(12, {{2, hex_a}, {2, hex_b}});
  build_tables();
  // The caller's lists as exact copies, so a read before or past them is
  // caught by the address sanitizer.
  const vector<int32_t> ccon1(&ia[ip_node_ccon1], &ia[ip_node_ccon1] + n_nodes + 1);
  const vector<int32_t> ccon2(&ia[ip_node_ccon2], &ia[ip_node_ccon2] + 2 * (ccon1.back() - 1));
  const vector<int32_t> faces(&ia[ip_face_1], &ia[ip_face_1] + 6 * n_faces);
  for (const vector<int32_t>& query : {vector<int32_t>{0, 2, 3, 7}, vector<int32_t>{13, 2, 3, 7},
                                       vector<int32_t>{-1, 2, 3, 7}}) {
    EXPECT_EQ(face_find_by_nodes(query.data()), 0) << query[0];
    EXPECT_EQ(face_find_by_nodes_with_lists(ccon1.data(), ccon2.data(), faces.data(), query.data()), 0)
        << query[0];
    int32_t element = -1, family = -1;
    face_owner_element(query.data(), element, family);
    EXPECT_EQ(element, 0) << query[0];
    EXPECT_EQ(family, 0) << query[0];
  }
}

TEST_F(PointNearNode, SearchFromNoNodeFindsNoElement) {
  // The caller's lists with an entry in front of them that reads as the
  // cube listed at a node: a search that took node 0 as an index would find
  // the cube.
  vector<int32_t> ccon1 = {0};
  ccon1.insert(ccon1.end(), &ia[ip_node_ccon1], &ia[ip_node_ccon1] + n_nodes + 1);
  vector<int32_t> ccon2 = {1, 2};
  ccon2.insert(ccon2.end(), &ia[ip_node_ccon2], &ia[ip_node_ccon2] + 2 * (ccon1.back() - 1));
  const vector<int32_t> ptr = {1}, records, n2g(2 * 18, 0);
  const double point[3] = {0.5, 0.5, 0.5};
  for (int32_t node : {0, 19}) {
    double local[4];
    int32_t element = -1, family = -1;
    element_containing_point_near_node_with_lists(point, node, local, element, family, ccon1.data() + 1,
                                                  ccon2.data() + 2, ptr.data(), records.data(),
                                                  n2g.data());
    EXPECT_EQ(family, 0) << node;
    EXPECT_EQ(element, 0) << node;
    element_containing_point_near_node(point, node, local, element, family);
    EXPECT_EQ(family, 0) << node;
  }
}
