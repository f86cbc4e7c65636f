// The sections of the state deck and its side decks, written from fixture
// records: elements of every solid family, ties, refinement faces, bolt and
// rebar decks, joints and sensors.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/model_fixture.h"
#include "state/split_counts.h"
#include "model/run_controls.h"
#include "state/physics_counts.h"
#include "state/connector_counts.h"
#include "state/nodal_state.h"
#include "output/output_sensors.h"
#include "restart/state_deck.h"
#include "restart/state_deck_sections.h"
#include "restart/state_deck_text.h"

namespace {

// Fills the model tables with a few hand-made records, runs one section writer into a temporary
// deck file and compares the lines read back with the expected text. Tests reach the writers
// through shared state: global counts say how many records exist, and the named database arrays
// hold them, so both must be set before the writer runs. The lists of ones and zeros passed to
// many writers are marks, one per part or per node. Counts that a test raises must be zeroed
// again, or the next test would start with them. A derived fixture adds two faces and a table of
// tied nodes for the tie tests.
class StateDeckSections : public ModelTest {
 protected:
  // These counts are globals that individual tests raise. TearDown also runs after a failed
  // ASSERT, so zeroing them here keeps a broken test from leaking split groups, bolts or rebars
  // into the next one.
  void TearDown() override {
    n_split_groups = 0;
    prestressed_bolt_pair_count = 0;
    rebar_node_count = rebar_truss_count = 0;
    ModelTest::TearDown();
  }
  // n nodes with user ID = index, at x = index mm.
  void nodes(int32_t n) {
    n_nodes = n;
    std::vector<int32_t> ids;
    std::vector<double> x;
    for (int32_t k = 1; k <= n; ++k) {
      ids.push_back(k);
      // Coordinates are stored in metres, so node 3 gets x = 0.003. The constant negative z puts a
      // signed value into each node line.
      x.insert(x.end(), {1e-3 * k, 0.0, -2.5e-3});
    }
    put_i("ip_node_i2u", ids);
    put_r("ip_node_coord", x);
  }
  // Runs the writer on a fresh file and returns its lines.
  template <class Writer>
  std::vector<std::string> lines_of(Writer&& writer) {
    const std::string path = file("deck.k").string();
    {
      // The inner block ends the life of the DeckFile before the file is opened for reading, so
      // the lines are not read while the writer still holds them.
      DeckFile deck;
      deck.open(path, 11);
      writer(deck);
    }
    std::vector<std::string> lines;
    std::ifstream in(path);
    // An empty file gives an empty vector, which is how the tests recognise that a writer left out
    // its keyword line as well.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(StateDeckSections, OneElementOfEachSolidFamily) {
  // The largest family here, hexc, uses 64 nodes per element; the other lists fit inside that
  // range.
  nodes(64);
  n_parts = 1;
  put_i("ip_part_i2u", {7});
  // Families are numbered from one, so entry 0 is only a placeholder and the loop below starts at
  // 1.
  const char* names[10] = {"", "tetl", "hexl", "tetq", "hexq", "tetc", "hexc", "pril", "priq", "pric"};
  const int32_t first_node[10] = {0, 11, 1, 1, 1, 1, 1, 1, 1, 1};
  for (int32_t f = 1; f <= 9; ++f) {
    element_count[f] = 2;
    std::vector<int32_t> list;
    // Both elements of a family get the same nodes. They differ in user ID (100 + f and 200 + f)
    // and in the failure flag, so a failed element that slipped through would show up as an ID
    // from 201 to 209.
    for (int32_t e = 0; e < 2; ++e)
      for (int32_t k = 0; k < nodes_per_element[f]; ++k) list.push_back(first_node[f] + k);
    const std::string family = names[f];
    put_i("ip_" + family + "_node", list);
    put_i("ip_" + family + "_i2u", {100 + f, 200 + f});
    put_i("ip_" + family + "_pid", {1, 1});
    put_i("ip_" + family + "_fail", {0, 1});  // the second element has failed
  }
  const auto lines = lines_of([](DeckFile& d) { write_element_sections(d, {1}); });
  // Builds one line of consecutive node numbers. A last line with fewer than ten nodes ends in a
  // comma: 27 nodes give lines of 10, 10 and 7, and only the third has it, while 20 nodes fill two
  // lines and need none.
  auto ids = [](int32_t from, int32_t count, bool open_end) {
    std::string line;
    for (int32_t k = 0; k < count; ++k) line += (k > 0 ? "," : "") + int_field(from + k, 10);
    return open_end ? line + "," : line;
  };
  auto row = [](std::vector<int32_t> v) {
    std::string line;
    for (size_t k = 0; k < v.size(); ++k) line += (k > 0 ? "," : "") + int_field(v[k], 10);
    return line;
  };
  // The linear families share one keyword and are padded to eight nodes by repetition: the
  // tetrahedron repeats its fourth node, the prism writes its fifth and sixth twice. The higher
  // families get a keyword each, with ID and part on a line of their own that loses its leading
  // blanks.
  std::vector<std::string> expected = {
      "*ELEMENT_SOLID",
      row({101, 7, 11, 12, 13, 14, 14, 14, 14, 14}),
      row({102, 7, 1, 2, 3, 4, 5, 6, 7, 8}),
      row({107, 7, 1, 2, 3, 4, 5, 5, 6, 6}),
      "*ELEMENT_QTET",
      "103,         7",
      ids(1, 10, false),
      "*ELEMENT_QHEX",
      "104,         7",
      ids(1, 10, false),
      ids(11, 10, false),
      ids(21, 7, true),
      "*ELEMENT_CTET",
      "105,         7",
      ids(1, 10, false),
      ids(11, 10, false),
      "*ELEMENT_CHEX",
      "106,         7",
  };
  // Six full lines reach node 60, and the remaining 61 to 64 form the short line with the open
  // end.
  for (int32_t k = 0; k < 6; ++k) expected.push_back(ids(1 + 10 * k, 10, false));
  expected.push_back(ids(61, 4, true));
  // Unlike the other higher families, this prism carries its first eight nodes on the line with ID
  // and part; nodes 9 to 18 follow on the next.
  expected.insert(expected.end(), {"*ELEMENT_QPRISM", row({108, 7, 1, 2, 3, 4, 5, 6, 7, 8}), ids(9, 10, false),
                                   "*ELEMENT_CPRISM", "109,         7"});
  for (int32_t k = 0; k < 4; ++k) expected.push_back(ids(1 + 10 * k, 10, false));
  EXPECT_EQ(lines, expected);
  // Written as a literal because the expected rows above are built with int_field and would follow
  // a change in its padding.
  EXPECT_EQ(lines[6], "         1,         2,         3,         4,         5,         6,         7,"
                       "         8,         9,        10")
      << "long lines keep their leading blanks";

  // A part that is not in the list writes no section at all.
  EXPECT_TRUE(lines_of([](DeckFile& d) { write_element_sections(d, {0}); }).empty());
}

// Part 1: hexahedron 1 (nodes 1-8); part 2: hexahedron 2 (nodes 9-16),
// failed. A node-defined rigid body of nodes 8, 17, 18 and one of 19, 20;
// node 3 split from node 2.
TEST_F(StateDeckSections, NodesOfTheListedParts) {
  nodes(20);
  n_parts = 2;
  put_i("ip_part_i2u", {5, 6});
  element_count[family_hexl] = 2;
  put_i("ip_hexl_node", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  put_i("ip_hexl_pid", {1, 2});
  // Both elements start intact; the failure flag of the second is set further down.
  put_i("ip_hexl_fail", {0, 0});
  n_rigid_bodies = 3;
  put_i("ip_rigid_pid", {0, 0, 2});
  // Pointers count from one, and body b owns the entries from its own pointer up to the one before
  // the next. Body 1 has entries 1 to 3 (nodes 8, 17, 18), body 2 has entries 4 and 5 (19, 20),
  // and body 3 is empty because its two pointers are equal.
  put_i("ip_rigid_nptr", {1, 4, 6, 6});
  put_i("ip_rigid_node", {8, 17, 18, 19, 20});
  std::vector<int32_t> expected(20, 0);
  // Nodes 17 and 18 belong to no element but share a rigid body with node 8 of the listed part, so
  // they are marked too. The body of 19 and 20 touches no marked node and stays out.
  for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 17, 18}) expected[static_cast<size_t>(k - 1)] = 1;
  EXPECT_EQ(state_node_marks({1, 0}), expected);

