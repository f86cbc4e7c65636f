// A terminate signal writes the restart dump whatever the dump interval:
// a run whose interval lies beyond its end time (as in the examples) is
// continued from that dump, not lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "run/kestova_run.h"

namespace terminate_dump_run_test {

using kestova_run::BackgroundRun;
using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// One elastic hexahedron moving for 1000 s: a history row about every
// step, result states every 100 s, a dump interval beyond the end time.
const std::string long_cube =
    kestova_run::unit_cube_deck(true, "*TIME\n1000.0\n*OUTPUT\n100.0, 1.0e-4, 2000.0\n*END\n");

class TerminateDumpRun : public KestovaRun {};

TEST_F(TerminateDumpRun, SignalWritesTheDumpBeyondTheIntervalAndTheRestartGoesOn) {
  write("run/d.k", long_cube);
  BackgroundRun run(folder_ / "run", {"i=d.k"});
  ASSERT_TRUE(run.shows("Time, dt:")) << run.screen();
  run.signal(SIGTERM);
  ASSERT_EQ(run.wait(), 1) << run.screen();
  const std::string screen = run.screen();
  const size_t at = screen.find("Termination at time ");
  ASSERT_NE(at, std::string::npos) << screen;
  const double stopped = std::strtod(screen.c_str() + at + 20, nullptr);
  ASSERT_GT(stopped, 0.0) << screen;
  ASSERT_TRUE(fs::exists(folder_ / "run" / "kestova_database1.bin")) << screen;
  ASSERT_TRUE(fs::exists(folder_ / "run" / "kestova_database1.dat")) << screen;
  const size_t rows = kestova_run::number_rows(read(folder_ / "run" / "energy.out")).size();

  // The restart, in the run's folder, with an end time ten rows on.
  write("run/more.k", "*TIME\n" + std::to_string(stopped + 1.0e-3) + "\n*OUTPUT\n100.0, 1.0e-4, 2000.0\n*END\n");
  const RunResult r = run_in("run", {"d=kestova_database1.bin", "i=more.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Termination at time "), std::string::npos) << r.output;
  EXPECT_GE(kestova_run::number_rows(read(folder_ / "run" / "energy.out")).size(), rows + 5)
      << "the restart writes its rows after those of the run";
}

}  // namespace terminate_dump_run_test
