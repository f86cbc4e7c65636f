// Weld decks through the kestova executable: "weld.k" of a straight path on
// a T-joint (the root on the plates' corner line, the toes a leg of throat
// x sqrt 2 along each plate), a closed square of one-quad sections, steps
// split over a corner by length, right-handed elements, the input errors
// and the end of the run.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

#include "mesh_edit/component_runs.h"

namespace {

using component_runs::ComponentRun;
using component_runs::RunFiles;
using Vec = std::array<double, 3>;

// A base plate (top at z = 0) and, standing on it, a web 0.01 thick across
// x = -0.005 .. 0.005 along y = 0 .. 0.1 (nodes 31 to 48; its bottom edge
// on the +x side is nodes 32, 34, 36) and a block 0.06 x 0.04 (nodes 49 to
// 56 when the web is left out: its bottom corners 49, 50, 52, 51).
const char* const plates = R"(*COMPONENT_BOX
"Base plate"
1, 1, 4, 2, 1, 0
-0.05, -0.05, -0.01, 0.1, 0.1, 0.0
)";
const char* const web = R"(*COMPONENT_BOX
"Web"
2, 2, 1, 2, 2, 0
-0.005, 0.0, 0.0, 0.005, 0.1, 0.05
)";
const char* const block = R"(*COMPONENT_BOX
"Block"
2, 2, 1, 1, 1, 0
0.0, 0.0, 0.0, 0.06, 0.04, 0.03
)";
const char* const parts = R"(*PART
"Base"
1, 1
*PART
"Web"
2, 1
*PART
"Weld"
3, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
)";

struct WeldDeck {
  std::vector<std::pair<int, Vec>> nodes;
  std::vector<std::array<int, 10>> elements;
  std::string text;
};

WeldDeck parse(const std::string& text) {
  WeldDeck deck;
  deck.text = text;
  std::istringstream lines(text);
  std::string line, block_name;
  while (std::getline(lines, line)) {
    if (line[0] == '*') {
      block_name = line;
      continue;
    }
    // Fixed columns: a node row is 8 + 3 x 16 characters, an element row
    // ten integers of 8.
    EXPECT_EQ(line.size(), block_name == "*NODE" ? 56u : 80u) << line;
    if (block_name == "*NODE") {
      // Node number in 8 columns, then three 16-column reals.
      Vec x{};
      for (int c = 0; c < 3; ++c) x[static_cast<size_t>(c)] = std::stod(line.substr(8 + 16 * c, 16));
      deck.nodes.push_back({std::stoi(line.substr(0, 8)), x});
    } else if (block_name == "*ELEMENT_SOLID") {
      std::array<int, 10> row{};
      for (int c = 0; c < 10; ++c) row[static_cast<size_t>(c)] = std::stoi(line.substr(8 * c, 8));
      deck.elements.push_back(row);
    }
  }
  return deck;
}

// False when a Gauss point's Jacobian of the cell is not positive.
bool positive_volume(const std::array<Vec, 8>& x) {
  const double g = 1.0 / std::sqrt(3.0);
  for (double r : {-g, g})
    for (double s : {-g, g})
      for (double t : {-g, g})
        if (!(component_runs::cell_jacobian(x, r, s, t) > 0.0)) return false;
  return true;
}

class WeldRun : public ComponentRun {
 protected:
  WeldDeck weld(const std::string& deck_text, int expected_exit = 0) {
    write("weld_deck.k", deck_text);
    result_ = run_deck("weld_deck.k");
    EXPECT_EQ(result_.exit_code, expected_exit) << result_.output;
    return parse(read(folder_ / "weld_deck_out" / "weld.k"));
  }
  void expect_right_handed(const WeldDeck& deck) {
    std::map<int, Vec> at(deck.nodes.begin(), deck.nodes.end());
    for (const auto& row : deck.elements) {
      std::array<Vec, 8> x{};
      for (int c = 0; c < 8; ++c) x[static_cast<size_t>(c)] = at.at(row[static_cast<size_t>(2 + c)]);
      EXPECT_TRUE(positive_volume(x)) << "element " << row[0];
    }
  }
  RunFiles result_;
};

