// Set summaries and the part data report over a small hand-built mesh.
#include "model/sets/set_summaries.h"

#include <gtest/gtest.h>

#include "database/element_families.h"
#include "model/model_fixture.h"
#include "model/parts/part_report.h"
#include "numerics/curves/surface_builtins.h"

namespace {

// Part 1: one hexahedron (element 1, mass 2) on nodes 1..8 centred at
// (100, 0.005, 20); part 2: one shell (element 2, mass 1) on nodes 1..4,
// the hexahedron's face at z = 19.
class SetSummaries : public ModelDeckTest {
 protected:
  void mesh(const std::string& sets) {
    read("*MAT_ELASTIC\n1,7800,2e11,0.3\n*PART\n1 2,1\n"
         "*NODE\n1,99,-0.995,19\n2,101,-0.995,19\n3,101,1.005,19\n4,99,1.005,19\n"
         "5,99,-0.995,21\n6,101,-0.995,21\n7,101,1.005,21\n8,99,1.005,21\n" +
         sets);
    build_part_tables();
    number_nodes();
    element_count[family_hexl] = 1;
    n_shells = 1;
    create("ip_hexl_pid", 1, "i");
    create("ip_hexl_node", 8, "i");
    create("ip_hexl_fail", 1, "i");
    create("ip_hexl_mass", 1, "r");
    create("ip_shell_pid", 1, "i");
    create("ip_shell_node", 4, "i");
    create("ip_shell_mass", 1, "r");
    ia[ip_hexl_pid] = 1;
    for (int k = 0; k < 8; ++k) ia[ip_hexl_node + k] = k + 1;
    ra[ip_hexl_mass] = 2.0;
    ia[ip_shell_pid] = 2;
    for (int k = 0; k < 4; ++k) ia[ip_shell_node + k] = k + 1;
    ra[ip_shell_mass] = 1.0;
    max_element_uid = 2;
    create("ip_element_u2i", 6, "i");
    // Three integers belong to each user element ID. Element 1 gets 1 and 2 in its first and
    // third, element 2 gets 1 and family_shell; both start with 1 because each is the first
    // element of its own family.
    ia[ip_element_u2i] = 1;
    ia[ip_element_u2i + 2] = 2;
    ia[ip_element_u2i + 3] = 1;
    ia[ip_element_u2i + 5] = family_shell;
  }
};

// The corners' y values -0.995 and 1.005 average to 0.005, which is under 1e-4 * 100 = 0.01 and so
// prints as 0.0. The z values 19 and 21 average to 20.
TEST_F(SetSummaries, PartDataSumsMassCentreAndElements) {
  mesh("");
  part_data_echo();
  const std::string report = run_report();
  EXPECT_NE(report.find("  Mass                        2.0\n"
                        "  x-center of gravity         100.0\n"
                        "  y-center of gravity         0.0\n"
                        "  z-center of gravity         20.0\n"
                        "  Number of elements          1\n"),
            std::string::npos)
      << "y = 0.005 lies below 1e-4 of x = 100 and prints as 0\n" << report;
  // The table holds 100 reals per part with the mass at offset 9, so part 2's mass is at 100 + 9.
  EXPECT_EQ(ra[ip_part_rdata + 9], 2.0);
  EXPECT_EQ(ra[ip_part_rdata + 100 + 9], 1.0);
}

// The set names part 1 alone, yet the expected mass is 2 + 1 = 3: the shell belongs to part 2, but
// its nodes 1..4 are all nodes of the hexahedron.
TEST_F(SetSummaries, PartSetCountsAShellOnTheSolidPartsNodes) {
  mesh("*SET_PART\n4\n1\n");
  n_part_sets = 1;
  create("ip_part_set_title", 80, "c");
  create("ip_part_set_id", 1, "i");
  create("ip_part_set_ptr", 2, "i");
  create("ip_part_set_list", 1, "i");
  ia[ip_part_set_id] = 4;
  // Pointers are one-based and one more than the sets: set 1 owns list entries 1 to 2 - 1 = 1.
  ia[ip_part_set_ptr] = 1;
  ia[ip_part_set_ptr + 1] = 2;
  ia[ip_part_set_list] = 1;
  print_part_sets();
  const std::string report = run_report();
  EXPECT_NE(report.find("  Mass                        3.0\n"), std::string::npos)
      << "hexahedron and the shell on its nodes\n" << report;
  const auto records = binary_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].key, 2004);
  EXPECT_EQ(records[0].id, 4);
  // Part 2 does not join the record, although its shell was counted in the mass.
  EXPECT_EQ(records[0].values, (std::vector<int32_t>{1}));
}