  n_split_groups = 1;
  std::vector<int32_t> split(20, 0);
  // Entries hold the representative's node number, and zero means not split. Nodes 2 and 3 both
  // point to 2, so node 3 loses its mark below.
  split[1] = split[2] = 2;
  put_i("ip_split_n2m", split);
  expected[2] = 0;
  EXPECT_EQ(state_node_marks({1, 0}), expected) << "only the representative of a split node";
  n_split_groups = 0;

  // The database index is the zero-based position of the first entry, so + 1 addresses the second
  // element.
  ia[ip_hexl_fail + 1] = 1;
  EXPECT_EQ(state_node_marks({0, 1}), std::vector<int32_t>(20, 0)) << "part 2's only element has failed";
  n_rigid_bodies = 0;
}

TEST_F(StateDeckSections, FormingThicknessOfMarkedNodes) {
  nodes(4);
  std::vector<float> thick(12, 0.0f);
  // The array holds three blocks of one value per node, and the written thickness comes from the
  // second: with four nodes, node k sits at index 3 + k.
  thick[4] = 1.25e-3f;  // node 1
  thick[5] = 2.0e-3f;   // node 2, not marked
  thick[7] = std::nanf("");
  put_s("ip_forming_thick", thick);
  forming_active = 1;
  const auto lines = lines_of([](DeckFile& d) { write_thickness_section(d, {1, 0, 1, 1}); });
  forming_active = 0;
  // Node 3 is marked but has zero thickness and gets no line. The NaN of node 4 is not taken for
  // zero and is written out.
  EXPECT_EQ(lines, (std::vector<std::string>{"*INITIAL_THICKNESS", "1, 0.125E-02", "4,       NaN"}));
}

TEST_F(StateDeckSections, NodesOfTheMarkedNodes) {
  nodes(3);
  const auto lines = lines_of([](DeckFile& d) { write_node_section(d, {1, 0, 1}); });
  // Each coordinate fills 16 characters, so a minus sign takes the column that is blank for a
  // positive value and follows the comma directly.
  EXPECT_EQ(lines, (std::vector<std::string>{"*NODE", "         1, 0.100000000E-02, 0.000000000E+00,-0.250000000E-02",
                                             "         3, 0.300000000E-02, 0.000000000E+00,-0.250000000E-02"}));
  EXPECT_TRUE(lines_of([](DeckFile& d) { write_node_section(d, {0, 0, 0}); }).empty());
}

// Faces 1 (5 6 7 8) and 2 (5 6 7, a triangle); node k tied as the table
// says.
class TieSections : public StateDeckSections {
 protected:
  void SetUp() override {
    StateDeckSections::SetUp();
    nodes(9);
    n_faces = 2;
    // Each face takes six entries, the first four being its nodes; a zero in the fourth makes it a
    // triangle.
    put_i("ip_face_1", {5, 6, 7, 8, 0, 0, 5, 6, 7, 0, 0, 0});
    //                    node: 1  2  3   4  5  6  7  8  9
    put_i("ip_node_merge_face", {1, 2, 1, 1, 0, 0, 0, 0, 1});
    // The -1 releases the tie of node 3 although its face number is still in the table above.
    put_i("ip_merge_n2f", {0, 0, -1, 0, 0, 0, 0, 0, 0});
    put_i("ip_face_refine", {0, 0});
  }
};

TEST_F(TieSections, NodeToFaceTies) {
  std::vector<int32_t> marks = {1, 1, 1, 0, 1, 1, 1, 1, 1};
  EXPECT_EQ(lines_of([&](DeckFile& d) { write_merge_node_to_face(d, marks); }),
            (std::vector<std::string>{"*MERGE_NODE_TO_FACE",
                                      "         1         5         6         7         8",
                                      "         2         5         6         7         7",
                                      "         9         5         6         7         8"}))
      << "node 3's tie is released, node 4 is not marked";

  // Split groups: face nodes by their representative (8 -> 9), the tied
  // node unchanged; an unmarked representative drops the tie.
  n_split_groups = 1;
  // Node 8 is now replaced by 9 wherever a face uses it, so face 1 is written as 5 6 7 9.
  put_i("ip_split_n2m", {0, 0, 0, 0, 0, 0, 0, 9, 0});
  EXPECT_EQ(lines_of([&](DeckFile& d) { write_merge_node_to_face(d, marks); })[1],
            "         1         5         6         7         9");
  // Unmarking node 9 removes two lines: its own tie, and that of node 1, whose face needs 9 in
  // place of 8. Node 2 keeps its tie because the triangle does not use node 8.
  marks[8] = 0;
  EXPECT_EQ(lines_of([&](DeckFile& d) { write_merge_node_to_face(d, marks); }),
            (std::vector<std::string>{"*MERGE_NODE_TO_FACE", "         2         5         6         7         7"}));

  // No tie with all nodes marked: no keyword line.
  EXPECT_TRUE(lines_of([](DeckFile& d) { write_merge_node_to_face(d, std::vector<int32_t>(9, 0)); }).empty());
}

TEST_F(TieSections, RefinementInterfaceFaces) {
  EXPECT_TRUE(lines_of([](DeckFile& d) { write_refine_interface(d); }).empty());
  ia[ip_face_refine] = ia[ip_face_refine + 1] = 1;
  // Here the missing fourth node of the triangle is written as 0, whereas the tie section repeats
  // the third node.
  EXPECT_EQ(lines_of([](DeckFile& d) { write_refine_interface(d); }),
            (std::vector<std::string>{"*REFINE_INTERFACE", "         5         6         7         8",
                                      "         5         6         7         0"}));
}

TEST_F(StateDeckSections, BoltDeck) {
  nodes(6);
  prestressed_bolt_pair_count = 3;
  // Ten entries per pair: the second and third form the title, the fourth and fifth are the two
  // nodes.
  put_i("ip_bolt_idata", {0, 7, 1, 1, 2, 0, 0, 0, 0, 0,  //
                          0, 7, 2, 3, 4, 0, 0, 0, 0, 0,  //
                          0, 0, 0, 5, 6, 0, 0, 0, 0, 0});
  const auto lines = lines_of([](DeckFile& d) { write_bolt_deck(d); });
  ASSERT_EQ(lines.size(), 28u);
  const std::vector<std::string> second(lines.begin() + 9, lines.begin() + 18);
  // Pair p uses the geometry IDs 10000 + 2p - 1 and 10000 + 2p, so pair 2 gets 10003 and 10004.
  // Its nodes 3 and 4 are assigned crosswise: 10003 is seeded by node 4.
  EXPECT_EQ(second, (std::vector<std::string>{"*MERGE", "\"bolt (7,2)\"", "G, 10003, G, 10004", "*GEOMETRY_SEED_NODE",
                                              "10003", "4, 0, 95.0", "*GEOMETRY_SEED_NODE", "10004", "3, 0, 95.0"}))
      << "the nut-side node seeds the first geometry";
  EXPECT_EQ(lines[1], "\"bolt (7,1)\"");
  EXPECT_EQ(lines[2], "G, 10001, G, 10002");
  EXPECT_EQ(lines[19], "\"bolt (0,0)\"") << "a blind-hole pair";
  EXPECT_EQ(lines.back(), "*END");
}

TEST_F(StateDeckSections, RebarDeckLeavesFailedTrussesOut) {
  nodes(9);
  rebar_node_count = 5;
  rebar_truss_count = 4;
  std::vector<int32_t> trusses(400, 0), rebar_nodes(500, 0);
  // Ends are rebar node numbers, not model nodes. Rebar node r stands for model node 10 - r, so
  // truss 4 with ends 4 and 1 is written with nodes 6 and 9.
  const int32_t ends[4][2] = {{1, 2}, {2, 5}, {3, 4}, {4, 1}};
  for (int32_t t = 0; t < 4; ++t) {
    trusses[static_cast<size_t>(100 * t)] = ends[t][0];
    trusses[static_cast<size_t>(100 * t + 1)] = ends[t][1];
    trusses[static_cast<size_t>(100 * t + 9)] = 40 + t;
  }
  trusses[100 + 8] = 1;  // truss 2 has failed
  for (int32_t r = 0; r < 5; ++r) rebar_nodes[static_cast<size_t>(100 * r + 1)] = 9 - r;  // model nodes 9..5
  put_i("ip_rebar_itruss", trusses);
  put_i("ip_rebar_inode", rebar_nodes);
  const auto lines = lines_of([](DeckFile& d) { write_rebar_deck(d); });
  // Trusses keep their numbers when one is left out: 1, 3, 4.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "*NODE",
                       "9, 0.900000000E-02, 0.000000000E+00,-0.250000000E-02",
                       "8, 0.800000000E-02, 0.000000000E+00,-0.250000000E-02",
                       "7, 0.700000000E-02, 0.000000000E+00,-0.250000000E-02",
                       "6, 0.600000000E-02, 0.000000000E+00,-0.250000000E-02",
                       "*ELEMENT_REBAR",
                       "1,        40,         9,         8",
                       "3,        42,         7,         6",
                       "4,        43,         6,         9",
                       "*END",
                   }))
      << "rebar node 5 (model node 5) only belongs to the failed truss";
}

