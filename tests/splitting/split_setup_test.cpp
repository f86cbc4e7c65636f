// The split records after the mesh is built: groups and records of a block
// of hexahedra, the faces paired across the possible cracks, the record
// fields, the interface flags of a slit and the cohesive data of concrete.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "database/element_topology.h"
#include "database/face_queries.h"
#include "database/work_arrays.h"
#include "model/mesh/element_maps.h"
#include "splitting/split_fixture.h"
#include "model/parts/part_tables.h"
#include "model/setup/setup_phases.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"
#include "state/split_counts.h"

namespace {

// 2 x 2 x 2 unit hexahedra: 27 nodes, of which the 12 edge middles are
// shared by 2 elements, the 6 face centres by 4 and the centre by 8.
constexpr const char* cube_2x2x2 =
    "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,1\n6,1,0,1\n7,1,1,1\n8,0,1,1\n9,2,0,0\n10,2,1,0\n"
    "11,2,0,1\n12,2,1,1\n13,1,2,0\n14,0,2,0\n15,1,2,1\n16,0,2,1\n17,2,2,0\n18,2,2,1\n19,0,0,2\n20,1,0,2\n"
    "21,1,1,2\n22,0,1,2\n23,2,0,2\n24,2,1,2\n25,1,2,2\n26,0,2,2\n27,2,2,2\n*ELEMENT_SOLID\n"
    "1,1,1,2,3,4,5,6,7,8\n2,1,2,9,10,3,6,11,12,7\n3,1,4,3,13,14,8,7,15,16\n4,1,3,10,17,13,7,12,18,15\n"
    "5,1,5,6,7,8,19,20,21,22\n6,1,6,11,12,7,20,23,24,21\n7,1,8,7,15,16,22,21,25,26\n"
    "8,1,7,12,18,15,21,24,27,25\n";

// 2 x 2 x 1 hexahedra with a zero-width slit along y = 1 for x < 1: element
// 3 has its own nodes 13 and 16 where element 1 has 4 and 8. The slit's
// front is the line x = 1, y = 1 (nodes 3 and 7).
constexpr const char* slit_plate =
    "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,1\n6,1,0,1\n7,1,1,1\n8,0,1,1\n9,2,0,0\n10,2,1,0\n"
    "11,2,0,1\n12,2,1,1\n13,0,1,0\n14,1,2,0\n15,0,2,0\n16,0,1,1\n17,1,2,1\n18,0,2,1\n19,2,2,0\n20,2,2,1\n"
    "*ELEMENT_SOLID\n1,1,1,2,3,4,5,6,7,8\n2,1,2,9,10,3,6,11,12,7\n3,1,13,3,14,15,16,7,17,18\n"
    "4,1,3,10,19,14,7,12,20,17\n";

constexpr const char* part_and_material = "*PART\n1,1\n*MAT_ELASTIC\n1,7800,2e11,0.3\n";

class SplitSetup : public SplitModelTest {
 protected:
  void start_afresh() {
    TearDown();
    SetUp();
  }
  void build(const std::string& mesh, int32_t material_type = 0) {
    build_split_model(mesh + part_and_material, material_type);
  }
  static int32_t field(int64_t record, int32_t k) { return ia[ip_split_list + 12 * (record - 1) + k - 1]; }
  static int64_t records() { return int64_t{ia[ip_split_ptr + n_split_groups]} - 1; }
  static int32_t group_size(int32_t g) { return ia[ip_split_ptr + g] - ia[ip_split_ptr + g - 1]; }
  static int32_t paired_faces() {
    int32_t paired = 0;
    for (int32_t f = 1; f <= n_faces; ++f) paired += ia[ip_split_face_neigh + f - 1] != 0 ? 1 : 0;
    return paired;
  }
};

TEST_F(SplitSetup, BlockOfEightHexahedraHasItsGroupsRecordsAndFacePairs) {
  build(cube_2x2x2);
  ASSERT_EQ(n_split_groups, 19);
  EXPECT_EQ(splitting_active, 1);
  EXPECT_EQ(records(), 56);
  std::map<int32_t, int32_t> sizes;
  for (int32_t g = 1; g <= n_split_groups; ++g) {
    ++sizes[group_size(g)];
    EXPECT_EQ(ia[ip_split_idata + 10 * (g - 1)], 1) << "one copy until the group splits";
    EXPECT_EQ(ia[ip_split_idata + 10 * (g - 1) + 1], 5) << "the material's failure type";
  }
  EXPECT_EQ(sizes, (std::map<int32_t, int32_t>{{2, 12}, {4, 6}, {8, 1}}));
  // The 12 inner faces of the block, each met twice (once per element):
  // 12 symmetric pairs.
  EXPECT_EQ(paired_faces(), 24);
  for (int32_t f = 1; f <= n_faces; ++f) {
    const int32_t other = ia[ip_split_face_neigh + f - 1];
    if (other == 0) continue;
    EXPECT_EQ(ia[ip_split_face_neigh + other - 1], f) << "face " << f;
    EXPECT_EQ(ia[ip_face_ext + f - 1], 0) << "a paired face is inside the block";
  }
  for (int64_t r = 1; r <= records(); ++r) {
    const int32_t node = field(r, 1), element = field(r, 4), family = field(r, 5);
    EXPECT_EQ(family, 2);
    EXPECT_EQ(field(r, 2), 1);
    EXPECT_EQ(field(r, 3), 0);
    ASSERT_GE(field(r, 6), 1);
    EXPECT_EQ(element_node(element, family, field(r, 6)), node) << "field 6 is the corner position";
    EXPECT_EQ(ia[ip_split_n2g + 2 * (node - 1)], r);
    // Each corner of a hexahedron lies on three of its faces, and every one
    // of them holds the node.
    for (int32_t k = 7; k <= 9; ++k) {
      int32_t nodes[max_face_nodes];
      face_nodes(field(r, k), nodes);
      EXPECT_TRUE(nodes[0] == node || nodes[1] == node || nodes[2] == node || nodes[3] == node);
    }
    EXPECT_EQ(field(r, 10), 0) << "a plain surface flags no group";
  }
  EXPECT_EQ(cohesive_active, 0);
}

TEST_F(SplitSetup, EdgesAcrossTheSplitAreMatched) {
  build(cube_2x2x2);
  // Every edge between two split nodes lists edges of other elements that
  // join copies of the same two nodes.
  int32_t with_neighbours = 0;
  for (int32_t e = 1; e <= n_edges; ++e) {
    const int32_t listed = ia[ip_split_edge_ptr + e] - ia[ip_split_edge_ptr + e - 1];
    if (listed > 0) ++with_neighbours;
    const int32_t a = ia[edge_record(e)], b = ia[edge_record(e) + 1];
    const int32_t ga = ia[ip_split_n2g + 2 * (a - 1) + 1], gb = ia[ip_split_n2g + 2 * (b - 1) + 1];
    if (ga == 0 || gb == 0) {
      EXPECT_EQ(listed, 0);
      continue;
    }
    for (int32_t p = ia[ip_split_edge_ptr + e - 1]; p < ia[ip_split_edge_ptr + e]; ++p) {
      const int32_t other = ia[ip_split_edge_neigh + p - 1];
      // The matched edge joins copies of the two ends, in either direction.
      const int32_t oa = ia[ip_split_n2g + 2 * (ia[edge_record(other)] - 1) + 1];
      const int32_t ob = ia[ip_split_n2g + 2 * (ia[edge_record(other) + 1] - 1) + 1];
      EXPECT_TRUE((oa == ga && ob == gb) || (oa == gb && ob == ga)) << "edge " << e << " lists " << other;
      EXPECT_NE(other, e);
    }
  }
  EXPECT_GT(with_neighbours, 0);
}

TEST_F(SplitSetup, ZeroWidthSlitFlagsTheGroupsOfItsFront) {
  build(slit_plate);
  ASSERT_GT(n_split_groups, 0);
  for (int64_t r = 1; r <= records(); ++r) {
    const int32_t node = field(r, 1);
    const int32_t g = ia[ip_split_n2g + 2 * (node - 1) + 1];
    const int32_t head = field(ia[ip_split_ptr + g - 1], 1);
    // The front groups are those of nodes 3 and 7 (4 records each).
    const bool front = group_size(g) == 4;
    EXPECT_EQ(field(r, 10), front ? 1 : 0) << "record " << r << " of the group of node " << head;
  }
}

TEST_F(SplitSetup, CohesiveDataOnlyOnPairedFacesOfConcrete) {
  struct Case {
    int32_t material_type;
    double value1, value2;
  };
  for (const Case c : {Case{21, 83.5, 12.5}, Case{34, 83.5, 13.5}, Case{1, 0.0, 0.0}}) {
    SCOPED_TRACE(c.material_type);
    build(cube_2x2x2, c.material_type);
    EXPECT_EQ(cohesive_active, c.material_type == 1 ? 0 : 1);
    for (int32_t f = 1; f <= n_faces; ++f) {
      const double* data = ra + ip_split_csoft + 5 * (f - 1);
      const bool paired = ia[ip_split_face_neigh + f - 1] != 0;
      EXPECT_EQ(data[0], paired ? c.value1 : 0.0) << "face " << f;
      EXPECT_EQ(data[1], paired ? c.value2 : 0.0) << "face " << f;
      EXPECT_EQ(data[2], 0.0);
    }
    start_afresh();
  }
}

TEST_F(SplitSetup, PreProcessingModeLeavesTheGroupsAlone) {
  check_mode_flags[9] = 1;
  build(cube_2x2x2);
  check_mode_flags[9] = 0;
  EXPECT_EQ(n_split_groups, 0);
  EXPECT_EQ(splitting_active, 0);
}

}  // namespace