TEST_F(WeldRun, StraightPathOnATJointOfSevenAndThreePointSections) {
  const double leg = 0.005 * 1.4142135623730951;
  for (int type : {2, 1}) {
    SCOPED_TRACE(type);
    const WeldDeck deck = weld(std::string(plates) + web + "*SET_NODE\n\"Path\"\n1\n32, 34, 36\n*WELD\n1, " +
                               std::to_string(type) + ", 3, 0, 0.005, 0.0, 0, 0\n0, 0\n" + parts + "*END\n");
    EXPECT_NE(result_.output.find("*** Termination after weld generation ***"), std::string::npos);
    EXPECT_EQ(deck.text.substr(0, 6), "*NODE\n");
    EXPECT_EQ(deck.text.substr(deck.text.size() - 5), "*END\n");
    EXPECT_TRUE(std::regex_search(deck.text, std::regex("\n      49 0\\.500000000E-02 0\\.000000000E\\+00 0\\.")))
        << "node rows: 8 columns, then reals of 16 columns with nine digits";
    const size_t points = type == 2 ? 7 : 3;
    ASSERT_EQ(deck.nodes.size(), 3 * points);
    ASSERT_EQ(deck.elements.size(), type == 2 ? 6u : 2u);
    EXPECT_EQ(deck.nodes.front().first, 49) << "above the model's largest node ID";
    EXPECT_EQ(deck.elements.front()[0], 13) << "above the model's largest element ID";
    for (size_t station = 0; station < 3; ++station) {
      const double y = 0.05 * static_cast<double>(station);
      // Root on the corner line, toe 1 up the web, toe 2 along the base.
      const Vec expected[3] = {{0.005, y, 0.0}, {0.005, y, leg}, {0.005 + leg, y, 0.0}};
      for (size_t p = 0; p < 3; ++p)
        for (size_t c = 0; c < 3; ++c)
          EXPECT_NEAR(deck.nodes[station * points + p].second[c], expected[p][c], 2e-11) << "nine digits: " << station << " " << p;
    }
    for (const auto& row : deck.elements) EXPECT_EQ(row[1], 3) << "the weld's part";
    if (type == 1) {
      for (const auto& row : deck.elements) {
        EXPECT_EQ(row[6], row[7]) << "a wedge: nodes 5-6 and 7-8 coincide";
        EXPECT_EQ(row[8], row[9]);
      }
    }
    expect_right_handed(deck);
  }
}

// "weld.k" is a deck: included in a run of the same plates, the seam has the
// volume of its triangle (leg^2 / 2 over the path's length) and moves
// rigidly with the plates.
TEST_F(WeldRun, TheWeldDeckRunsWithThePlates) {
  weld(std::string(plates) + web + "*SET_NODE\n\"Path\"\n1\n32, 34, 36\n*WELD\n1, 2, 3, 0, 0.005, 0.0, 0, 0\n0, 0\n" +
       parts + "*END\n");
  write("welded.k", std::string(plates) + web + "*INCLUDE\nweld_deck_out/weld.k\n" + parts +
                        "*INITIAL_VELOCITY\n100, 0, 3.0, -4.0, 12.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"
                        "*TIME\n1.0e-5\n*OUTPUT\n1.0e-5, 1.0e-6, 1.0\n*END\n");
  const RunFiles welded = run_deck("welded.k");
  ASSERT_EQ(welded.exit_code, 0) << welded.output;
  const double leg = 0.005 * 1.4142135623730951;
  EXPECT_NEAR(part_mass(welded.report, 3), 7850.0 * 0.5 * leg * leg * 0.1, 1e-8);
  const auto rows = kestova_run::number_rows(read(folder_ / "welded_out" / "energy.out"));
  ASSERT_GT(rows.size(), 5u);
  for (const auto& row : rows) {
    EXPECT_NEAR(row[7], rows.front()[7], 1e-9 * rows.front()[7]) << "rigid motion: time " << row[0];
    EXPECT_LT(std::fabs(row[1]), 1e-12 * rows.front()[7]);
  }
}

TEST_F(WeldRun, ClosedSquareAndStepsSplitOverACornerByLength) {
  const WeldDeck deck = weld(std::string(plates) + block +
                             "*SET_NODE\n\"Square\"\n1\n31, 32, 34, 33, 31\n*WELD\n1, 3, 3, 0, 0.005, 0.001, 0, 0\n0, 0\n"
                             "*SET_NODE\n\"L\"\n2\n31, 32, 34\n*WELD\n2, 1, 3, 10, 0.005, 0.0, 0, 0\n0, 0\n" +
                             parts + "*END\n");
  ASSERT_EQ(deck.nodes.size(), 16u + 11 * 3);
  ASSERT_EQ(deck.elements.size(), 4u + 10);
  // The square's last element joins its fourth station to its first.
  EXPECT_EQ(deck.elements[3][2], deck.elements[0][6]);
  // Its four corners are alike, the first included: the same offset of
  // point 1 and the same height of point 3 on the block.
  for (size_t station = 0; station < 4; ++station) {
    EXPECT_NEAR(deck.nodes[4 * station].second[2], 0.001, 1e-12) << station;
    EXPECT_NEAR(deck.nodes[4 * station + 2].second[2], deck.nodes[2].second[2], 1e-11) << station;
  }
  // Ten steps over legs of 0.06 and 0.04: six and four, 0.01 apart; the
  // roots follow the path around the corner.
  for (int s = 0; s <= 10; ++s) {
    const Vec root = deck.nodes[16 + 3 * static_cast<size_t>(s)].second;
    const Vec expected = s <= 6 ? Vec{0.01 * s, 0.0, 0.0} : Vec{0.06, 0.01 * (s - 6), 0.0};
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(root[c], expected[c], 2e-11) << s;
  }
  expect_right_handed(deck);
}