TEST_F(StateDeckSections, JointsBetweenListedParts) {
  n_parts = 3;
  put_i("ip_part_i2u", {3, 4, 9});
  n_joints = 2;
  std::vector<int32_t> in(200, 0);
  std::vector<double> re(200, 0.0);
  for (int32_t j = 0; j < 2; ++j) {
    // Both helpers take word numbers counted from one within the joint's block of 100, so i(5) of
    // the second joint is index 104.
    auto i = [&](int32_t n) -> int32_t& { return in[static_cast<size_t>(100 * j + n - 1)]; };
    auto r = [&](int32_t n) -> double& { return re[static_cast<size_t>(100 * j + n - 1)]; };
    i(5) = 7;
    i(7) = 5 + j;
    i(9) = 6;
    // These words hold user IDs of parts, not indices: 3 is the first part of the table, and index
    // 3 would be part 9.
    i(10) = 3;
    i(11) = j == 0 ? 6 : 9;  // the second joint ties a part to a node set
    i(12) = 4;
    i(16) = 10;
    i(17) = 11;
    r(1) = 1.0;
    r(5) = 2.0;
    // Limits are stored in radians and written in degrees, so 2 pi becomes 360. The huge limits of
    // 1e20 come out capped at 1e10 with their sign kept.
    r(41) = 2.0 * M_PI;
    r(42) = -2.0 * M_PI;
    r(43) = 1e20;
    r(44) = -1e20;
    // Six values per coordinate system give two axis vectors: 51 to 56 for the first, 61 to 66 for
    // the second. The second therefore has its first axis along y and its second along x.
    r(51) = r(55) = 1.0;
    r(62) = r(64) = 1.0;
  }
  put_i("ip_joint_idata", in);
  put_r("ip_joint_rdata", re);
  // Titles take 80 characters per joint, padded with blanks that the writer trims before adding -1
  // and -2 for the coordinate systems.
  std::string titles(160, ' ');
  titles.replace(0, 5, "hinge");
  db_reserve_ca("ip_joint_title", 1, titles.data(), 160);
  const auto lines = lines_of([](DeckFile& d) { write_joint_section(d, {1, 1, 0}); });
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "*RIGID_BODY_JOINT",
                       "\"hinge\"",
                       "5",
                       "P, 3, P, 4, XYZ, 0, 10, 11",
                       "0.360E+03, -0.360E+03, 0.100E+11, -0.100E+11, 0.000E+00, 0.000E+00, 0.000E+00, "
                       "0.000E+00, 0.000E+00",
                       "0, 0, 0, 0.000E+00, 0.000E+00, 0.000E+00, 0, 0, 0",
                       "*COORDINATE_SYSTEM_FIXED",
                       "\"hinge-1\"",
                       "10, 0.10000E+01, 0.00000E+00, 0.00000E+00",
                       "1.000000, 0.000000, 0.000000, 0.000000, 1.000000, 0.000000",
                       "*COORDINATE_SYSTEM_FIXED",
                       "\"hinge-2\"",
                       "11, 0.00000E+00, 0.20000E+01, 0.00000E+00",
                       "0.000000, 1.000000, 0.000000, 1.000000, 0.000000, 0.000000",
                   }));
  EXPECT_TRUE(lines_of([](DeckFile& d) { write_joint_section(d, {1, 0, 1}); }).empty())
      << "part 4 is not in the list";
}

