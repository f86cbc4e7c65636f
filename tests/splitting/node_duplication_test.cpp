// Node duplication in the keyword data: which nodes of splitting elements
// get copies, how the copies are numbered and written, the split groups
// they form, and the stops for bad element records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/command_codes.h"
#include "database/work_arrays.h"
#include "model/mesh/element_keywords.h"
#include "model/model_fixture.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"
#include "state/family_codes.h"
#include "state/run_control.h"
#include "state/split_counts.h"

namespace {

// Five nodes of two tetrahedra sharing the face 2 3 4 (node 1 on one side,
// node 5 on the other), and two spare nodes.
constexpr const char* tet_nodes =
    "*NODE\n1, 0, 0, 0, 3.4\n2, 1, 0, 0\n3, 0, 1, 0\n4, 0, 0, 1, 2.6\n5, 1, 1, 1\n6, 2, 0, 0\n7, 2, 1, 0\n";
constexpr const char* two_parts = "*PART\n1, 1\n*PART\n2, 2\n*MAT_ELASTIC\n1, 1000, 1e6, 0.0\n*MAT_ELASTIC\n2, 1000, 1e6, 0.0\n";

class NodeDuplication : public ModelDeckTest {
 protected:
  void TearDown() override {
    check_mode_flags[9] = 0;
    n_split_groups = 0;
    ModelDeckTest::TearDown();
  }
  void start_afresh() {
    TearDown();
    SetUp();
  }
  // Reads the deck, gives material 1 the failure type (and interface flag)
  // and material 2 none, and runs the phase.
  void duplicate(const std::string& text, double failure_type = 2.0, double interface_flag = 0.0) {
    read(text);
    setup_element_counts();
    build_part_tables();
    ra[ip_mat_parm + 80] = failure_type;
    ra[ip_mat_parm + 97] = interface_flag;
    setup_node_check_and_split_parts();
  }
  static std::vector<int32_t> element_nodes(int32_t family, int32_t entry) {
    int32_t id = 0, part = 0, nodes[64] = {};
    locate_keyword_record(entry, family, id, part, nodes);
    return std::vector<int32_t>(nodes, nodes + nodes_per_element[family]);
  }
  // (user node ID, owner's user element ID) of each record of group g.
  static std::vector<std::pair<int32_t, int32_t>> group(int32_t g) {
    std::vector<std::pair<int32_t, int32_t>> records;
    for (int32_t r = ia[ip_split_ptr + g - 1]; r < ia[ip_split_ptr + g]; ++r)
      records.emplace_back(ia[ip_split_list + 12 * int64_t{r - 1}], ia[ip_split_list + 12 * int64_t{r - 1} + 3]);
    return records;
  }
};

TEST_F(NodeDuplication, TetrahedraSharingAFaceGetACopyOfEachSharedNode) {
  duplicate(std::string(tet_nodes) + "*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n2, 1, 2, 3, 4, 5\n" + two_parts);
  ASSERT_EQ(n_split_groups, 3);
  EXPECT_EQ(entries_of(command_node), 10);
  EXPECT_EQ(n_nodes, 10);
  EXPECT_EQ(max_node_uid, 10);
  EXPECT_EQ(element_nodes(1, 1), (std::vector<int32_t>{1, 2, 3, 4})) << "the first element keeps its nodes";
  EXPECT_EQ(element_nodes(1, 2), (std::vector<int32_t>{8, 9, 10, 5})) << "copies above the largest ID, in visit order";
  // The copies' coordinates and fourth real (rounded) come from the nodes they copy.
  const double copy_of_4[5] = {entry_real(command_node, 10, 1), entry_real(command_node, 10, 2),
                               entry_real(command_node, 10, 3), entry_real(command_node, 10, 4),
                               entry_real(command_node, 10, 5)};
  EXPECT_EQ(entry_int(command_node, 10, 1), 10);
  EXPECT_EQ(std::vector<double>(copy_of_4, copy_of_4 + 5), (std::vector<double>{0, 0, 1, 3, 0}));
  EXPECT_EQ(entry_real(command_node, 8, 1), 1.0);
  EXPECT_EQ(segment_ints(ip_split_ptr, 4), (std::vector<int32_t>{1, 3, 5, 7}));
  EXPECT_EQ(group(1), (std::vector<std::pair<int32_t, int32_t>>{{2, 1}, {8, 2}}));
  EXPECT_EQ(group(2), (std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {9, 2}}));
  EXPECT_EQ(group(3), (std::vector<std::pair<int32_t, int32_t>>{{4, 1}, {10, 2}}));
  for (int32_t g = 0; g < 3; ++g) EXPECT_EQ(ia[ip_split_idata + 10 * g + 1], 2) << "failure type of the group";
}

