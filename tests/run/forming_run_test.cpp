// Forming runs through the whole program: the sheet thickness set-up runs
// and an *INITIAL_THICKNESS entry naming an unknown node is refused.
#include <gtest/gtest.h>

#include <string>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

TEST_F(KestovaRun, FormingRunWithGivenInitialThicknessRunsToItsEnd) {
  copy_deck("forming_sheet.k");
  const RunResult r = run({"i=forming_sheet.k"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "kestova.info").find("Forming (explicit)"), std::string::npos);
}

TEST_F(KestovaRun, InitialThicknessOfAnUnknownNodeIsAnInputError) {
  copy_deck("forming_sheet.k");
  std::string deck = read(folder_ / "forming_sheet.k");
  const std::string given = "    3,  0.0025\n";
  deck.insert(deck.find(given) + given.size(), "   77,  0.0025\n");
  write("unknown.k", deck);
  const RunResult r = run({"i=unknown.k"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("Error in command *INITIAL_THICKNESS at line 26 in file unknown.k"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Invalid node ID"), std::string::npos);
}

}  // namespace