// A straight path whose unit segment directions have a dot product that
// rounds to just above 1 (directions (1, 2.1, 0)): the corner angle is 0,
// not the arc cosine of a number beyond 1, and the middle section has the
// legs of the others.
TEST_F(WeldRun, CollinearPathNodesKeepTheirLegs) {
  const double leg = 0.0005 * 1.4142135623730951;
  const double n[3] = {2.1 / std::sqrt(5.41), -1.0 / std::sqrt(5.41), 0.0};
  char corners[512];
  std::snprintf(corners, sizeof corners,
                "%.17g, %.17g, 0, 0, 0, 0\n0.002, 0.0042, 0, %.17g, %.17g, 0\n"
                "%.17g, %.17g, 0.003, 0, 0, 0.003\n0.002, 0.0042, 0.003, %.17g, %.17g, 0.003\n",
                -0.001 * n[0], -0.001 * n[1], 0.002 - 0.001 * n[0], 0.0042 - 0.001 * n[1], -0.001 * n[0],
                -0.001 * n[1], 0.002 - 0.001 * n[0], 0.0042 - 0.001 * n[1]);
  const WeldDeck deck = weld(std::string(plates) + "*COMPONENT_BOX_IRREGULAR\n\"Slanted web\"\n2, 2, 1, 2, 1, 0\n" +
                             corners + "*SET_NODE\n\"Path\"\n1\n32, 34, 36\n*WELD\n1, 1, 3, 0, 0.0005, 0.0, 0, 0\n0, 0\n" +
                             parts + "*END\n");
  ASSERT_EQ(deck.nodes.size(), 9u);
  for (size_t station = 0; station < 3; ++station) {
    const Vec root = {0.001 * station, 0.0021 * station, 0.0};
    const Vec expected[3] = {root, {root[0], root[1], leg}, {root[0] + leg * n[0], root[1] + leg * n[1], 0.0}};
    for (size_t p = 0; p < 3; ++p)
      for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(deck.nodes[station * 3 + p].second[c], expected[p][c], 1e-11) << station << " " << p;
  }
  expect_right_handed(deck);
}

// "weld.k" goes to the output folder; when it cannot be written there the
// run stops with exit code 1.
TEST_F(WeldRun, AWeldDeckThatCannotBeWrittenStopsTheRun) {
  std::filesystem::create_directories(folder_ / "weld_deck_out" / "weld.k");
  weld(std::string(plates) + web + "*SET_NODE\n\"Path\"\n1\n32, 34, 36\n*WELD\n1, 2, 3, 0, 0.005, 0.0, 0, 0\n0, 0\n" +
           parts + "*END\n",
       1);
  EXPECT_NE(result_.errors.find("weld.k cannot be written"), std::string::npos) << result_.errors;
}

TEST_F(WeldRun, BadWeldsStopWithTheirMessage) {
  struct Case {
    const char* path;
    const char* weld;
    const char* record;
    const char* why;
  } cases[] = {
      {"32, 34, 36", "1, 4, 3, 0, 0.005, 0.0", "Invalid weld section type#", "type 4"},
      {"32, 34, 36", "1, 3, 3, 0, 0.005, 0.0",
       "1-quad section type is not allowed if the root offset is zero#", "type 3 without offset"},
      {"32, 34, 36", "1, 1, 3, 0, 0.005, 0.001", "Only 1-quad section type is allowed for non-zero root offset#",
       "type 1 with an offset"},
      {"32", "1, 2, 3, 0, 0.005, 0.0", "Invalid value#", "a path of one node"},
      {"32, 32", "1, 2, 3, 0, 0.005, 0.0", "Invalid value#", "a path of zero length"},
      {"40, 42", "1, 2, 3, 0, 0.005, 0.0", "Error: *WELD entry 1: no plate face near path node 40#",
       "a path along the web's top, away from the base plate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write("bad_weld.k", std::string(plates) + web + "*SET_NODE\n\"Path\"\n1\n" + c.path + "\n*WELD\n" + c.weld +
                            ", 0, 0\n0, 0\n" + parts + "*END\n");
    const RunFiles r = run_deck("bad_weld.k");
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.errors.find(c.record), std::string::npos) << r.errors;
  }
}

}  // namespace
