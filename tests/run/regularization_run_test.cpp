// *REGULARIZE entries are set up and the run goes on.
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

TEST_F(KestovaRun, RegularizeEntriesAreSetUp) {
  std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "run" / "one_hex.k");
  deck.replace(deck.find("*END"), 4, "*REGULARIZE\n6, 1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6\n*REGULARIZE\n100, 0\n*END");
  write("deck.k", deck);
  const RunResult r = run({"i=deck.k", "m=4"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("not available"), std::string::npos) << r.output;
}

}  // namespace
