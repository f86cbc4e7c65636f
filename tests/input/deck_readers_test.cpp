// Both deck passes over the hand-written decks of tests/decks/expressions:
// a parameter in the bracket expressions of a card, conditions and repeats
// that read parameters, unit blocks converted into the deck's declared
// system, and a brace block that is never closed; and old-style solids,
// which pass 1 keeps as values, read as the converted cards they stand for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck_fixture.h"
#include "input/deck_directives.h"
#include "input/deck_pass1.h"

namespace deck_readers_test {

const std::string decks = std::string(KESTOVA_DECKS) + "/expressions/";

const std::string pass1_decks = std::string(KESTOVA_DECKS) + "/pass1/";

constexpr int32_t node_code = 1;
constexpr int32_t prop_thermal_code = 80;
constexpr size_t node_reals = 5;  // x, y, z and two more per node

class DeckReadersTest : public DeckTest {
 protected:
  // Pass 1 enters the deck's files itself: start from an empty database.
  void SetUp() override {
    DeckTest::SetUp();
    start_from_empty_database();
  }
  // Pass 1 and pass 2 over one deck, the console lines swallowed.
  static void read_deck(const std::string& name, const std::string& folder = decks) {
    testing::internal::CaptureStdout();
    deck_preprocess({{folder + name, folder}});
    deck_parse_cards();
    testing::internal::GetCapturedStdout();
  }
  // Real r (0-based) of node entry n (0-based) of the *NODE record.
  static double node_real(size_t n, size_t r) { return reals(node_code).at(n * node_reals + r); }
};

TEST_F(DeckReadersTest, ParameterReadInTheBracketExpressionsOfANodeCard) {
  read_deck("parameter_in_node.k");
  ASSERT_EQ(ints(node_code), (std::vector<int32_t>{7}));
  EXPECT_DOUBLE_EQ(node_real(0, 0), 6.0);  // [%pitch*2]
  EXPECT_DOUBLE_EQ(node_real(0, 1), 0.0);
  EXPECT_DOUBLE_EQ(node_real(0, 2), 4.0);  // [%pitch+1]
  const int32_t pitch = find_parameter("pitch");
  ASSERT_NE(pitch, 0);
  EXPECT_EQ(parameter_table.referenced[pitch], 1);
  EXPECT_EQ(trim_right(parameter_name_fetch(pitch)), "node pitch");
  // Pass 2 reads the block again and keeps the unit tag of each line.
  const int32_t width = find_parameter("width");
  ASSERT_NE(width, 0);
  EXPECT_EQ(parameter_table.quantity[width], 2);
  EXPECT_EQ(parameter_table.quantity[pitch], 0);
}

TEST_F(DeckReadersTest, ConditionsCombineParameterComparisonsWithAnd) {
  // Branch 1 of the first ~if (both comparisons hold; its ~else_if is not
  // taken although it holds too), the ~else of the second (one fails).
  read_deck("if_and_parameter.k");
  EXPECT_EQ(ints(node_code), (std::vector<int32_t>{1, 5}));
}

TEST_F(DeckReadersTest, NestedRepeatsChooseTheirNodesByAParameterOfEachCycle) {
  read_deck("repeat_rows.k");
  ASSERT_EQ(ints(node_code), (std::vector<int32_t>{101, 102, 201}));
  // Column r2 in x, the row height y = 10 r1 set by each outer cycle.
  const double expected[3][2] = {{1, 10}, {2, 10}, {1, 20}};
  for (size_t n = 0; n < 3; ++n) {
    EXPECT_DOUBLE_EQ(node_real(n, 0), expected[n][0]) << "node " << n + 1;
    EXPECT_DOUBLE_EQ(node_real(n, 1), expected[n][1]) << "node " << n + 1;
  }
  // Pass 2 saw each cycle through its *REPEAT_CYCLE cards.
  EXPECT_EQ(repeat_cycle[1], 2);
  EXPECT_EQ(repeat_cycle[2], 3);
}

struct UnitCase {
  const char* deck;
  int32_t code;     // record read
  size_t real;      // 0-based position in its reals
  double expected;  // in the deck's declared system
  const char* why;
};

TEST_F(DeckReadersTest, UnitBlocksConvertIntoTheDeclaredSystem) {
  const UnitCase cases[] = {
      {"unit_blocks.k", node_code, 0, 1.0, "MMTONS x: 1000 mm"},
      {"unit_blocks.k", node_code, 2, 3.0, "MMTONS z: 3000 mm"},
      {"unit_blocks.k", node_code, 5, 2.54, "IPS x: 100 inch"},
      {"unit_blocks.k", prop_thermal_code, 4, 300.0, "MMTONS temperature: kelvin stays"},
      {"unit_blocks.k", prop_thermal_code, 10, 300.0, "IPS temperature: 80.33 F is 300 K"},
      {"unit_block_before_declaration.k", node_code, 0, 1000.0, "SI x into MMTONS"},
      {"unit_block_before_declaration.k", node_code, 2, 3000.0, "SI z into MMTONS"},
  };
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(std::string(c.deck) + ": " + c.why);
    TearDown();
    SetUp();
    read_deck(c.deck);
    EXPECT_NEAR(reals(c.code).at(c.real), c.expected, 1e-9 * std::fabs(c.expected));
  }
}

// Each converted keyword's records: the values of its entries as their
// comma-separated text reads (the negative node's card and the repeated
// card are kept as text, the others as values), the file and line of each
// entry, and the ID offsets of the included file's transformation.
TEST_F(DeckReadersTest, OldStyleSolidsKeptAsValuesReadAsTheirText) {
  read_deck("legacy_values.k", pass1_decks);
  struct Record {
    int32_t code;
    std::vector<int32_t> values;
    std::vector<int32_t> positions;  // file index and line per entry
  };
  const Record records[] = {
      {2, {1, 1, 11, 12, 13, 14}, {1, 9}},                   // *ELEMENT_LTET
      {34, {2, 1, 22, 21, 24, 25, 23, 26, 0, 0}, {1, 10}},   // *ELEMENT_LPRISM
      {3,                                                    // *ELEMENT_LHEX
       {3, 1, 31, 32, 33, 34, 35, 36, 37, 38,
        4, 1, 41, 42, 43, -44, 45, 46, 47, 48,
        5, 2, 51, 52, 53, 54, 55, 56, 57, 58,
        5, 2, 51, 52, 53, 54, 55, 56, 57, 58,
        2006, 301, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008},
       {1, 11, 1, 12, 1, 14, 1, 14, 2, 3}},
  };
  for (const Record& record : records) {
    SCOPED_TRACE("command code " + std::to_string(record.code));
    EXPECT_EQ(ints(record.code), record.values);
    EXPECT_EQ(ints(record.code, "ip_ipos"), record.positions);
    EXPECT_EQ(command_count[record.code], static_cast<int32_t>(record.positions.size() / 2));
  }
}

TEST_F(DeckReadersTest, UnclosedBraceBlockIsReportedAtItsOpeningLine) {
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        deck_preprocess({{decks + "unclosed_brace.k", decks}});
      },
      testing::ExitedWithCode(1), "line +4 in file .*unclosed_brace.k.*Unexpected end of file");
}

}  // namespace deck_readers_test
