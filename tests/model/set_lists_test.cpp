// Part-set and element-set lists.
#include "model/sets/set_lists.h"

#include <gtest/gtest.h>

#include "model/model_fixture.h"
#include "model/sets/set_records.h"

namespace {

// Set lists are built in two passes: the first returns the length needed, the caller creates the
// list, and the second fills it. The helper part_set runs this sequence for part sets and reads
// one set back through part_set_parts, and the element-set test does the same steps by hand.
// Member IDs are matched with parts that exist, so build_part_tables has to run before the
// part-set passes. Sets defined by a geometry also depend on two global callbacks and on a flag
// that says their lists are ready.
class SetLists : public ModelDeckTest {
 protected:
  void TearDown() override {
    // The callbacks are global and one test replaces them, so they are put back to their defaults
    // before the next test.
    part_set_geometry = PartSetGeometry{};
    ModelDeckTest::TearDown();
  }
  // Both passes, as set-up runs them; the parts of set set_id.
  static std::vector<int32_t> part_set(int32_t set_id, int32_t geometry = 0) {
    n_part_sets = command_count[command_set_part];
    create("ip_part_set_title", 80 * static_cast<int64_t>(n_part_sets), "c");
    create("ip_part_set_id", n_part_sets, "i");
    // One entry more than there are sets, so that the end of the last set can be read like the
    // others, from the start that follows it.
    create("ip_part_set_ptr", n_part_sets + 1, "i");
    int32_t length = 0;
    build_part_set_lists(length, 1, geometry);
    create("ip_part_set_list", length, "i");
    build_part_set_lists(length, 2, geometry);
    // Set after the second pass, since the look-up refuses a set defined by a geometry until such
    // sets have been built.
    geometry_part_sets_built = geometry;
    // A set can hold up to n_parts parts, so the list has that room and is cut to the count
    // afterwards. The minimum of 1 keeps it from being empty when there are no parts.
    std::vector<int32_t> list(static_cast<size_t>(std::max(n_parts, 1)), 0);
    int32_t count = 0;
    part_set_parts(list, count, set_id, 0);
    list.resize(static_cast<size_t>(std::max(count, 0)));
    return list;
  }
};

// The IDs have gaps, and 1005 is there for the transform case: member 5 plus the offset 1000 names
// an existing part. The range 5..7 gives just 5 and 7, because there is no part 6.
constexpr const char* parts = "*MAT_ELASTIC\n1,7800,2e11,0.3\n*PART\n3 5 7 1005,1\n";

TEST_F(SetLists, MemberLines) {
  const struct {
    const char* set;
    std::vector<int32_t> expected;
    const char* why;
  } cases[] = {
      {"*SET_PART\n1\n3\n3\n-3\n5\n", {5}, "a removal wins over both inclusions"},
      {"*SET_PART\n1\n-3\n3\n", {}, "a removal wins also when it comes first"},
      {"*SET_PART\n1\n7,5\n9\n2000\n", {5, 7}, "ascending IDs; unknown and too large IDs dropped"},
      {"*TRANSFORM\n\n,,,0,0,1000\n\n\n*SET_PART\n1\n5\n*TRANSFORM_END\n1\n", {1005},
       "the transform's part offset"},
      {"*SET_PART\n\"title\"\n1\n5..7\n", {5, 7}, "a titled set, a range of IDs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TearDown();
    SetUp();
    read(std::string(parts) + c.set);
    build_part_tables();
    EXPECT_EQ(part_set(1), c.expected);
  }
}

TEST_F(SetLists, EmptyAndUnknownSets) {
  read(std::string(parts) + "*SET_PART\n4\n*SET_PART\n1\n5\n");
  build_part_tables();
  EXPECT_EQ(part_set(4), (std::vector<int32_t>{}));
  std::vector<int32_t> list(4, 0);
  // Starts at a wrong value to show that the look-up of an unknown set resets it to 0. The ID is a
  // variable because the look-up overwrites it with -1.
  int32_t count = 9;
  int32_t id = 8;
  part_set_parts(list, count, id, 0);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(count, 0);
  // This ID asks for all parts rather than a set, so the list needs room for all four.
  id = -100;
  part_set_parts(list, count, id, 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(list, (std::vector<int32_t>{3, 5, 7, 1005}));
}

TEST_F(SetLists, DuplicatePartSetId) {
  read(std::string(parts) + "*SET_PART\n4\n3\n*SET_PART\n4\n5\n");
  build_part_tables();
  const std::string errors = error_records_of([] { part_set(4); });
  EXPECT_NE(errors.find("#E#SET_PART#deck.k#9,1#Multiply defined part set ID#"),
            std::string::npos)
      << errors;
}

TEST_F(SetLists, GeometrySetHoldsAShellOnlyPart) {
  // Part 3 has one shell left of x = 0.5; part 5 one shell right of it.
  read(std::string(parts) + "*SET_PART\n2,9\n*NODE\n1,0,0,0\n2,0.2,0,0\n3,0.2,0.2,0\n4,1,0,0\n"
                            "5,2,0,0\n6,2,1,0\n");
  build_part_tables();
  number_nodes();
  n_shells = 2;
  create("ip_shell_pid", 2, "i");
  create("ip_shell_node", 8, "i");
  // Each row gives the part number and four nodes, with 0 as the fourth node of a triangle. Part
  // numbers 1 and 2 are the positions of part IDs 3 and 5.
  const int32_t shells[2][5] = {{1, 1, 2, 3, 0}, {2, 4, 5, 6, 0}};
  for (int s = 0; s < 2; ++s) {
    ia[ip_shell_pid + s] = shells[s][0];
    for (int k = 0; k < 4; ++k) ia[ip_shell_node + 4 * s + k] = shells[s][k + 1];
  }
  // The callback turns the user's geometry ID 9 into number 1 and gives 0 for an unknown ID.
  part_set_geometry.find = [](int32_t id) { return id == 9 ? 1 : 0; };
  part_set_geometry.inside = [](int32_t, const double p[3]) { return p[0] < 0.5; };
  n_part_sets = 1;
  create("ip_part_set_title", 80, "c");
  create("ip_part_set_id", 1, "i");
  create("ip_part_set_ptr", 2, "i");
  int32_t length = 0;
  build_part_set_lists(length, 1, 0);
  EXPECT_EQ(length, 0) << "filled only after the geometry set-up";
  // The helper runs both passes again, now with the geometry switch on. Shell 1 reaches x = 0.2 at
  // most and shell 2 starts at x = 1, so only part 3 qualifies.
  EXPECT_EQ(part_set(2, 1), (std::vector<int32_t>{3}));
}

TEST_F(SetLists, GeometrySetNamedBeforeTheGeometriesStops) {
  read(std::string(parts) + "*SET_PART\n2,9\n");
  build_part_tables();
  n_part_sets = 1;
  create("ip_part_set_title", 80, "c");
  create("ip_part_set_id", 1, "i");
  create("ip_part_set_ptr", 2, "i");
  int32_t length = 0;
  build_part_set_lists(length, 1, 0);
  build_part_set_lists(length, 2, 0);
  // The look-up ends the process, so it runs in a child of the test. The message it leaves in the
  // run report is read afterwards by the parent.
  EXPECT_EXIT(
      {
        std::vector<int32_t> list(4, 0);
        int32_t count = 0;
        int32_t id = 2;
        part_set_parts(list, count, id, 0);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_NE(run_report().find("Error: part set 2 is defined by a geometry"), std::string::npos);
}

TEST_F(SetLists, ElementSetPairsInMemberOrder) {
  read("*SET_ELEMENT\n4\n12,11,12,0\n");
  max_element_uid = 12;
  // Three words for each user ID up to 12, starting at 3 * (ID - 1), so those of element 11 begin
  // at offset 30.
  create("ip_element_u2i", 36, "i");
  ia[ip_element_u2i + 3 * 10] = 1;  // element 11: tetl 1
  ia[ip_element_u2i + 3 * 10 + 2] = 1;
  ia[ip_element_u2i + 3 * 11] = 2;  // element 12: hexl 2
  ia[ip_element_u2i + 3 * 11 + 2] = 2;
  n_element_sets = 1;
  create("ip_element_set_id", 1, "i");
  create("ip_element_set_ptr", 2, "i");
  int32_t pairs = 0;
  build_element_set_lists(pairs, 1);
  // The closing 0 is no member and is not counted.
  EXPECT_EQ(pairs, 3);
  create("ip_element_set_list", 2 * pairs, "i");
  build_element_set_lists(pairs, 2);
  // Unlike part sets, element sets are neither sorted nor freed of duplicates.
  EXPECT_EQ(segment_ints(ip_element_set_list, 6), (std::vector<int32_t>{2, 2, 1, 1, 2, 2}))
      << "(index, family); element 12 twice";
  // Starts count pairs from 1, not words: three pairs fill positions 1 to 3, and 4 marks the end.
  EXPECT_EQ(segment_ints(ip_element_set_ptr, 2), (std::vector<int32_t>{1, 4}));
}

}  // namespace
