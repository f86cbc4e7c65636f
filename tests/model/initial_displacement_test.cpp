// Initial displacement of the *NODE records, and the node flags of a part's
// element input records that it uses.
#include "model/parts/initial_displacement.h"

#include <gtest/gtest.h>

#include "model/model_fixture.h"
#include "model/parts/node_marking.h"

namespace {

class InitialDisplacement : public ModelDeckTest {
 protected:
  // x, y, z of the *NODE entry of the user ID.
  static std::vector<double> node(int32_t id) {
    for (int32_t e = 1; e <= command_count[1]; ++e) {
      if (ia[ip_ikey[1] + e - 1] != id) continue;
      const int64_t at = ip_rkey[1] + 5 * static_cast<int64_t>(e - 1);
      return {ra[at], ra[at + 1], ra[at + 2]};
    }
    return {};
  }
};

// Two tetrahedra of parts 1 and 2 share nodes 3 and 4; a quadratic prism of
// part 4 names node 1010 among zeros.
constexpr const char* mesh =
    "*NODE\n1\n2\n3\n4\n5\n6\n1010\n"
    "*ELEMENT_LTET\n1,1,1,2,3,4\n2,2,3,4,5,6\n"
    "*ELEMENT_QPRISM\n3,4,1010,0,0,0,0,0,0,0\n";

TEST_F(InitialDisplacement, Cases) {
  const struct {
    const char* entries;
    std::vector<std::pair<int32_t, std::vector<double>>> expected;
    const char* why;
  } cases[] = {
      {"0,5,1,0,0\n0,5,0,2,0\n", {{5, {1, 2, 0}}, {6, {0, 0, 0}}}, "two entries on node 5 add up"},
      {"6,1,1,0,0\n", {{3, {1, 0, 0}}, {4, {1, 0, 0}}, {5, {0, 0, 0}}},
       "a part's nodes move once, shared nodes too"},
      {"6,9,1,0,0\n", {{1, {0, 0, 0}}}, "a part no element names moves nothing"},
      {"6,4,0,0,3\n", {{1010, {0, 0, 3}}}, "a quadratic-prism part moves"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TearDown();
    SetUp();
    read(std::string(mesh) + "*INITIAL_DISPLACEMENT\n" + c.entries);
    apply_initial_displacement();
    EXPECT_EQ(max_node_uid, 1010);
    for (const auto& [id, xyz] : c.expected) EXPECT_EQ(node(id), xyz) << "node " << id;
  }
}

TEST_F(InitialDisplacement, TransformOffsetsTheNodeAndRotatesTheVector) {
  // Rotation by 90 degrees about z: x goes to y.
  read(std::string(mesh) +
       "*TRANSFORM\n\n,,,1000,0,0\n\n0,1,0,-1,0,0\n*INITIAL_DISPLACEMENT\n0,10,1,0,0\n"
       "*TRANSFORM_END\n1\n");
  apply_initial_displacement();
  const std::vector<double> moved = node(1010);
  EXPECT_NEAR(moved[0], 0.0, 1e-12);
  EXPECT_NEAR(moved[1], 1.0, 1e-12);
}

TEST_F(InitialDisplacement, Errors) {
  const struct {
    const char* entry;
    const char* record;
  } cases[] = {
      {"0,8,1,0,0\n", "#E#INITIAL_DISPLACEMENT#deck.k#15,2#Invalid node ID#"},
      {"7,1,1,0,0\n", "#E#INITIAL_DISPLACEMENT#deck.k#15,1#Invalid entity type#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    TearDown();
    SetUp();
    read(std::string(mesh) + "*INITIAL_DISPLACEMENT\n" + c.entry);
    const std::string errors = error_records_of([] { apply_initial_displacement(); });
    EXPECT_NE(errors.find(c.record), std::string::npos) << errors;
  }
}

TEST_F(InitialDisplacement, InputNodeIdsSkipZerosAndComeOnceInOrder) {
  read(std::string(mesh) + "*ELEMENT_LTET\n4,2,6,5,5,3\n");
  EXPECT_EQ(part_input_node_ids(4), (std::vector<int32_t>{1010})) << "the prism's zeros are skipped";
  EXPECT_EQ(part_input_node_ids(2), (std::vector<int32_t>{3, 4, 5, 6})) << "shared and repeated nodes once";
  EXPECT_TRUE(part_input_node_ids(9).empty()) << "a part no element names";
}

// A node ID at the type's limit: the entries are found without a table
// over the ID range.
TEST_F(InitialDisplacement, NodeIdAtTheTypesLimit) {
  read("*NODE\n1\n2147483647,0,0,0\n*ELEMENT_LTET\n1,1,1,2147483647,1,1\n"
       "*INITIAL_DISPLACEMENT\n0,2147483647,1,0,0\n6,1,0,2,0\n");
  apply_initial_displacement();
  EXPECT_EQ(max_node_uid, 2147483647);
  EXPECT_EQ(node(2147483647), (std::vector<double>{1, 2, 0}));
  EXPECT_EQ(node(1), (std::vector<double>{0, 2, 0}));
}

}  // namespace
