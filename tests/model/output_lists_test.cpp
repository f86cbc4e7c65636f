// Node and element output lists.
#include "model/sets/output_lists.h"

#include <gtest/gtest.h>

#include "model/model_fixture.h"

namespace {

class OutputLists : public ModelDeckTest {
 protected:
  // reset_counts() in the base fixture leaves these two counts alone, so they are zeroed here.
  void SetUp() override {
    ModelDeckTest::SetUp();
    output_node_count = output_element_count = 0;
  }
  // Elements 11 (tetl 1) and 512 (hexl 1).
  static void two_elements() {
    // The map holds three words per user ID, starting at 3 x (ID - 1): 30 for element 11 and 1533
    // for element 512.
    max_element_uid = 512;
    n_elements_total = 2;
    create("ip_element_u2i", 3 * 512, "i");
    ia[ip_element_u2i + 3 * 10] = 1;
    ia[ip_element_u2i + 3 * 10 + 2] = 1;
    ia[ip_element_u2i + 3 * 511] = 1;
    ia[ip_element_u2i + 3 * 511 + 2] = 2;
  }
  // Call 1 sets the count, which sizes the segment; call 2 fills it. The segment must therefore be
  // created between the two.
  static std::vector<int32_t> node_list() {
    build_output_node_list(1);
    create("ip_output_inode", output_node_count, "i");
    build_output_node_list(2);
    return segment_ints(ip_output_inode, output_node_count);
  }
  static std::vector<int32_t> element_list() {
    build_output_element_list(1);
    create("ip_output_element", 2 * static_cast<int64_t>(output_element_count), "i");
    build_output_element_list(2);
    return segment_ints(ip_output_element, 2 * static_cast<int64_t>(output_element_count));
  }
};

constexpr const char* nodes = "*NODE\n9\n4\n7\n*SET_NODE\n3\n7,9\n";

TEST_F(OutputLists, NodesOnceInInternalOrder) {
  // Nodes 7 and 9 are named five times, directly and through set 3, yet each is listed once.
  read(std::string(nodes) + "*OUTPUT_NODE\n0,7\n1,3\n0,9\n0,7\n");
  number_nodes();
  EXPECT_EQ(node_list(), (std::vector<int32_t>{1, 3})) << "internal nodes 1 (ID 9) and 3 (ID 7)";
}

TEST_F(OutputLists, ElementsInEntryOrderWithOffsets) {
  // Unlike nodes, a repeated element keeps both entries. Only the entry inside the *TRANSFORM
  // block gets the 500 offset.
  read("*OUTPUT_ELEMENT\n4,11\n4,11\n*TRANSFORM\n\n,,,0,500,0\n\n\n*OUTPUT_ELEMENT\n4,12\n"
       "*TRANSFORM_END\n1\n");
  two_elements();
  EXPECT_EQ(element_list(), (std::vector<int32_t>{1, 1, 1, 1, 1, 2}))
      << "11 twice, then 12 + 500 = 512";
}

TEST_F(OutputLists, Errors) {
  const struct {
    const char* deck;
    bool nodes;
    const char* record;
    const char* why;
  } cases[] = {
      {"*OUTPUT_ELEMENT\n1,3\n", false, "#E#OUTPUT_ELEMENT#deck.k#2,1#Invalid entity type#",
       "a node set is no element entity"},
      {"*OUTPUT_NODE\n4,11\n", true, "#E#OUTPUT_NODE#deck.k#9,1#Invalid entity type#",
       "an element is no node entity"},
      {"*OUTPUT_ELEMENT\n4,0\n", false, "#E#OUTPUT_ELEMENT#deck.k#2,1#Invalid element ID#",
       "ID 0 names no element"},
      {"*OUTPUT_ELEMENT\n5,6\n", false, "#E#OUTPUT_ELEMENT#deck.k#2,1#Invalid element set ID#",
       "unknown element set"},
      {"*OUTPUT_NODE\n0,5\n", true, "#E#OUTPUT_NODE#deck.k#9,2#Invalid node ID#", "unknown node"},
      {"*OUTPUT_NODE\n1,5\n", true, "#E#OUTPUT_NODE#deck.k#9,1#Invalid node set ID#",
       "unknown node set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case reads its own deck, so the fixture is restarted by hand to give it a fresh
    // database and fresh counts.
    TearDown();
    SetUp();
    read(c.nodes ? std::string(nodes) + c.deck : std::string(c.deck));
    number_nodes();
    two_elements();
    const bool on_nodes = c.nodes;
    // The counting call already checks the entries, so no list segment is needed. It runs in a
    // child process because it exits with code 1.
    const std::string errors = error_records_of([on_nodes] {
      on_nodes ? build_output_node_list(1) : build_output_element_list(1);
    });
    EXPECT_NE(errors.find(c.record), std::string::npos) << errors;
  }
}

TEST_F(OutputLists, AfterAnInputErrorTheCountsAreZero) {
  read(std::string(nodes) + "*OUTPUT_NODE\n0,7\n*OUTPUT_ELEMENT\n4,11\n");
  number_nodes();
  two_elements();
  build_output_node_list(1);
  build_output_element_list(1);
  EXPECT_EQ(output_node_count, 1);
  EXPECT_EQ(output_element_count, 1);
  // The counts are 1 but no list segment was created. With the error state set, call 2 must clear
  // them, or later readers would trust entries never written.
  input_error_state = 1;
  build_output_node_list(2);
  build_output_element_list(2);
  EXPECT_EQ(output_node_count, 0) << "no count over an unfilled list";
  EXPECT_EQ(output_element_count, 0);
}

}  // namespace