TEST_F(NodeDuplication, NodesThatCannotOpenCleanlyStaySingle) {
  const struct {
    const char* elements;
    const char* why;
  } cases[] = {
      {"*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n2, 1, 2, 3, 5, 6\n", "sharing only the edge 2 3"},
      {"*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n2, 1, 4, 5, 6, 7\n", "sharing only the node 4"},
      {"*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n2, 2, 2, 3, 4, 5\n", "the face is shared with a non-splitting part"},
      {"*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n2, 1, 2, 3, 4, 5\n", "no splitting material"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    start_afresh();
    const bool splitting = std::string(c.why) != "no splitting material";
    duplicate(std::string(tet_nodes) + c.elements + two_parts, splitting ? 3.0 : 1.0);
    EXPECT_EQ(n_split_groups, 0);
    EXPECT_EQ(entries_of(command_node), 7);
  }
}

// Two tetrahedra of the splitting part share the face 2 3 4, and a third
// of the other part touches node 4: nodes 2 and 3 split, node 4 does not.
TEST_F(NodeDuplication, ANodeTouchingANonSplittingPartIsKept) {
  duplicate(std::string(tet_nodes) +
            "*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n2, 1, 2, 3, 4, 5\n3, 2, 4, 5, 6, 7\n" + two_parts);
  ASSERT_EQ(n_split_groups, 2);
  EXPECT_EQ(element_nodes(1, 2), (std::vector<int32_t>{8, 9, 4, 5}));
  EXPECT_EQ(element_nodes(1, 3), (std::vector<int32_t>{4, 5, 6, 7}));
}

TEST_F(NodeDuplication, ForbiddenInterfaceCracksNegateTheGroupsFailureType) {
  duplicate(std::string(tet_nodes) + "*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n2, 1, 2, 3, 4, 5\n" + two_parts, 4.0, 1.0);
  ASSERT_EQ(n_split_groups, 3);
  for (int32_t g = 0; g < 3; ++g) EXPECT_EQ(ia[ip_split_idata + 10 * g + 1], -4);
}

// Quadratic tetrahedra sharing a face split its three corner and three
// mid-side nodes alike.
TEST_F(NodeDuplication, QuadraticTetrahedraSplitTheirMidSideNodesToo) {
  std::string nodes = "*NODE\n";
  for (int id = 1; id <= 14; ++id) nodes += std::to_string(id) + ", " + std::to_string(id) + ", 0, 0\n";
  // corners 1 2 3 4 and 2 3 4 5 (shared face 2 3 4); mid-sides 6..11 and
  // 9, 10, 11 again on the shared face's edges, 12..14 towards node 5
  duplicate(nodes + "*ELEMENT_QTET\n1, 1\n1, 2, 3, 4, 6, 7, 8, 9, 10, 11\n2, 1\n2, 3, 4, 5, 9, 12, 13, 11, 10, 14\n" +
            two_parts);
  EXPECT_EQ(n_split_groups, 6) << "three corners and three mid-side nodes";
  EXPECT_EQ(entries_of(command_node), 20);
  const std::vector<int32_t> second = element_nodes(3, 2);
  EXPECT_EQ(second, (std::vector<int32_t>{15, 16, 17, 5, 18, 12, 13, 19, 20, 14}));
}

TEST_F(NodeDuplication, BadElementRecordsStopAtTheirField) {
  const struct {
    const char* elements;
    const char* record;
    const char* why;
  } cases[] = {
      {"*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n2, 1, 2, 0, 4, 5\n", "Bad nodal connectivity of element", "node 0"},
      {"*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n2, 1, 2, 3, 4, 99\n", "Bad nodal connectivity of element (99)",
       "a node without a *NODE entry, above the largest ID"},
      {"*ELEMENT_LTET\n1, 2, 1, 2, 3, 4\n2, 1, 2, 3, 4, 5\n3, 7, 4, 5, 6, 7\n", "Invalid part ID (7)", "an unknown part"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    start_afresh();
    const std::string text = std::string(tet_nodes) + c.elements + two_parts;
    const std::string records = error_records_of([&] { duplicate(text); });
    EXPECT_NE(records.find("#E#ELEMENT_LTET#deck.k#"), std::string::npos) << records;
    EXPECT_NE(records.find(c.record), std::string::npos) << records;
  }
}

TEST_F(NodeDuplication, PreProcessingRunsDuplicateNothing) {
  check_mode_flags[9] = 1;
  duplicate(std::string(tet_nodes) + "*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n2, 1, 2, 3, 4, 5\n" + two_parts);
  EXPECT_EQ(n_split_groups, 0);
  EXPECT_EQ(entries_of(command_node), 7);
  EXPECT_EQ(element_nodes(1, 2), (std::vector<int32_t>{2, 3, 4, 5}));
}

}  // namespace
