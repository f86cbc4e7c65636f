// The deck fuzzer's harness in the ordinary build: it reads a deck as the
// main program does and comes back from a fatal stop with its code, each
// deck from a clean start; the seed decks and the saved reproducers of
// tests/fuzz/regressions replay to an orderly end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/deck_harness.h"

namespace {

namespace fs = std::filesystem;

const fs::path fuzz_folder = KESTOVA_FUZZ_FOLDER;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<fs::path> decks_in(const fs::path& folder) {
  std::vector<fs::path> decks;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".k") decks.push_back(entry.path());
  }
  std::sort(decks.begin(), decks.end());
  return decks;
}

// A run ends in order when both passes return, or when it stops with a code
// that is not 0: a stop never passes for a clean run.
void expect_orderly(const DeckReaderOutcome& outcome, const std::string& what) {
  EXPECT_TRUE(outcome.read || outcome.exit_code != 0)
      << what << ": stopped with exit code 0 while reading the deck";
}

TEST(DeckHarness, ReadsCleanAndBadDecksAndComesBackFromFatalStops) {
  const struct {
    const char* deck;
    bool read;
    int32_t exit_code;
    int32_t error_state;
    const char* why;
  } cases[] = {
      {"*NODE\n1,0,0,0\n2,1,0,0\n*END\n", true, 0, 0, "a clean deck reads through"},
      {"*ELEMENT_SOLID\n7, 1\n", true, 0, 1, "a missing node line is reported; the check goes on"},
      {"*NO_SUCH_KEYWORD\n*END\n", false, 1, 1, "an unknown keyword stops the run with 1"},
      {"*NODE\n1,0,abc,0\n*END\n", false, 1, 1, "an invalid field expression stops the run with 1"},
      {"*INCLUDE\nmissing.k\n*END\n", false, 1, 1, "a missing include stops the run with 1"},
      {"~end_if\n*END\n", false, 1, 1, "a stray directive stops the run with 1"},
      {"", true, 0, 0, "an empty deck is read as an empty model"},
  };
  for (const auto& c : cases) {
    const DeckReaderOutcome outcome = run_deck_reader(c.deck);
    EXPECT_EQ(outcome.read, c.read) << c.why;
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.why;
    EXPECT_EQ(outcome.error_state, c.error_state) << c.why;
  }
}

TEST(DeckHarness, NoStateLeaksFromOneDeckIntoTheNext) {
  // An open repeat block, an open conditional and a stop in the middle of
  // an include: none of it may reach the clean deck read afterwards.
  for (const char* bad : {"~repeat 2\n*NODE\n", "~if 1\n*NODE\n1,0,0,0\n",
                          "*INCLUDE\nmissing.k\n", "*NODE\n1,0,abc,0\n"}) {
    run_deck_reader(bad);
    const DeckReaderOutcome clean = run_deck_reader("*NODE\n1,0,0,0\n*END\n");
    EXPECT_TRUE(clean.read) << "after: " << bad;
    EXPECT_EQ(clean.error_state, 0) << "after: " << bad;
  }
}

// The deck reaches the readers by a bare name, a relative and an absolute
// path (chosen from its bytes: trailing blanks of a comment select each
// form once); an include without a file name is a missing file in each.
TEST(DeckHarness, BlankIncludeNameStopsInOrderWhateverTheDeckName) {
  for (const char* blanks : {"", " ", "  "}) {
    const std::string deck = std::string("*INCLUDE\n\n*END\n$") + blanks + "\n";
    const DeckReaderOutcome outcome = run_deck_reader(deck);
    EXPECT_FALSE(outcome.read) << "blanks: " << std::string(blanks).size();
    EXPECT_EQ(outcome.exit_code, 1) << "blanks: " << std::string(blanks).size();
    EXPECT_EQ(outcome.error_state, 1) << "blanks: " << std::string(blanks).size();
  }
}

// The fuzzer reads one deck after another in storage kept from the last,
// with room held below the readers' large tables and records grown in small
// steps: the readers must store what they store in a run, deck after deck.
TEST(DeckHarness, TheFuzzersStorageHoldsWhatARunStores) {
  std::vector<fs::path> decks = decks_in(fuzz_folder / "corpus");
  for (const fs::path& reproducer : decks_in(fuzz_folder / "regressions")) decks.push_back(reproducer);
  std::vector<std::vector<std::string>> fuzzing, in_a_run;
  std::vector<DeckReaderOutcome> fuzzing_outcomes, run_outcomes;
  for (const fs::path& deck : decks) {
    fuzzing_outcomes.push_back(run_deck_reader(read_file(deck), DeckStorage::fuzzing));
    fuzzing.push_back(stored_deck_records());
  }
  for (const fs::path& deck : decks) {
    run_outcomes.push_back(run_deck_reader(read_file(deck), DeckStorage::as_in_a_run));
    in_a_run.push_back(stored_deck_records());
  }
  for (size_t d = 0; d < decks.size(); ++d) {
    EXPECT_EQ(fuzzing_outcomes[d].read, run_outcomes[d].read) << decks[d];
    EXPECT_EQ(fuzzing_outcomes[d].exit_code, run_outcomes[d].exit_code) << decks[d];
    EXPECT_EQ(fuzzing_outcomes[d].error_state, run_outcomes[d].error_state) << decks[d];
    ASSERT_EQ(fuzzing[d].size(), in_a_run[d].size());
    for (size_t k = 0; k < fuzzing[d].size(); ++k)
      EXPECT_TRUE(fuzzing[d][k] == in_a_run[d][k]) << decks[d] << ": " << in_a_run[d][k].substr(0, 20);
  }
}

// The seed decks and every saved reproducer of a past finding (a crash, a
// hang or a sanitizer report, mended since) read to an orderly end.
TEST(DeckHarness, EverySeedAndSavedReproducerEndsInOrder) {
  std::vector<fs::path> decks = decks_in(fuzz_folder / "corpus");
  ASSERT_FALSE(decks.empty());
  for (const fs::path& reproducer : decks_in(fuzz_folder / "regressions")) {
    decks.push_back(reproducer);
  }
  for (const fs::path& deck : decks) expect_orderly(run_deck_reader(read_file(deck)), deck.string());
}

}  // namespace
