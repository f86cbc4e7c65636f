// Powder burn through the whole program: a grain burning in a closed box of
// air gives off as gas exactly the mass it loses (to within one gas
// particle), each gas particle carrying e0 times its mass out of the
// grain's chemical energy into the particles' energy, with "slowburn.out"
// rows as it burns, the energy balance held, and the same rows on one
// thread and on four.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "run/energy_balance_check.h"
#include "run/kestova_run.h"

namespace powder_burn_run {

using kestova_run::KestovaRun;
using kestova_run::number_rows;

constexpr double density = 1600.0, e0 = 4.0e6, grain_volume = 0.004 * 0.004 * 0.004;
constexpr double particle_mass = density * grain_volume / 1000.0;  // the grain's mass over its 1,000 gas particles
// Columns of "energy.out": particle internal and kinetic energy, unburned
// chemical energy.
constexpr size_t particle_internal = 17, particle_kinetic = 18, unburned = 19;

TEST_F(KestovaRun, GrainBurningInAClosedAirBoxTurnsItsLostMassIntoGas) {
  copy_deck("powder_grain_air_box.k", "loads");
  const auto files = expect_same_histories_on_thread_counts(
      "powder_grain_air_box.k", {"energy.out", "part.out", "slowburn.out", "particle_domain.out"}, 10, 4);
  energy_balance_check::expect_balance_held(files.at("energy.out"), 10);

  // slowburn.out: one row a step for the one grain; its unreleased solid
  // mass falls while the grain burns (to 6 us) and stays after.
  const auto burn = number_rows(files.at("slowburn.out"));
  ASSERT_GT(burn.size(), 10u);
  EXPECT_NEAR(burn.front()[2], density * grain_volume, 1e-9);
  int falling = 0;
  for (size_t r = 1; r < burn.size(); ++r) {
    EXPECT_EQ(burn[r][1], 1.0);
    if (burn[r][2] < burn[r - 1][2]) ++falling;
    if (burn[r][0] > 8.0e-6) {
      EXPECT_EQ(burn[r][2], burn.back()[2]) << "burnt out at t = " << burn[r][0];
    }
  }
  EXPECT_GE(falling, 4);

  // The mass the grain lost, from its volume in part.out, against the gas
  // released (the grain's mass less its unreleased mass).
  const auto parts = number_rows(files.at("part.out"));
  const double lost = density * (grain_volume - parts.back()[2]);
  const double released = density * grain_volume - burn.back()[2];
  EXPECT_GT(lost, 0.05 * density * grain_volume);
  EXPECT_NEAR(released, lost, particle_mass) << "within one gas particle";

  // Energy: the gas carries e0 per kilogram, out of the unburned energy and
  // into the particles'.
  const auto energy = number_rows(files.at("energy.out"));
  const auto& first = energy.front();
  const auto& last = energy.back();
  const double from_grain = first[unburned] - last[unburned];
  const double into_particles =
      last[particle_internal] + last[particle_kinetic] - first[particle_internal] - first[particle_kinetic];
  EXPECT_NEAR(from_grain, e0 * released, 0.01 * e0 * released);
  EXPECT_NEAR(into_particles, e0 * released, 0.01 * e0 * released);
  EXPECT_EQ(last[20], 0.0) << "nothing leaves the closed box";
}

// Without a particle domain the grains' gas has nowhere to go: the run stops
// at the material's card, naming file and line (it stopped on a particle
// domain the deck does not have, with no position).
TEST_F(KestovaRun, PowderBurnWithoutAParticleDomainStopsAtTheMaterialCard) {
  std::string deck = read(fs::path(KESTOVA_DECKS) / "loads" / "powder_grain_air_box.k");
  const size_t from = deck.find("*PARTICLE_DOMAIN"), to = deck.find("*TIME");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  deck.erase(from, to - from);
  write("no_domain.k", deck);
  const auto r = run({"i=no_domain.k"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("Error in command *MAT_POWDER_BURN at line 53,1 in file no_domain.k"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("the deck has no *PARTICLE_DOMAIN"), std::string::npos) << r.output;
}

}  // namespace powder_burn_run
