// SPH-type particles through the program: water settling under gravity in
// a closed box keeps energy.out's balance, gravity alone changes the
// momentum until the water reaches the floor, and the histories are the
// same on any thread count; a metal block's stresses do not depend on
// where the run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "particle_result_states.h"
#include "particles/water_checks.h"
#include "run/kestova_run.h"

namespace particle_sph_run_test {

using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;

class SphRun : public PassiveKestovaRun {};

TEST_F(SphRun, WaterSettlingInAClosedBoxKeepsItsEnergy) {
  copy_deck("water_settling.k", "particles");
  const RunResult r = run({"i=water_settling.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  water_checks::expect_water_settling_checks(folder_);
}

TEST_F(SphRun, TheHistoriesAreTheSameOnAnyThreadCount) {
  copy_deck("water_settling.k", "particles");
  expect_same_histories_on_thread_counts("water_settling.k", {"particle_domain.out", "energy.out"}, 4);
}

// A metal block squashed under gravity, the run ending within a step:
// the cut last step and the whole step of the same deck run on past it
// start from the same update, whose stresses follow the positions the
// particles reached and not the step about to be taken. Taking the shear
// strain over the step to come put the effective stress of the cut run
// kilopascals away (yield 20 kPa).
TEST_F(SphRun, WhereAMetalRunEndsDoesNotChangeItsStresses) {
  copy_deck("sph_metal_squash.k", "particles");
  const std::string text = read(folder_ / "sph_metal_squash.k");
  write("ends.k", text);
  write("goes_on.k", kestova_run::replaced_once(text, "*TIME\n   1.93e-3\n", "*TIME\n   2.1e-3\n"));
  for (const char* name : {"ends", "goes_on"}) {
    const RunResult r = run({std::string("i=") + name + ".k", std::string("o=") + name + "/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }
  const auto [cut, whole] = cut_and_whole_step(folder_ / "ends", folder_ / "goes_on");
  EXPECT_NEAR(cut.time, 1.93e-3, 1e-9);
  ASSERT_GT(whole.time, cut.time + 1e-6) << "the cut step is shorter than the whole one";
  ASSERT_EQ(cut.effective_stress.size(), 125u);
  ASSERT_EQ(whole.effective_stress.size(), 125u);
  const double yield = 2.0e4;
  double largest = 0.0;
  for (size_t j = 0; j < 125; ++j) {
    largest = std::max(largest, double{cut.effective_stress[j]});
    EXPECT_NEAR(cut.effective_stress[j], whole.effective_stress[j], 1e-6 * yield) << "particle " << j + 1;
    EXPECT_NEAR(cut.p[j], whole.p[j], 1e-6 * yield) << "particle " << j + 1;
  }
  EXPECT_GT(largest, 0.1 * yield) << "the block is stressed";
}

}  // namespace particle_sph_run_test
