// The expression built-in vol_geo follows the model's motion: a run whose
// end is a function of the volume a box encloses ends when that volume has
// shrunk, not at the function's time limit.
#include <gtest/gtest.h>

#include <string>

#include "run/energy_drift.h"
#include "run/kestova_run.h"

namespace shrinking_cube_end_run_test {

using namespace kestova_run;

class ShrinkingCubeEnd : public PassiveKestovaRun {};

TEST_F(ShrinkingCubeEnd, VolumeFunctionEndsTheRunOnceTheCubeHasShrunk) {
  copy_deck("shrinking_cube_volume.k");
  const auto files = expect_same_histories_on_thread_counts("shrinking_cube_volume.k",
                                                            {"energy.out", "part.out", "volume_12.out"}, 5);
  // The function rows (time, value): -1e-9 while the box holds the whole
  // initial volume, then rising as the cube shrinks.
  const auto function = number_rows(files.at("volume_12.out"));
  ASSERT_GT(function.size(), 5u);
  EXPECT_NEAR(function.front()[1], -1e-9, 1e-12);
  EXPECT_GT(function.back()[1], -0.5e-9) << "the volume is looked at afresh in later steps";
  // The run ends at about 1 us (the volume passes 0.999e-6 there), long
  // before the 0.1 ms of the function's time term.
  const auto energy = number_rows(files.at("energy.out"));
  ASSERT_FALSE(energy.empty());
  EXPECT_GT(energy.back()[0], 0.8e-6);
  EXPECT_LT(energy.back()[0], 1.5e-6);
  // part.out's volume (column 3 of the part's rows) has fallen below the
  // function's level by the last row.
  const auto part = number_rows(files.at("part.out"));
  double last_volume = 0.0;
  for (const auto& row : part)
    if (row.size() > 2 && row[1] == 1.0) last_volume = row[2];
  EXPECT_LT(last_volume, 0.999e-6);
  EXPECT_LT(energy_drift::balance_drift_share(files.at("energy.out")), 0.01);
}

}  // namespace shrinking_cube_end_run_test
