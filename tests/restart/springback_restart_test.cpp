// A springback relaxation continued from its restart dumps: the restart deck
// gives *SPRINGBACK again, and the relaxation goes on where each dump left
// it (reference shape, damping, samples), so every history row is the
// uninterrupted run's. Without *SPRINGBACK in the restart deck the
// relaxation is off and the run ends at its end time.
#include <gtest/gtest.h>

#include <string>

#include "../run/kestova_run.h"
#include "history_rows.h"

namespace springback_restart {

using namespace kestova_run;

class SpringbackRestart : public KestovaRun {
 protected:
  // The springback bar stretched for 20 us, with a dump every 20 us and a
  // history row every 1 us, run whole: dump 1 at the end time, where the
  // relaxation starts, dumps 2 and 3 while it runs (it settles at about
  // 61 us), dump 4 at the end.
  void run_whole() {
    fs::create_directories(folder_ / "whole");
    std::string deck = read(fs::path(KESTOVA_DECKS) / "run" / "springback_bar.k");
    deck = replaced_once(deck, "   5.0e-6, 0.7\n", "   2.0e-5, 0.7\n");
    write("whole/bar.k", replaced_once(deck, "   1.0, 1.0e-5, 1.0\n", "   1.0, 1.0e-6, 2.0e-5\n"));
    const RunResult r = run_in("whole", {"i=bar.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }
  // Continues from dump k in a folder of its own with the restart deck.
  RunResult restart(int k, const std::string& restart_deck) {
    const std::string out = "from_" + std::to_string(k);
    fs::create_directories(folder_ / out);
    bring_result_states("whole", out);
    write(out + "/restart.k", restart_deck);
    return run_in(out, {"d=../whole/kestova_database" + std::to_string(k) + ".bin", "i=restart.k"});
  }
};

TEST_F(SpringbackRestart, RelaxationGoesOnFromItsDumpsRowForRow) {
  run_whole();
  for (const int k : {1, 2, 3}) {
    SCOPED_TRACE("dump " + std::to_string(k));
    const RunResult r = restart(k, "*SPRINGBACK\n   1.0e-3, 0.0\n*END\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const char* file : {"energy.out", "part.out", "dt.out"}) {
      const std::string whole = restart_history::history_bytes(folder_ / "whole" / file);
      EXPECT_GT(number_rows(whole).size(), 50u) << file;
      EXPECT_TRUE(restart_history::history_bytes(folder_ / ("from_" + std::to_string(k)) / file) == whole)
          << file << " differs from the uninterrupted run's";
    }
  }
}

TEST_F(SpringbackRestart, RestartDeckWithoutSpringbackEndsTheRelaxation) {
  run_whole();
  const RunResult r = restart(2, "*END\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto whole = number_rows(read(folder_ / "whole" / "energy.out"));
  const auto rows = number_rows(read(folder_ / "from_2" / "energy.out"));
  ASSERT_GT(rows.size(), 0u);
  EXPECT_LT(rows.size(), whole.size());
  // The run stops at the first time advance after the dump.
  EXPECT_NEAR(rows.back()[0], whole[rows.size() - 1][0], 1e-12);
}

}  // namespace springback_restart
