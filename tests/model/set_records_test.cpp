// Set records: the look-up rule, expansion into flags and pairs, member
// checks and duplicated set IDs.
#include "model/sets/set_records.h"

#include <gtest/gtest.h>

#include "model/model_fixture.h"

namespace set_records_test {

// Sets are looked up in the integer words of their command, where each set is an ID, its member
// words and a closing marker. The tests cover finding a set, locating its member range, turning
// its members into one flag per node, and the errors on the way. Flags are indexed by node number
// rather than ID, so number_nodes has to run after the deck is read and before node_set_nodes.
class SetRecords : public ModelDeckTest {};

constexpr const char* nodes = "*NODE\n1\n2\n3\n5\n7\n";

TEST_F(SetRecords, AMemberEqualToTheSoughtIdIsNoSetStart) {
  // Set 5 holds node 7; set 7 comes second and holds node 1.
  read(std::string(nodes) + "*SET_NODE\n5\n7,3\n*SET_NODE\n7\n1\n*SET_NODE\n7\n2\n");
  number_nodes();
  SetRecord record;
  ASSERT_TRUE(find_set(command_set_node, 7, record));
  EXPECT_EQ(record.ordinal, 2) << "the first set with ID 7, not the member 7 of set 5";
  std::vector<int32_t> flags(static_cast<size_t>(n_nodes), 0);
  int32_t id = 7;
  node_set_nodes(id, command_set_node, flags, 0);
  EXPECT_EQ(flags, (std::vector<int32_t>{1, 0, 0, 0, 0}));
  EXPECT_FALSE(find_set(command_set_node, 0, record)) << "ID 0 is never found";
  // The ID is passed as a variable because a failed look-up sets it to -1.
  id = 9;
  node_set_nodes(id, command_set_node, flags, 0);
  EXPECT_EQ(id, -1);
}

TEST_F(SetRecords, EntryRangeAndBlockNumber) {
  read(std::string(nodes) + "*SET_NODE\n5\n7,3\n*SET_NODE\n8\n1,2\n");
  number_nodes();
  int32_t id = 8;
  int64_t first = 0, last = 0, block = 0;
  int32_t status = 5;
  set_entry_range(id, command_set_node, first, last, block, status, 0);
  // Set 5 fills words 1..10 (ID, eight members, marker).
  EXPECT_EQ(first, 12);
  // Set 8 has its ID in word 11 and its members in words 12 to 19. A member line takes eight words
  // even though two are given here.
  EXPECT_EQ(last, 19);
  EXPECT_EQ(block, 8);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count_set_markers(command_set_node, 1, command_int_words(command_set_node)), 2);
}

TEST_F(SetRecords, AllZeroNodeSetIsNotEmpty) {
  // The line of zeros still supplies member words, so the set counts as defined and sets no flags.
  // A set with no member line at all is an error, as the next test shows.
  read(std::string(nodes) + "*SET_NODE\n5\n0,0\n");
  number_nodes();
  std::vector<int32_t> flags(static_cast<size_t>(n_nodes), 0);
  int32_t id = 5;
  node_set_nodes(id, command_set_node, flags, 0);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(flags, (std::vector<int32_t>(5, 0)));
}

TEST_F(SetRecords, NodeSetErrors) {
  // Both records point to the line with the set's ID. The unknown node 4 stands one line further
  // down, which is why the message carries its ID.
  const struct {
    const char* deck;
    const char* record;
    const char* why;
  } cases[] = {
      {"*SET_NODE\n5\n", "#E#SET_NODE#deck.k#8,1#Empty set#", "a set without member words"},
      {"*SET_NODE\n5\n1,4\n", "#E#SET_NODE#deck.k#8,1#Invalid node ID (4)#",
       "an unknown member, with its ID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TearDown();
    SetUp();
    read(std::string(nodes) + c.deck);
    number_nodes();
    const std::string errors = error_records_of([] {
      std::vector<int32_t> flags(static_cast<size_t>(n_nodes), 0);
      int32_t id = 5;
      node_set_nodes(id, command_set_node, flags, 0);
    });
    EXPECT_NE(errors.find(c.record), std::string::npos) << errors;
  }
}

TEST_F(SetRecords, DuplicatedNodeSetStopsAtTheThirdEntry) {
  read(std::string(nodes) + "*SET_NODE\n3\n1\n*SET_NODE\n8\n2\n*SET_NODE\n3\n5\n");
  const std::string errors = error_records_of([] {
    // Room for one ID per set. Nodes need no numbering here, since set IDs are compared and not
    // members.
    std::vector<int32_t> ids(3, 0);
    check_duplicate_set_ids(command_set_node, ids);
  });
  EXPECT_NE(errors.find("#E#SET_NODE#deck.k#14,1#Set defined more then once#"),
            std::string::npos)
      << errors;
}

}  // namespace set_records_test
