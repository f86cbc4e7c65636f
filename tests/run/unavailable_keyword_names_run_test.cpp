// Keywords of features this build does not have stop the run at the
// set-up, and the message names the keyword as the deck wrote it (not the
// name under which input errors report its command code).
#include <gtest/gtest.h>

#include <string>

#include "run/kestova_run.h"

namespace unavailable_keyword_names_run_test {

using namespace kestova_run;

class UnavailableKeywordNames : public PassiveKestovaRun {};

TEST_F(UnavailableKeywordNames, TheStopNamesTheWrittenKeyword) {
  const struct {
    const char* cards;
    const char* message;
  } cases[] = {
      {"*PBLAST_DETONATION\n 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n",
       " Error: *PBLAST_DETONATION (particle blast) is not available in this build\n"},
      {"*WRAP_UP\n 1\n", " Error: *WRAP_UP (wrap-up) is not available in this build\n"},
      {"*DETONATION_POINT_NODE\n 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1\n",
       " Error: *DETONATION_POINT_NODE (particle blast) is not available in this build\n"},
      {"*DETONATION_POINT_COORDINATE\n 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1\n",
       " Error: *DETONATION_POINT_COORDINATE (particle blast) is not available in this build\n"},
  };
  copy_deck("one_hex.k");
  std::string cube = read(folder_ / "one_hex.k");
  cube.resize(cube.rfind("*END"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    write("deck.k", cube + c.cards + "*END\n");
    const RunResult r = run({"i=deck.k"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("MAP_RESULTS"), std::string::npos) << r.output;
  }
}

}  // namespace unavailable_keyword_names_run_test