TEST_F(StateDeckSections, ElementSensors) {
  n_parts = 1;
  put_i("ip_part_i2u", {3});
  element_count[family_hexl] = 1;
  put_i("ip_hexl_pid", {1});
  n_sensors = 2;
  std::vector<int32_t> in(2 * sensor_idata_width, 0);
  std::vector<double> re(2 * sensor_rdata_width, 0.0);
  in[0] = 21;
  // Element 1 of family 2, the linear hexahedron. The writer follows it to its part and prints
  // that part's user ID, 3, rather than the element.
  in[2] = 1;
  in[3] = 2;
  in[19] = sensor_kind_element;
  in[sensor_idata_width] = 22;
  // A sensor of this kind yields no line, so only sensor 21 appears in the deck.
  in[sensor_idata_width + 19] = sensor_kind_rebar;
  re[35] = 1e-3;
  re[36] = 2e-3;
  re[37] = -3e-3;
  put_i("ip_sensor_idata", in);
  put_r("ip_sensor_rdata", re);
  std::string titles(2 * sensor_title_width, ' ');
  titles.replace(0, 5, "probe");
  db_reserve_ca("ip_sensor_title", 1, titles.data(), static_cast<int32_t>(titles.size()));
  EXPECT_EQ(lines_of([](DeckFile& d) { write_sensor_section(d); }),
            (std::vector<std::string>{"*OUTPUT_SENSOR", "\"probe\"", "21, 3, 0.10000E-02, 0.20000E-02, -0.30000E-02"}));
}

}  // namespace
