// *MERGE_DUPLICATED_NODES on the deck's records: which node survives, the
// renumbered element records and interface faces, the node count and the
// largest ID afterwards, and the input errors.
#include "mesh_edit/duplicate_node_merge.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mesh_edit/deck_records_fixture.h"

namespace duplicate_node_merge_test {

class DuplicateNodeMerge : public DeckRecordsTest {
 protected:
  // User ID -> x, y, z of the *NODE entries.
  static std::map<int32_t, std::vector<double>> nodes() {
    std::map<int32_t, std::vector<double>> all;
    for (int32_t e = 1; e <= command_count[1]; ++e) {
      const int64_t at = ip_rkey[1] + 5 * static_cast<int64_t>(e - 1);
      all[ia[ip_ikey[1] + e - 1]] = {ra[at], ra[at + 1], ra[at + 2]};
    }
    return all;
  }
  // Node IDs of entry e of an element command of the given width.
  static std::vector<int32_t> element(int32_t code, int32_t e, int32_t nodes) {
    const int64_t at = ip_ikey[code] + static_cast<int64_t>(e - 1) * (nodes + 2) + 2;
    return std::vector<int32_t>(ia + at, ia + at + nodes);
  }
};

// Two unit cubes side by side, part 1 on nodes 1-8 (x from 0 to 1), part 2
// on nodes 11-18 (x from 1 to 2); 11, 12, 15, 16 lie on 2, 3, 6, 7.
constexpr const char* two_cubes =
    "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,1\n6,1,0,1\n7,1,1,1\n8,0,1,1\n"
    "11,1,0,0,3\n12,1,1,0\n13,2,1,0\n14,2,0,0\n15,1,0,1\n16,1,1,1\n17,2,1,1\n18,2,0,1\n"
    "*ELEMENT_SOLID\n1,1,1,2,3,4,5,6,7,8\n2,2,11,14,13,12,15,18,17,16\n";

TEST_F(DuplicateNodeMerge, PartOntoPartRemovesTheFirstPartsInterfaceNodes) {
  const struct {
    const char* entry;
    const char* why;
  } cases[] = {
      {"6,2,6,1,0.01\n", "part 2 onto part 1"},
      {"6,2,100,0,0.01\n", "part 2 onto all parts: the survivors are still part 1's nodes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    start_afresh();
    read_model(std::string(two_cubes) + "*MERGE_DUPLICATED_NODES\n" + c.entry);
    std::vector<int32_t> faces{11, 12, 16, 15, 13, 0, 0, 0};
    merge_duplicated_nodes(faces);
    EXPECT_EQ(n_nodes, 12);
    EXPECT_EQ(command_count[1], 12);
    const auto kept = nodes();
    for (int32_t gone : {11, 12, 15, 16}) EXPECT_EQ(kept.count(gone), 0u) << gone;
    EXPECT_EQ(kept.at(3), (std::vector<double>{1, 1, 0}));  // the survivor does not move
    EXPECT_EQ(element(3, 2, 8), (std::vector<int32_t>{2, 14, 13, 3, 6, 18, 17, 7}));
    EXPECT_EQ(element(3, 1, 8), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(faces, (std::vector<int32_t>{2, 3, 7, 6, 13, 0, 0, 0}));
    EXPECT_EQ(max_node_uid, 18);
  }
}

TEST_F(DuplicateNodeMerge, SelfMergeKeepsTheSmallerIdAndFollowsChains) {
  // One part merged onto itself, tolerance 0.5: 7 lies on 3, node 30 (the
  // largest ID) on 2, and 5, 9, 12 lie within 0.01 of each other; 20 and
  // 21 are exactly 0.5 apart. A quadratic prism names 30 among empty slots.
  read_model(
      "*NODE\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n7,0,1,0\n5,2,2,2\n9,2.001,2,2\n12,2,2.001,2\n"
      "20,3,0,0,1.5\n21,3.5,0,0,-2.5\n30,1,0,0\n"
      "*ELEMENT_LTET\n1,1,1,2,3,4\n2,1,7,2,4,1\n3,1,5,9,12,1\n4,1,20,21,4,30\n"
      "*ELEMENT_QPRISM\n5,1,30,0,0,0,0,7\n"
      "*MERGE_DUPLICATED_NODES\n6,1,6,1,0.5\n");
  std::vector<int32_t> faces{7, 12, 0, 21};
  merge_duplicated_nodes(faces);
  const auto kept = nodes();
  std::vector<int32_t> ids;
  for (const auto& [id, x] : kept) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5, 20, 21}));
  EXPECT_EQ(n_nodes, 7);
  EXPECT_EQ(max_node_uid, 21);  // 30 went
  EXPECT_EQ(element(2, 2, 4), (std::vector<int32_t>{3, 2, 4, 1}));
  EXPECT_EQ(element(2, 3, 4), (std::vector<int32_t>{5, 5, 5, 1}));
  EXPECT_EQ(element(2, 4, 4), (std::vector<int32_t>{20, 21, 4, 2}));
  // The quadratic prism is renumbered too; its empty slots stay 0.
  const std::vector<int32_t> prism = element(53, 1, 18);
  EXPECT_EQ(prism[0], 2);
  EXPECT_EQ(prism[1], 0);
  EXPECT_EQ(prism[5], 3);
  EXPECT_EQ(faces, (std::vector<int32_t>{3, 5, 0, 21}));
  // The kept entries' boundary code and transformation entry are rounded
  // (halves away from zero).
  for (int32_t e = 1; e <= command_count[1]; ++e) {
    const int32_t id = ia[ip_ikey[1] + e - 1];
    if (id == 20 || id == 21) {
      EXPECT_EQ(ra[ip_rkey[1] + 5 * (e - 1) + 3], id == 20 ? 2.0 : -3.0);
    }
  }
}