// Of the card 8,2,0 the zero is no member, and 8 and 2 come out in node order. The second set
// repeats ID 3, so its node 5 appears in neither record.
TEST_F(SetSummaries, NodeSetRecordHoldsUserIdsInInternalOrder) {
  mesh("*SET_NODE\n3\n8,2,0\n*SET_NODE\n3\n5\n");
  init_node_sets();
  const auto records = binary_records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].key, 2001);
  EXPECT_EQ(records[0].values, (std::vector<int32_t>{2, 8}));
  EXPECT_EQ(records[1].values, (std::vector<int32_t>{2, 8}))
      << "two sets with one ID both report the first";
  EXPECT_NE(run_report().find("  Number of nodes             2\n"), std::string::npos);
}

// Unlike a node set, an element set keeps the card's order and its repeats: 2,1,0,2 gives 2,1,2,
// with just the zero dropped.
TEST_F(SetSummaries, ElementSetRecordAndMemberPositions) {
  mesh("*SET_ELEMENT\n6\n2,1,0,2\n");
  init_element_sets();
  const auto records = binary_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].key, 2003);
  EXPECT_EQ(records[0].values, (std::vector<int32_t>{2, 1, 2}));

  const struct {
    const char* set;
    const char* record;
    const char* why;
  } cases[] = {
      {"*SET_ELEMENT\n6\n1,1,1,1,1,1,1,9\n", "#E#SET_ELEMENT#deck.k#16,8#Invalid element ID#",
       "the eighth member: first member card, field 8"},
      {"*SET_ELEMENT\n6\n1,1,1,1,1,1,1,1\n9\n", "#E#SET_ELEMENT#deck.k#17,1#Invalid element ID#",
       "the ninth: second member card, field 1"},
      {"*SET_ELEMENT\n\"titled\"\n6\n1,1,1,1,1,1,1,1\n9\n",
       "#E#SET_ELEMENT#deck.k#18,1#Invalid element ID#", "a title moves the cards by one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case needs a fresh model, so the fixture is closed and reopened by hand; the
    // framework's own TearDown() then closes the last case.
    TearDown();
    SetUp();
    mesh(c.set);
    const std::string errors = error_records_of([] { init_element_sets(); });
    EXPECT_NE(errors.find(c.record), std::string::npos) << errors;
  }
}

}  // namespace

namespace {

// Geometry objects 10 and 11 (ten integers each, the first the ID).
class GeometrySets : public ModelDeckTest {
 protected:
  void SetUp() override {
    ModelDeckTest::SetUp();
    geometry_count = 2;
    create("ip_geo_idata", 20, "i");
    ia[ip_geo_idata] = 10;
    ia[ip_geo_idata + 10] = 11;
  }
  // The count is a global that would outlive the test, so it is cleared here along with the model.
  void TearDown() override {
    geometry_count = 0;
    ModelDeckTest::TearDown();
  }
};

// The first set's members are 11, -10, 10, -11; the last positive one is 10, so the trailing -11
// is left out while the -10 before it stays.
TEST_F(GeometrySets, MembersListedUpToTheLastPositive) {
  // The second integer of the first card (11) is a member too.
  read("*SET_GEOMETRY\n1,11\n-10,10,-11\n*SET_GEOMETRY\n2\n-10\n");
  print_geometry_sets();
  const std::string report = run_report();
  EXPECT_NE(report.find("  Geometries in set:          \n"
                        "        11       -10        10\n\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("  SET ID                      2\n"
                        "  TITLE                       -no title-\n\n"
                        "  Geometries in set:          \n\n"),
            std::string::npos)
      << "only negative members: nothing listed\n" << report;
}

TEST_F(GeometrySets, Errors) {
  const struct {
    const char* deck;
    const char* record;
    const char* why;
  } cases[] = {
      {"*SET_GEOMETRY\n1,12\n10\n", "#E#SET_GEOMETRY#deck.k#2,2#Invalid geometry ID#",
       "the second integer of the first card"},
      {"*SET_GEOMETRY\n1\n10,10,10,10,10,10,10,10\n-12\n",
       "#E#SET_GEOMETRY#deck.k#4,1#Invalid geometry ID#", "the ninth member"},
      {"*SET_GEOMETRY\n1\n10\n*SET_GEOMETRY\n\"again\"\n1\n11\n",
       "#E#SET_GEOMETRY#deck.k#6,1#Duplicated geometry set ID#", "the later entry's ID line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TearDown();
    SetUp();
    read(c.deck);
    const std::string errors = error_records_of([] { print_geometry_sets(); });
    EXPECT_NE(errors.find(c.record), std::string::npos) << errors;
  }
}

}  // namespace
