// The specimen test through whole runs: its three files in the output
// folder, the initial table, and the entries refused at set-up.
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

TEST_F(KestovaRun, SpecimenFilesGoToTheOutputFolder) {
  copy_deck("hardening_fit.k", "output");
  // The deck stays one level above the output folder, so a specimen file that ignored o=out would
  // land beside it.
  fs::create_directories(folder_ / "out");
  const RunResult r = run({"i=hardening_fit.k", "o=out"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "specimen_slope.out"));
  // The second row follows from the first: 100 + 1215 x 0.01 = 112.15.
  EXPECT_EQ(read(folder_ / "out" / "specimen_test.out"), "#.epsp\n#!sig\n  0  100\n  0.01  112.15\n")
      << "index 1 requested: two rows of the initial line of slope 1215";
  // A backward search from position 0 can match only at the very start, so this fixes the header
  // and first row and leaves later rows open.
  EXPECT_EQ(read(folder_ / "out" / "specimen_slope.out").rfind("#.time\n#!slope\n  0  0\n", 0), 0u);
  EXPECT_EQ(read(folder_ / "out" / "specimen_voce.out").rfind("#.time\n#!sigy\n#!Q1\n#!Q2\n#!C1\n#!C2\n#!H\n", 0), 0u);
}

TEST_F(KestovaRun, SpecimenEntriesRefusedAtSetUp) {
  const struct {
    const char* from;
    const char* to;
    const char* message;
  } rows[] = {
      {"0.01, 0\n", "0.01, 0\n*SPECIMEN\n2\n1, 7, 8, 9, 100.0, 500.0, 1.0, 1.0\n0.01, 0\n",
       "Multiple commands not allowed"},
      {"1, 7, 8, 9, 100.0", "3, 7, 8, 9, 100.0", "Invalid part ID"},
      {"1, 7, 8, 9, 100.0", "1, 7, 6, 9, 100.0", "Invalid curve/function ID"},
  };
  for (const auto& row : rows) {
    // Read anew for each row, so one replacement does not carry over into the next case.
    std::string deck = read(fs::path(KESTOVA_DECKS) / "output" / "hardening_fit.k");
    // If the text is not in the deck, find gives npos and replace throws, so an unchanged deck is
    // not run.
    deck.replace(deck.find(row.from), std::string(row.from).size(), row.to);
    write("deck.k", deck);
    const RunResult r = run({"i=deck.k"});
    EXPECT_EQ(r.exit_code, 1) << row.to << r.output;
    EXPECT_NE(r.output.find(row.message), std::string::npos) << row.to << r.output;
  }
}

}  // namespace
