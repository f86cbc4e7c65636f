// The card reader on small decks: field formats, titles and ID lines,
// defaults, repeated cards, ID offsets, subtypes, unit blocks, and the error
// records of malformed cards.
#include "input/card_reader.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "deck_fixture.h"
#include "input/deck_directives.h"

namespace {

using Ints = std::vector<int32_t>;
using Reals = std::vector<double>;

class CardReaderTest : public DeckTest {};

struct Case {
  const char* deck;  // cards, one per line (*END is added)
  int32_t code;
  Ints ints;
  Reals reals;
  const char* why;
};

TEST_F(CardReaderTest, EntriesAsStored) {
  const Case cases[] = {
      {"*NODE\n1,2,3", 1, {1}, {2, 3, 0, 0, 0}, "comma card with fewer values than fields"},
      {"*NODE\n       1               2               3", 1, {1}, {2, 3, 0, 0, 0},
       "the same node in fixed columns"},
      {"*NODE\n ", 1, {0}, {0, 0, 0, 0, 0}, "a blank data card is an entry"},
      {"*NODE\n1,2,3,4,5,6,7,8", 1, {1}, {2, 3, 4, 5, 0},
       "the sixth field is the transform number; values past the last field are ignored"},
      {"*NODE\n1,-5,2.5D1,1.5E-1", 1, {1}, {-5, 25, 0.15, 0, 0}, "signs and exponents"},
      {"*NODE\n1,2,[3*4]      ", 1, {1}, {2, 12, 0, 0, 0},
       "an expression as the last field, blanks after it"},
      {"*NODE\n1,2,3,", 1, {1}, {2, 3, 0, 0, 0}, "a comma ending the card leaves the next field blank"},
      {"*NODE\n       1  1.00000000e-02 -5.00000000e-01", 1, {1}, {0.01, -0.5, 0, 0, 0},
       "fixed columns with lower-case exponents"},
      {"*SET_NODE\n7\n1,2,3\n4,5", 12,
       {7, 1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 0, 0, 0, 0, 0, 0, -14378}, {-1e20},
       "repeated card until the next keyword, then the end marker"},
      {"*BC_MOTION\n\"support\"\n12\n1,2,3,4,5,6", 20,
       {12, 1, 2, 3, 4, 5, 6}, {}, "title card, ID line, data"},
      {"*BC_MOTION\n1,2,3,4,5,6", 20, {0, 1, 2, 3, 4, 5, 6}, {}, "no ID line: ID 0"},
      {"*CONTACT\n1,2,3,4,1.0", 110, {1, 1, 2, 3, 4}, {1.0},
       "a first card with commas is the second card; the ID is the entry count + 1"},
      {"*DETONATION_POINT_NODE\n1,2,3,4,5,6,7\n*DETONATION_POINT\n1,2,3,4,5,6,7", 85,
       {1, 0}, {}, "a keyword without subtype stores 0, not the previous keyword's 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TearDown();
    SetUp();
    deck(c.deck);
    deck_parse_cards();
    Ints stored = ints(c.code);
    Reals stored_reals = reals(c.code);
    if (c.code == 20) stored.resize(c.ints.size());  // the check covers card 1
    if (c.code == 85) stored_reals.clear();
    if (c.code == 110) stored.resize(5), stored_reals.resize(1);
    EXPECT_EQ(stored, c.ints);
    if (c.code != 20) {
      EXPECT_EQ(stored_reals, c.reals);
    }
  }
}

// Each written real is stored as the correctly rounded double of its text
// (the C library's strtod), bit for bit: short and long mantissas, leading
// and trailing zeros, exponents near the ends of the exactly scaled range
// and past them, signed zeros, values no decimal holds exactly.
TEST_F(CardReaderTest, RealsAreStoredAsTheirCorrectlyRoundedValue) {
  const char* const texts[] = {
      "0.1", "-0.0", "+0.0", "1.00000000e-02", "3.1415926535897", "3.14159265358979", "123456789012345",
      "1234567890123456", "9007199254740993", ".0000000000001", "1e22", "1e23", "1.5e-22", "1.5e-23",
      "-2.5E+3", ".5", "5.", "0007.2500", "8.9884656743e307", "2.225073859e-308", "1e0001", "1.5D3"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TearDown();
    SetUp();
    // Fixed columns (the text in columns 9-24) and comma-separated.
    char fixed[80];
    std::snprintf(fixed, sizeof fixed, "%8d%16s", 1, text);
    deck(std::string("*NODE\n") + fixed + "\n*NODE\n2," + text);
    deck_parse_cards();
    const Reals stored = reals(1);
    ASSERT_EQ(stored.size(), 10U);
    std::string c_text(text);
    for (char& ch : c_text) {
      if (ch == 'D') ch = 'E';
    }
    const double expected = std::strtod(c_text.c_str(), nullptr);
    for (const double value : {stored[0], stored[5]}) {
      uint64_t stored_bits = 0, expected_bits = 0;
      std::memcpy(&stored_bits, &value, sizeof value);
      std::memcpy(&expected_bits, &expected, sizeof expected);
      EXPECT_EQ(stored_bits, expected_bits) << value << " against " << expected;
    }
  }
}

TEST_F(CardReaderTest, MissingCardsTakeDefaultsAndTheEntryIsCounted) {
  // *OUTPUT has three cards; data ends after the first.
  deck("*OUTPUT\n1,2,3,4\n*NODE\n1");
  deck_parse_cards();
  EXPECT_EQ(command_count[36], 1);
  EXPECT_EQ(reals(36), (Reals{1, 2, 3, 4}));
  EXPECT_EQ(ints(36), (Ints{0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ints(36, "ip_ifcn"), (Ints{0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CardReaderTest, AnEntryEndingAfterItsTitleKeepsRecordsInStep) {
  // The first *LOAD_GRAVITY gives only its title: it is stored with defaults,
  // so the second entry's values and position stay its own.
  deck("*LOAD_GRAVITY\n\"only a title\"\n*LOAD_GRAVITY\n5,6,7,8");
  deck_parse_cards();
  EXPECT_EQ(command_count[52], 2);
  EXPECT_EQ(ints(52), (Ints{0, 0, 0, 0, 5, 6, 7, 8}));
  EXPECT_EQ(ints(52, "ip_ipos"), (Ints{1, 2, 1, 4}));
}

TEST_F(CardReaderTest, ExpressionsListsAndReferences) {
  // *TIME records the curve references of its expression fields; while the
  // deck is read a curve call stands in as minus its ID.
  register_parameter("amplitude", 42.0);
  deck("*TIME\n1.0,crv(7),fld(3)\n*PART\n5..7,1,2\n*FUNCTION\n9\n%amplitude*sin(t)");
  deck_parse_cards();
  EXPECT_EQ(reals(21), (Reals{1, -7, 0, 0, 0}));
  EXPECT_EQ(reals(21, "ip_rfcn"), (Reals{0, 7, -3, 0, 0}));
  // The part list: count 3, then the IDs.
  const Ints part = ints(10);
  EXPECT_EQ(Ints(part.begin(), part.begin() + 6), (Ints{3, 5, 6, 7, 1, 2}));
  // The function's parameter values stand before its expression text.
  EXPECT_EQ(reals(76).size(), 2u + 100u);
  EXPECT_EQ(reals(76)[2], 42.0);
}

TEST_F(CardReaderTest, RepeatCycleCardsInsideDataAreNoData) {
  deck("*NODE\n1,0,0,0\n*REPEAT_CYCLE      2         5\n2,0,0,0");
  deck_parse_cards();
  EXPECT_EQ(ints(1), (Ints{1, 2}));
  EXPECT_EQ(repeat_cycle[2], 5);
}

TEST_F(CardReaderTest, UnitBlocksConvertByFieldAndCurvesByTheirHeader) {
  // Node coordinates are lengths: millimetres become metres in a run
  // declared SI (pass 1 takes the deck's system from its *UNIT_SYSTEM card).
  // A curve converts by the quantity codes of its header (2 and 0).
  deck_unit_system = 1;
  deck("*UNIT_SYSTEM\n1\n~CONVERT_FROM_MMTONS\n*NODE\n1,2,3\n*CURVE\n4,0,0,2,0\n1.5,2.5\n~END_CONVERT\n*NODE\n2,2");
  deck_parse_cards();
  EXPECT_EQ(reals(1), (Reals{0.002, 0.003, 0, 0, 0, 2, 0, 0, 0, 0}));
  EXPECT_EQ(reals(23), (Reals{0, 0, 0.0015, 2.5, -1e20}));
}

TEST_F(CardReaderTest, ListBeyondCapacityIsAnError) {
  deck("*PART\n1..10001");
  const std::string records = error_records_of_failing_pass();
  EXPECT_NE(records.find("#E#PART#"), std::string::npos) << records;
  EXPECT_NE(records.find("(10000)"), std::string::npos) << records;
}

struct ErrorCase {
  const char* deck;
  const char* record;  // expected part of the error record
  const char* why;
};

TEST_F(CardReaderTest, MalformedCardsAreReportedAtTheirLine) {
  const ErrorCase cases[] = {
      {"*NODE\n1,0,0,0\n1.5,0,0", "#E#NODE#deck.k#3,1#Invalid expression#",
       "a real in an integer field (line 3, field 1)"},
      {"*NODE\n1,0,abc", "#E#NODE#deck.k#2,3#Invalid expression#", "text in a real field"},
      {"*NODE\n1,bad*2", "#E#NODE#deck.k#2,2#Invalid expression#", "a failing expression"},
      {"*NODE\n*END_OF_NOTHING", "#E#NODE#deck.k#       2#No input has been defined#",
       "a keyword without data"},
      {"1,2,3",
       "#E##deck.k#       1#A data card before the first keyword: every data card belongs to the "
       "keyword line above it#",
       "a data card outside any keyword"},
      {"*UNIT_SYSTEM\n1\n~CONVERT_FROM_MMTONS\n*CURVE\n1\n1.0,2.0",
       "#E#CURVE#deck.k#6,1#Unit system conversion requires data type information#",
       "curve data in a foreign unit block without quantity codes"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.why);
    TearDown();
    SetUp();
    // The deck's unit system, as pass 1 would take it from its card.
    if (std::string_view(c.deck).starts_with("*UNIT_SYSTEM\n1\n")) deck_unit_system = 1;
    deck(c.deck);
    const std::string records = error_records_of_failing_pass();
    EXPECT_NE(records.find(c.record), std::string::npos) << records;
  }
}

TEST_F(CardReaderTest, ErrorsInAnIncludeNameTheIncludeAndItsPhysicalLine) {
  // The cards pass 1 stores for tests/decks/pass2_main.k with
  // tests/decks/pass2_include.k included after line 5 (comment lines are
  // not stored but counted).
  add_file("pass2_include.k");
  const auto store_file = [this](const std::string& name, int32_t file_index, int32_t first,
                                 int32_t last) {
    std::ifstream in(std::string(KESTOVA_DECKS) + "/" + name);
    std::string line;
    for (int32_t n = 1; std::getline(in, line); ++n) {
      if (n < first || n > last || line[0] == '$' || line[0] == '#') continue;
      card(line, file_index, n);
    }
  };
  store_file("pass2_main.k", 1, 1, 5);
  card("*TRANSFORM", 1, 5);
  card("", 1, 5);
  card("*NODE", 2, 1);  // the include's own first keyword follows the block
  store_file("pass2_include.k", 2, 3, 99);
  card("*TRANSFORM_END", 2, 5);
  card("1", 2, 5);
  card("*END", 1, 6);
  const std::string records = error_records_of_failing_pass();
  EXPECT_NE(records.find("#E#NODE#pass2_include.k#5,3#Invalid expression#"), std::string::npos)
      << records;
}

}  // namespace
