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
#include "run/kestova_run.h"

namespace particle_sph_run_test {

using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;

// energy.out (after the time): 16 contact damping (the box faces), 17
// particle internal, 18 particle kinetic, last the balance.
// particle_domain.out: 1 time, 11..14 the SPH-type energies (kinetic,
// elastic, viscous, plastic), 16 the work of the box faces, 26..28 the
// SPH-type momentum.
class SphRun : public PassiveKestovaRun {
 protected:
  std::vector<std::vector<double>> rows(const std::string& file) {
    return kestova_run::number_rows(read(folder_ / file));
  }
};

TEST_F(SphRun, WaterSettlingInAClosedBoxKeepsItsEnergy) {
  copy_deck("water_settling.k", "particles");
  const RunResult r = run({"i=water_settling.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto energy = rows("energy.out");
  ASSERT_GE(energy.size(), 20u);
  const auto& last = energy.back();
  const double gained = last[16] + last[17] + last[18];
  EXPECT_GT(gained, 0.5) << "the water fell and hit the floor";
  for (const auto& row : energy) EXPECT_NEAR(row.back(), energy[0].back(), 1e-3 * gained) << "time " << row[0];
  // The water (0.064 kg) falls freely at 1000 m/s2 until the floor comes
  // within a smoothing length of its lowest layer (12.5 mm lower, 5 ms):
  // its momentum changes by gravity's impulse between rows. Then the
  // floor holds it; the walls keep it from moving sideways.
  const double weight = 0.064 * 1000.0, free_fall = std::sqrt(2.0 * 0.0125 / 1000.0);
  const auto domain = rows("particle_domain.out");
  ASSERT_GE(domain.size(), 35u);
  size_t k = 1;
  for (; k < domain.size() && domain[k][0] < free_fall; ++k) {
    const double impulse = -weight * (domain[k][0] - domain[k - 1][0]);
    // The momenta are written with five digits.
    EXPECT_NEAR(domain[k][27] - domain[k - 1][27], impulse, 1e-5) << "time " << domain[k][0];
  }
  EXPECT_GE(k, 20u) << "rows of free fall";
  ASSERT_LT(k, domain.size()) << "the water reached the floor";
  for (const auto& row : domain) {
    EXPECT_NEAR(row[25], 0.0, 1e-6 * weight * row[0]);
    EXPECT_NEAR(row[26], 0.0, 1e-6 * weight * row[0]);
  }
  EXPECT_GT(domain.back()[27], -weight * domain.back()[0]) << "the floor holds the water up";
  EXPECT_GT(domain.back()[12], 0.0) << "the viscous term dissipates";
  // Every state stores each particle's density, the first (before any
  // step) too: the water's near 1000 kg/m3 (less at the block's faces,
  // where the kernel reaches past the water).
  const std::vector<ParticleState> states = particle_states(folder_);
  ASSERT_GE(states.size(), 2u);
  for (const ParticleState& s : {states.front(), states.back()}) {
    SCOPED_TRACE(s.time);
    ASSERT_EQ(s.density.size(), 512u);
    EXPECT_GT(*std::min_element(s.density.begin(), s.density.end()), 200.0f);
    EXPECT_LT(*std::max_element(s.density.begin(), s.density.end()), 1100.0f);
  }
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
