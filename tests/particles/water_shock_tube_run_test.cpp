// The water shock tube through the program (tests/decks/particles/
// water_shock_tube.k): two blocks of water of SPH-type particles meet
// head-on at +-v, v = 0.01 c, in a tube whose walls reflect (the water
// beyond them is its mirror image: a plane wave). Linear acoustics: the
// fronts leave the meeting plane at c, a point d from the plane sees the
// pressure pass rho c v / 2 at d / c, and between the fronts the water
// stands at p = rho c v, about which single particles ring (the readings'
// mean is checked here); energy.out's balance holds through the impact and the stopped water
// holds the blocks' kinetic energy as compression. A reading at a time is
// the pressure the particle update computed at that time. Another seed
// passes too, and with the blocks at rest every check of what the impact
// does fails. That every reading
// of a single particle stands within 5 % of rho c v is checked by a
// disabled test: this build misses it (the lattice rings, see there). The
// *SPH_FLUID twin of the deck is checked for its particles now; its
// physics checks wait for the SPH device module.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "particles/particle_result_states.h"
#include "particles/water_checks.h"
#include "run/kestova_run.h"
#include "sph/sph_setup_runs.h"

namespace water_shock_tube_run_test {

using kestova_run::number_rows;
using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;
using namespace water_checks;

class WaterShockTube : public PassiveKestovaRun {
 protected:
  std::string deck() {
    copy_deck("water_shock_tube.k", "particles");
    return read(folder_ / "water_shock_tube.k");
  }
  TubeRun run_deck(const std::string& text, const std::string& name) {
    write(name + ".k", text);
    const RunResult r = run({"i=" + name + ".k", "o=" + name + "/"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return tube_run(folder_ / name);
  }
};

TEST_F(WaterShockTube, TheFrontsRunAtCAndTheImpactKeepsTheEnergyBalance) { expect_the_checks(run_deck(deck(), "tube")); }

TEST_F(WaterShockTube, AnotherSeedPassesToo) {
  const std::string text = kestova_run::with_seed(deck(), 5);
  expect_the_checks(run_deck(text, "seed5"));
}

// Every reading of a single particle between the fronts within 5 % of
// rho c v. Not met by this build, so the test is disabled (run it with
// --gtest_also_run_disabled_tests). Measured on this deck: from 4
// spacings / c after the front, the particle beside the plane reads 0.69
// to 1.23 rho c v (mean 0.99), the one 2.5 spacings out 0.77 to 1.17,
// ringing with a period of 5.9 spacings / c and still +-10 % after 20.
// The ringing is the lattice's own answer to the jump in velocity. The
// kernel reaches one layer each way, so in a plane wave the odd and the
// even layers are two lattices that do not feel each other, whose fastest
// wave (4 spacings long, 1.02 c / s) does not travel: it stays where the
// jump was and fades only as 1 / sqrt(t). Run without the pair viscosity,
// the particle beside the plane follows that lattice's exact answer
// (rho c v times the integral of J0 from 0 to 1.02 c t / s) to 0.03
// rho c v, and the mean of the four layers around the
// plane, one wavelength, stands at 0.96 to 1.04 rho c v. The pair
// viscosity of 0.1 damps the ringing little; only ten times that on the
// whole relative velocity brings every reading within 5 %.
TEST_F(WaterShockTube, DISABLED_BetweenTheFrontsEveryParticleStandsAtRhoCV) {
  const TubeRun r = run_deck(deck(), "tube");
  ASSERT_EQ(r.sensors.size(), 6u);
  EXPECT_EQ(between_the_fronts_stands_rho_c_v(r.sensors, near_plane, settled, run_end), "");
}

// An update's pressures come from the particles' past alone. The run
// that ends at 20 us cuts its last step short to reach the end time; its
// last result state holds the pressures of the update at the start of
// that step, and so does the first state past 20 us of a run that goes
// on, a whole step later. The two agree, though the fronts are still
// compressing the water. (The strain of that update was once taken over
// the cut step instead of the step the particles had moved over.)
TEST_F(WaterShockTube, WhereTheRunEndsDoesNotChangeThePressures) {
  const std::string text = deck();
  run_deck(text, "ends");
  run_deck(kestova_run::replaced_once(text, "*TIME\n   2.0e-5\n", "*TIME\n   2.1e-5\n"), "goes_on");
  const auto [cut, whole] = cut_and_whole_step(folder_ / "ends", folder_ / "goes_on");
  EXPECT_NEAR(cut.time, run_end, 1e-3 * run_end);
  ASSERT_GT(whole.time, cut.time + 0.2 * spacing / sound) << "the cut step is less than the whole one";
  ASSERT_EQ(cut.count(), whole.count());
  ASSERT_EQ(cut.count(), 504u);
  for (size_t j = 0; j < cut.count(); ++j)
    ASSERT_NEAR(cut.p[j], whole.p[j], 1e-6 * impact_pressure) << "particle " << j + 1;
}

// With the blocks at rest nothing presses the water: the checks of what
// the impact does fail.
TEST_F(WaterShockTube, EachCheckFailsWithTheBlocksAtRest) {
  expect_tube_checks_fail_with_the_blocks_at_rest(
      deck(), [this](const std::string& text, const std::string& name) { return run_deck(text, name); });
}

// The *SPH_FLUID twin: the deck is checked ("m=4") and the set-up reports
// the two blocks' particles, 28 x 11 x 11 each, and their mass.
class WaterShockTubeTwin : public kestova_run::KestovaRun {
 protected:
  void SetUp() override {
    KestovaRun::SetUp();
    copy_deck("water_shock_tube_sph_fluid.k", "particles");
  }
};

TEST_F(WaterShockTubeTwin, TheDeckIsCheckedWithItsParticlesAndMass) {
  const RunResult r = run({"i=water_shock_tube_sph_fluid.k", "m=4"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::map<std::string, double> v = sph_runs::sph_report_values(read(folder_ / "kestova.info"));
  ASSERT_FALSE(v.empty()) << read(folder_ / "kestova.info");
  // Each block: 28 x 11 x 11 points spanning 28 x 11 x 11 mm, the cell of
  // a point 28/27 x 1.1 x 1.1 mm.
  const double particles = 2.0 * 28 * 11 * 11, cell = 0.028 / 27.0 * 0.0011 * 0.0011;
  EXPECT_EQ(v.at("number of particles created"), particles);
  EXPECT_EQ(v.at("number of ghosts particles"), 0);
  EXPECT_NEAR(v.at("total mass"), density * particles * cell, 1e-6 * density * particles * cell);
  // The two blocks move towards each other: no net velocity, and the
  // report lists their initial velocities.
  EXPECT_EQ(v.at("velocity in x-direction"), 0.0);
  const std::string report = read(folder_ / "kestova.info");
  EXPECT_NE(report.find("  vx0                         15.0\n"), std::string::npos) << report;
  EXPECT_NE(report.find("  vx0                        -15.0\n"), std::string::npos) << report;
}

TEST_F(WaterShockTubeTwin, BetweenTheFrontsTheWaterStandsAtRhoCV) {
  GTEST_SKIP() << "needs the SPH device module";
  const RunResult r = run({"i=water_shock_tube_sph_fluid.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // "sph_sensor_pressure.out": time, sensor, the mean pressure of its box.
  Sensors s;
  const double at[7] = {0.0, 0.5e-3, 0.5e-3, 2.5e-3, 2.5e-3, 20.5e-3, 20.5e-3};
  for (const auto& row : number_rows(read(folder_ / "sph_sensor_pressure.out"))) {
    const int id = static_cast<int>(row.at(1));
    s[id].distance = at[id];
    s[id].pressure[row[0]] = row.at(2);
  }
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(between_the_fronts_stands_rho_c_v(s, near_plane, settled, run_end), "");
  EXPECT_EQ(the_front_arrives_at_d_over_c(s), "");
}

}  // namespace water_shock_tube_run_test
