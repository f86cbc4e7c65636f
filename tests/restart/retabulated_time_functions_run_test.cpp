// A restart deck that moves the end time beyond the dumped run's: the
// functions of time, tabulated by the set-up up to the old end time, are
// sampled again over the longer run, so a motion they drive goes on
// following them instead of the slope of their last tabulated segment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace retabulated_time_functions_run_test {

using namespace kestova_run;

class RetabulatedTimeFunctions : public PassiveKestovaRun {};

double prescribed_velocity(double t) { return 1.0e10 * t * t; }

TEST_F(RetabulatedTimeFunctions, MotionFollowsItsFunctionPastTheOldEndTime) {
  fs::create_directories(folder_ / "first");
  fs::copy_file(fs::path(KESTOVA_DECKS) / "restart" / "rising_velocity.k", folder_ / "first" / "rising.k");
  RunResult r = run_in("first", {"i=rising.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;

  fs::create_directories(folder_ / "longer");
  bring_result_states("first", "longer");
  write("longer/more.k", "*TIME\n 2.0e-5\n*END\n");
  r = run_in("longer", {"d=../first/kestova_database1.bin", "i=more.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;

  // node.out: time, node, x, y, z, dx, dy, dz, vx, ... The velocity of a
  // row lies between the function at the previous row's time and at its
  // own (the motion is prescribed at the start of each step).
  const std::vector<std::vector<double>> rows = number_rows(read(folder_ / "longer" / "node.out"));
  ASSERT_GT(rows.size(), 15u);
  int after_old_end = 0;
  for (size_t k = 1; k < rows.size(); ++k) {
    const double t = rows[k][0], vx = rows[k][8];
    if (t <= 1.0e-5 * (1.0 + 1e-9)) continue;
    ++after_old_end;
    SCOPED_TRACE(t);
    EXPECT_GE(vx, 0.999 * prescribed_velocity(rows[k - 1][0]));
    EXPECT_LE(vx, 1.001 * prescribed_velocity(t));
  }
  EXPECT_GE(after_old_end, 5);
  EXPECT_GT(rows.back()[0], 1.9e-5) << "rows go on to the new end";
}

}  // namespace retabulated_time_functions_run_test
