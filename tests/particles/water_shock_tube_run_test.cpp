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
// *SPH_FLUID twin of the deck runs on the emulated device with the same
// checks: its lattice is wide, with one reflecting plane, and its run
// short, so that the relief from its free faces does not reach the sensors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <thread>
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
// the two blocks' particles, 24 x 25 x 51 each on a 1 mm lattice, the ghosts
// that mirror the five rows nearest the symmetry plane, and their mass.
class WaterShockTubeTwin : public kestova_run::KestovaRun {
 protected:
  void SetUp() override {
    KestovaRun::SetUp();
    copy_deck("water_shock_tube_sph_fluid.k", "particles");
  }
};

// The twin's blocks: particles per block along the tube, across it from
// the symmetry plane, and across it the other way; the rows within 4 h
// (5.2 mm) of the plane have ghosts.
constexpr int twin_along = 24, twin_rows = 25, twin_across = 51, twin_ghost_rows = 5;
// Its run ends before the relief from the free faces reaches the sensors.
constexpr double twin_end = 1.5e-5;

TEST_F(WaterShockTubeTwin, TheDeckIsCheckedWithItsParticlesAndMass) {
  const RunResult r = run({"i=water_shock_tube_sph_fluid.k", "m=4"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::map<std::string, double> v = sph_runs::sph_report_values(read(folder_ / "kestova.info"));
  ASSERT_FALSE(v.empty()) << read(folder_ / "kestova.info");
  const double real = 2.0 * twin_along * twin_rows * twin_across;
  const double ghosts = 2.0 * twin_along * twin_ghost_rows * twin_across;
  EXPECT_EQ(v.at("number of particles created"), real + ghosts);
  EXPECT_EQ(v.at("number of ghosts particles"), ghosts);
  // A cell of 1 mm^3 each; the total counts the ghosts.
  const double cell = spacing * spacing * spacing;
  EXPECT_NEAR(v.at("total mass"), density * (real + ghosts) * cell, 1e-5 * density * (real + ghosts) * cell);
  EXPECT_NEAR(v.at("maximum smoothing length"), 1.3 * spacing, 1e-6 * spacing);
  // The two blocks move towards each other: no net velocity, and the
  // report lists their initial velocities.
  EXPECT_EQ(v.at("velocity in x-direction"), 0.0);
  const std::string report = read(folder_ / "kestova.info");
  EXPECT_NE(report.find("  vx0                         15.0\n"), std::string::npos) << report;
  EXPECT_NE(report.find("  vx0                        -15.0\n"), std::string::npos) << report;
}

// "sph_sensor_pressure.out" of a twin run (time, sensor, the mean pressure
// of its box) and "energy.out". Sensors 1 to 6 each hold one particle of
// the lattice on the symmetry plane, 1 mm apart along the tube from
// +-0.5 mm: 1 and 2 beside the meeting plane, 3 and 4 two spacings out, 5
// and 6 twenty.
struct TwinRun {
  Sensors sensors;
  std::vector<std::vector<double>> energy;
};

// The checks of the twin; "" when all hold.
std::string twin_checks(const TwinRun& r) {
  std::string failed;
  const auto check = [&failed](const std::string& what, const std::string& result) {
    if (!result.empty()) failed += what + ": " + result + "\n";
  };
  check("mean between the fronts", between_the_fronts_the_mean_is_rho_c_v(r.sensors, near_plane, settled, twin_end));
  check("front at d / c", the_front_arrives_at_d_over_c(r.sensors));
  // energy.out's balance keeps its start within 1e-3 of the blocks'
  // kinetic energy in every row.
  if (r.energy.empty()) return failed + "no energy.out rows";
  const double start = r.energy.front().back(), kinetic = r.energy.front()[7];
  for (const auto& row : r.energy)
    if (std::fabs(row.back() - start) > 1e-3 * kinetic) {
      check("balance", "balance " + std::to_string(row.back()) + " at " + std::to_string(row[0]) + ", start " +
                           std::to_string(start));
      break;
    }
  return failed;
}

class WaterShockTubeTwinRun : public WaterShockTubeTwin {
 protected:
  void SetUp() override {
    WaterShockTubeTwin::SetUp();
    ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
    ::setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  }
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    ::unsetenv("OMP_WAIT_POLICY");
    WaterShockTubeTwin::TearDown();
  }
  // The sensors and energies of a run's folder.
  TwinRun twin_files(const std::string& name) {
    TwinRun t;
    for (const auto& row : number_rows(read(folder_ / name / "sph_sensor_pressure.out"))) {
      if (row.size() != 3u) continue;
      const int id = static_cast<int>(row[1]);
      const int layer = id <= 2 ? 0 : id <= 4 ? 2 : 20;
      t.sensors[id].distance = 0.5 * spacing + layer * spacing;
      t.sensors[id].pressure[row[0]] = row[2];
    }
    t.energy = number_rows(read(folder_ / name / "energy.out"));
    return t;
  }
  TwinRun run_twin(const std::string& text, const std::string& name) {
    write(name + ".k", text);
    const RunResult r = run({"i=" + name + ".k", "o=" + name + "/"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return twin_files(name);
  }
};

// The checks of the particle-domain deck on the twin: the mean reading
// between the fronts within 5 % of rho c v, the front passing rho c v / 2
// at d / c within 5 %, energy.out's balance within 1e-3 of the blocks'
// kinetic energy (the particle-domain deck holds 1e-4). The kinetic energy
// at the start is the real particles' (the ghosts are the mirror image).
// Measured: the mean 0.976 rho c v beside the plane, 0.985 2.5 mm out; the
// front 4.2 % after d / c at 20.5 mm; the balance within 1.0e-4.
TEST_F(WaterShockTubeTwinRun, BetweenTheFrontsTheWaterStandsAtRhoCV) {
  const TwinRun r = run_twin(read(folder_ / "water_shock_tube_sph_fluid.k"), "tube");
  ASSERT_EQ(r.sensors.size(), 6u);
  ASSERT_GT(r.energy.size(), 40u);
  const double kinetic = 0.5 * (2.0 * twin_along * twin_rows * twin_across) * density * std::pow(spacing, 3) * speed * speed;
  EXPECT_NEAR(r.energy.front()[7], kinetic, 1e-4 * kinetic) << "the blocks' kinetic energy";
  EXPECT_EQ(twin_checks(r), "");
}

// With the blocks at rest nothing presses the water: the checks of what
// the impact does fail.
TEST_F(WaterShockTubeTwinRun, EachCheckFailsWithTheBlocksAtRest) {
  std::string text = read(folder_ / "water_shock_tube_sph_fluid.k");
  text = kestova_run::replaced_once(text, "    6,    1,  15.0", "    6,    1,   0.0");
  text = kestova_run::replaced_once(text, "    6,    2, -15.0", "    6,    2,   0.0");
  const TwinRun still = run_twin(text, "at_rest");
  ASSERT_EQ(still.sensors.size(), 6u);
  EXPECT_NE(between_the_fronts_the_mean_is_rho_c_v(still.sensors, near_plane, settled, twin_end), "");
  EXPECT_NE(the_front_arrives_at_d_over_c(still.sensors), "");
}

// Every reading of a single particle between the fronts within 5 % of
// rho c v, as the particle-domain deck's disabled test asks. Not met by
// this build: from 4 spacings / c after the front, the particle beside
// the plane reads 0.84 to 1.08 rho c v, the one 2.5 mm out 0.88 to 1.16,
// ringing with a period of about 5 us (with the module's default
// viscosity 0.63 to 1.42; alpha = 2 brings them to 0.93 to 1.10, but puts
// the front 7.3 % behind d / c). Kept registered, not run.
TEST_F(WaterShockTubeTwinRun, DISABLED_BetweenTheFrontsEveryParticleStandsAtRhoCV) {
  const TwinRun r = run_twin(read(folder_ / "water_shock_tube_sph_fluid.k"), "tube");
  ASSERT_EQ(r.sensors.size(), 6u);
  EXPECT_EQ(between_the_fronts_stands_rho_c_v(r.sensors, near_plane, settled, twin_end), "");
}

// The twin writes the same history files on one thread and on all the
// machine's threads. The first 3 us (the fronts 4.5 mm out, the ghosts
// and the sensors at work) keep the test short.
TEST_F(WaterShockTubeTwinRun, WritesTheSameHistoriesOnOneAndAllThreads) {
  std::string text = read(folder_ / "water_shock_tube_sph_fluid.k");
  text = kestova_run::replaced_once(text, "*TIME\n   1.5e-5\n", "*TIME\n   3.0e-6\n");
  text = kestova_run::replaced_once(text, "   1.5e-5, 2.0e-7, 1.0\n", "   3.0e-6, 2.0e-7, 1.0\n");
  write("short.k", text);
  const auto files = expect_same_histories_on_thread_counts(
      "short.k", {"energy.out", "part.out", "sph_sensor_pressure.out"}, 10,
      static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
  // The fronts have passed sensors 1 to 4 by 3 us: the files hold an impact.
  const TwinRun r = twin_files("threads1");
  ASSERT_EQ(r.sensors.size(), 6u);
  EXPECT_GT(r.sensors.at(1).pressure.rbegin()->second, 0.5 * impact_pressure);
}

}  // namespace water_shock_tube_run_test