TEST_F(DuplicateNodeMerge, NodesNotDefinedAreSkippedAndEntriesRunInTurn) {
  // Element 2 names node 99 that no *NODE entry defines; the second entry
  // merges part 1 onto itself after the first merged part 2 onto part 1.
  read_model(std::string(two_cubes) +
             "*ELEMENT_LTET\n3,2,99,13,14,17\n"
             "*MERGE_DUPLICATED_NODES\n6,2,6,1,0.01\n6,1,6,1,0.01\n");
  std::vector<int32_t> faces;
  merge_duplicated_nodes(faces);
  EXPECT_EQ(n_nodes, 12);
  EXPECT_EQ(element(2, 1, 4), (std::vector<int32_t>{99, 13, 14, 17}));
}

TEST_F(DuplicateNodeMerge, Errors) {
  const struct {
    const char* mesh;
    const char* entry;
    const char* record;  // the end of the error record: field and message
  } cases[] = {
      {two_cubes, "6,2,6,1,0.6\n", ",5#Too large distance tolerance#"},
      {"*NODE\n1,1,1,1\n2,1,1,1\n*ELEMENT_LTET\n1,1,1,2,1,2\n", "6,1,6,1,1e-9\n",
       ",5#Too large distance tolerance#"},  // all nodes at one point
      {two_cubes, "6,2,6,1,0.0\n", ",5#Too small tolerance#"},
      {two_cubes, "6,2,6,1,-1.0\n", ",5#Too small tolerance#"},
      {two_cubes, "8,2,6,1,0.01\n", ",1#Invalid entity type#"},
      {two_cubes, "6,2,9,1,0.01\n", ",3#Invalid entity type#"},
      {two_cubes, "7,77,6,1,0.01\n", ",2#Invalid part set ID#"},
      {two_cubes, "6,2,7,77,0.01\n", ",4#Invalid part set ID#"},
      {two_cubes, "6,99,6,1,0.01\n", ",2#Invalid part ID#"},
      {two_cubes, "6,2,6,99,0.01\n", ",4#Invalid part ID#"},
      {two_cubes, "8,2,6,1,0.0\n", ",5#Too small tolerance#"},  // the tolerance comes first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    start_afresh();
    read_model(std::string(c.mesh) + "*MERGE_DUPLICATED_NODES\n" + c.entry);
    expect_error(
        [] {
          std::vector<int32_t> faces;
          merge_duplicated_nodes(faces);
        },
        "MERGE_DUPLICATED_NODES", c.record);
  }
}

}  // namespace duplicate_node_merge_test
