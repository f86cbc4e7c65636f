// The particle step through the program: energy kept by a detonation in a
// closed box and by a soil column settling under gravity, the same
// "particle_domain.out" on any thread count, particles leaving through
// open faces and at the domain's end time, and the stops of what this
// build does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;

// energy.out columns (after the time): 17 particle internal, 18 particle
// kinetic, 20 flux, last the balance. particle_domain.out: 1 time, 2..6
// gas columns, 7..10 soil, 15 flux, 29 the collision count.
class ParticleStepRun : public PassiveKestovaRun {
 protected:
  std::vector<std::vector<double>> rows(const std::string& file, const std::string& folder = ".") {
    return kestova_run::number_rows(read(folder_ / folder / file));
  }
  std::string deck(const std::string& name) {
    copy_deck(name, "particles");
    return read(folder_ / name);
  }
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    PassiveKestovaRun::TearDown();
  }
  void expect_thrown_soil_keeps_its_balance(bool device);
  void expect_air_through_sand_keeps_its_balance(bool device);
  static std::string pressed_soil(std::string text) {
    const std::string end = "*TIME\n   6.0e-4";
    text.replace(text.find(end), end.size(), "*TIME\n   2.4e-4");
    return text;
  }
  static std::string sand_without_plate(const std::string& text) {
    return kestova_run::replaced_once(text, "  100,    0, 3000", "    0,    0, 3000");
  }
};

TEST_F(ParticleStepRun, AChargeInAClosedAirBoxKeepsItsEnergy) {
  deck("he_in_closed_box.k");
  copy_deck("cube.inc", "particles");
  const RunResult r = run({"i=he_in_closed_box.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto energy = rows("energy.out");
  ASSERT_GE(energy.size(), 8u);
  const double total = energy[0].back();
  for (const auto& row : energy) EXPECT_NEAR(row.back(), total, 1e-4 * total) << "time " << row[0];
  // The charge burns: its unreleased energy turns into hot gas that
  // heats and pushes the air, and the gas particles collide.
  const auto domain = rows("particle_domain.out");
  ASSERT_GE(domain.size(), 5u);
  EXPECT_LT(domain.back()[5], 0.9 * domain.front()[5]) << "chemical energy released";
  EXPECT_GT(domain.back()[1] + domain.back()[2], 10.0 * (domain.front()[1] + domain.front()[2])) << "air energy";
  EXPECT_GT(domain.back()[28], domain.front()[28]) << "running collision count";
  for (const auto& row : domain) EXPECT_EQ(row.size(), 29u);
}

TEST_F(ParticleStepRun, ASoilColumnSettlingUnderGravityKeepsItsEnergy) {
  // The energy the grains gain (kinetic, springs) is the work of gravity:
  // the balance moves by less than 1 % of it.
  deck("soil_column.k");
  const RunResult r = run({"i=soil_column.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto energy = rows("energy.out");
  ASSERT_GE(energy.size(), 10u);
  const auto& last = energy.back();
  const double gained = last[17] + last[18];
  EXPECT_GT(gained, 0.1) << "the column fell";
  EXPECT_NEAR(last.back(), energy[0].back(), 0.01 * gained);
  const auto domain = rows("particle_domain.out");
  ASSERT_FALSE(domain.empty());
  EXPECT_GT(domain.back()[7], 0.0) << "the grains press on each other";
  EXPECT_LT(domain.back()[24], 0.0) << "the soil moves down";
}

void ParticleStepRun::expect_thrown_soil_keeps_its_balance(bool device) {
  // 1,000 grains hit the floor at 30 m/s and bounce, at the default step.
  struct Case {
    const char* what;
    const char* soil;  // the *PARTICLE_SOIL material line(s)
    const char* end;   // end time: past the bounce
    size_t rows;       // energy.out rows at least (one every 2e-5 s)
  };
  const Case cases[] = {
      // A grain that its neighbours press beyond a reflecting face is
      // pushed back by the face's spring: mirroring it within one step
      // changed the energy of its springs without work (+2 %).
      {"soft grains (grain stiffness 2.5e7)", "USER, 2\n1620.0, 2.5e7, 0.5, 0.0, 0.6, 1.0", "6.0e-4", 25},
      // Grains as stiff as the built-in dry sand, 20 times stiffer, and
      // without friction or damping (as dry sand acted while its shear cap
      // was 0): the block squeezed between the walls gained 4 % from the
      // time integration while the step let a grain contact last some
      // five steps; the step now follows the grains' contacts.
      {"stiff frictionless sand", "USER, 2\n1620.0, 5.0e8, 0.0, 0.0, 0.6, 1.0", "3.0e-4", 13},
  };
  const std::string text = deck("soil_thrown_at_floor.k");
  const std::string soil = "USER, 2\n1620.0, 2.5e7, 0.5, 0.0, 0.6, 1.0", end = "*TIME\n   6.0e-4";
  ASSERT_NE(text.find(soil), std::string::npos);
  ASSERT_NE(text.find(end), std::string::npos);
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "thrown" + std::to_string(++index);
    std::string variant = text;
    variant.replace(variant.find(soil), soil.size(), c.soil);
    variant.replace(variant.find(end), end.size(), std::string("*TIME\n   ") + c.end);
    const RunResult r = run_particle_deck(variant, name, device);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto energy = rows("energy.out", name);
    ASSERT_GE(energy.size(), c.rows);
    const double total = energy[0].back();
    double springs = 0.0;
    for (const auto& row : energy) {
      EXPECT_NEAR(row.back(), total, 0.01 * total) << "time " << row[0];
      springs = std::max(springs, row[17]);
    }
    EXPECT_GT(springs, 0.05 * total) << "the impact compresses the springs";
    const auto domain = rows("particle_domain.out", name);
    ASSERT_FALSE(domain.empty());
    // Every grain moves down at 30 m/s: kinetic energy |P| 30 / 2.
    EXPECT_NEAR(energy[0][18], -0.5 * domain.front()[24] * 30.0, 0.01 * total) << "thrown down";
    EXPECT_GT(domain.back()[24], 0.0) << "bounced back up";
  }
}

TEST_F(ParticleStepRun, SoilThrownAtAReflectingFloorKeepsItsBalance) { expect_thrown_soil_keeps_its_balance(false); }

void ParticleStepRun::expect_air_through_sand_keeps_its_balance(bool device) {
  // The air and sand of air_and_soil_on_plate.k without the plate: the air
  // piles up against the far face and its shock runs back through the
  // sand. A grain holds no internal energy, so what the collision rule
  // left on the grains was energy made from nothing: 1.5e-4, 0.8e-4 and
  // 0.7e-4 of the total on seeds 1 to 3. Now 2.3e-5 on each, the rounding
  // of the single-precision particle state.
  const std::string text = sand_without_plate(deck("air_and_soil_on_plate.k"));
  for (int seed : {1, 2}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string name = "sand" + std::to_string(seed);
    const RunResult r = run_particle_deck(kestova_run::with_seed(text, seed), name, device);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto energy = rows("energy.out", name);
    ASSERT_GE(energy.size(), 20u);
    const double total = energy[0].back();
    for (const auto& row : energy) EXPECT_NEAR(row.back(), total, 5e-5 * total) << "time " << row[0];
    const auto domain = rows("particle_domain.out", name);
    ASSERT_GE(domain.size(), 2u);
    // The sand's energy: kinetic, springs, and what its friction and
    // damping have dissipated (dry sand's grain friction takes a share).
    const auto sand = [](const std::vector<double>& row) { return row[6] + row[7] + row[8] + row[9]; };
    EXPECT_GT(sand(domain.back()), 1.05 * sand(domain.front())) << "the air's collisions stir the sand";
  }
}

TEST_F(ParticleStepRun, AirStreamingThroughSandKeepsItsBalance) { expect_air_through_sand_keeps_its_balance(false); }

TEST_F(ParticleStepRun, ThrownSoilHasTheSameHistoriesOnAnyThreadCount) {
  // The grain springs of a block pressed into the floor and the walls,
  // up to the height of the impact.
  write("pressed.k", pressed_soil(deck("soil_thrown_at_floor.k")));
  expect_same_histories_on_thread_counts("pressed.k", {"particle_domain.out", "energy.out"}, 10, 4);
}

TEST_F(ParticleStepRun, TheDomainHistoryIsTheSameOnAnyThreadCount) {
  deck("he_in_closed_box.k");
  copy_deck("cube.inc", "particles");
  expect_same_histories_on_thread_counts("he_in_closed_box.k", {"particle_domain.out", "energy.out"}, 4);
}

// At the default thread grain the loops of the step above it time the
// calling thread against the team, trying each way twice at the start and
// again now and then: a charge buried in 20,000 particles of sand under a
// plate runs its springs, integration, gas collisions and soil contact
// both ways within the run, and its histories are the same on 1 and 4
// threads. The run report lists the particle phases only when asked to.
TEST_F(ParticleStepRun, TheTimedTeamChoicesLeaveTheHistoriesAsOnOneThread) {
  write("charge.k",
      "*UNIT_SYSTEM\n"
      "SI\n"
      "*COMPONENT_BOX\n"
      "\"Plate\"\n"
      "1, 1, 3, 3, 1, 0\n"
      "-0.05, -0.05, 0.02, 0.05, 0.05, 0.03\n"
      "*PART\n"
      "\"Plate\"\n"
      "1, 1\n"
      "*MAT_ELASTIC\n"
      "\"Aluminium\"\n"
      "1, 2700.0, 7.0e10, 0.3\n"
      "*PARTICLE_DOMAIN\n"
      "100, 0, 20000\n"
      "-0.1, -0.1, -0.12, 0.1, 0.1, 0.05\n"
      "1, 1, 1, 1, 1, 1\n"
      "*PARTICLE_AIR\n"
      "1\n"
      "AIR\n"
      "*PARTICLE_SOIL\n"
      "2\n"
      "USER, 2\n"
      "1620.0, 5.0e8, 0.0, 0.0, 0.6, 1.0\n"
      "*GEOMETRY_BOX\n"
      "2\n"
      "-0.1, -0.1, -0.12, 0.1, 0.1, 0.0\n"
      "*PARTICLE_HE\n"
      "3\n"
      "TNT, 3\n"
      "*GEOMETRY_SPHERE\n"
      "3\n"
      "0.0, 0.0, -0.05, 0.015\n"
      "*PARTICLE_DETONATION\n"
      "10\n"
      "0.0, 0.0, -0.05, 0.0\n"
      "*TIME\n"
      "2e-06\n"
      "*OUTPUT\n"
      "1.0, 1.0e-9, 1.0\n"
      "*END\n"
  );
  std::map<std::string, std::string> first;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    ::setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    if (threads > 1) ::setenv("KESTOVA_PARTICLE_PHASE_TIMES", "1", 1);
    const std::string out = "threads" + std::to_string(threads);
    const RunResult r = run({"i=charge.k", "o=" + out + "/"});
    ::unsetenv("OMP_NUM_THREADS");
    ::unsetenv("KESTOVA_PARTICLE_PHASE_TIMES");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("PARTICLE PHASES") != std::string::npos, threads > 1) << r.output;
    for (const char* phase : {"grain springs", "gas collisions", "soil contact", "binning"})
      EXPECT_EQ(r.output.find(phase) != std::string::npos, threads > 1) << phase;
    for (const char* f : {"particle_domain.out", "energy.out"}) {
      const std::string text = read(folder_ / out / f);
      ASSERT_GT(kestova_run::number_rows(text).size(), 20u) << f;
      if (threads == 1) first[f] = text;
      else EXPECT_TRUE(text == first[f]) << f << " differs between 1 and 4 threads";
    }
  }
  // The sand takes the blast: its kinetic energy (column 7) grows.
  const auto domain = rows("particle_domain.out", "threads1");
  EXPECT_GT(domain.back()[6], 10.0 * domain.front()[6] + 1.0);
}

TEST_F(ParticleStepRun, ParticlesLeavingTakeTheirEnergyIntoTheFlux) {
  // Open faces: the air escapes, its energy moves to the flux once; after
  // the domain's end time every particle has left and no row is written.
  std::string text = deck("he_in_closed_box.k");
  copy_deck("cube.inc", "particles");
  const std::string closed = "    1,    1,    1,    1,    1,    1", count = "    0,    0, 4000";
  text.replace(text.find(closed), closed.size(), "    0,    0,    0,    0,    0,    0");
  text.replace(text.find(count), count.size(), "    0,    0, 4000, 0, 0, 0, 0, 6.0e-6");
  write("open.k", text);
  const RunResult r = run({"i=open.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto energy = rows("energy.out");
  ASSERT_GE(energy.size(), 8u);
  const double total = energy[0].back();
  for (const auto& row : energy) EXPECT_NEAR(row.back(), total, 1e-4 * total) << "time " << row[0];
  const auto& last = energy.back();
  EXPECT_EQ(last[17], 0.0) << "no particle left in the domain";
  EXPECT_EQ(last[18], 0.0);
  EXPECT_NEAR(last[20], total, 1e-4 * total) << "the flux holds it all";
  for (const auto& row : rows("particle_domain.out")) EXPECT_LE(row[0], 6.0e-6) << "no row after the end time";
  // Still air escaping through open faces: what leaves is in the flux,
  // counted once (not also in the particles' sums of its last update).
  copy_deck("air_box.k", "particles");
  const RunResult air = run({"i=air_box.k", "o=air/"});
  ASSERT_EQ(air.exit_code, 0) << air.output;
  const auto air_rows = rows("energy.out", "air");
  ASSERT_GE(air_rows.size(), 8u);
  EXPECT_GT(air_rows.back()[20], 0.01 * air_rows[0].back()) << "air has left";
  for (const auto& row : air_rows) EXPECT_NEAR(row.back(), air_rows[0].back(), 1e-4 * air_rows[0].back());
}

TEST_F(ParticleStepRun, AHighExplosiveWithABurnCurveStops) {
  // The host step burns no charge by a burn curve: such a charge would
  // silently never release its energy.
  std::string text = deck("he_in_closed_box.k");
  copy_deck("cube.inc", "particles");
  const std::string from = "TNT, 7";
  text.replace(text.find(from), from.size(), "TNT, 7, 0.0, 9\n*CURVE\n\"burn\"\n9\n0.0, 0.0\n1.0, 1.0");
  write("stop.k", text);
  const RunResult r = run({"i=stop.k"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find(" Error: *PARTICLE_HE with a burn curve is not available in this build"), std::string::npos)
      << r.output;
}

// two_charges.k: the second charge, which the detonation point leaves
// unreached, is lit only by the hot gas of the first's blast, its ignition
// temperature 350 K; at 5,000 K it is never lit. (No search meets an unlit
// charge particle, so the collisions alone never tested it.) Both keep
// energy.out's balance; the histories are the same on 1 and 4 threads.
TEST_F(ParticleStepRun, HotGasLightsAChargeAboveItsIgnitionTemperature) {
  const std::string text = deck("two_charges.k");
  copy_deck("cube.inc", "particles");
  const std::string warm = "TNT, 8, 350.0";
  ASSERT_NE(text.find(warm), std::string::npos);
  std::string hot = text;
  hot.replace(hot.find(warm), warm.size(), "TNT, 8, 5000.0");
  write("cold_lit.k", hot);
  struct Case {
    const char* temperature;
    std::vector<std::vector<double>> domain, energy;
    bool lit;
  };
  auto files = expect_same_histories_on_thread_counts("two_charges.k", {"particle_domain.out", "energy.out"}, 20, 4);
  const RunResult r = run({"i=cold_lit.k", "o=cold/"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Case cases[] = {
      {"350 K", kestova_run::number_rows(files["particle_domain.out"]), kestova_run::number_rows(files["energy.out"]),
       true},
      {"5000 K", rows("particle_domain.out", "cold"), rows("energy.out", "cold"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.temperature);
    ASSERT_GE(c.domain.size(), 20u);
    // The first charge has burned by 2 us; what is left is the second's.
    const double start = c.domain.front()[5], second = c.domain[4][5];
    EXPECT_GT(second, 0.2 * start);
    EXPECT_LT(second, 0.5 * start);
    EXPECT_EQ(c.domain.back()[5], c.lit ? 0.0 : second);
    const double total = c.energy.front().back();
    for (const auto& row : c.energy) EXPECT_NEAR(row.back(), total, 1e-4 * total) << "time " << row[0];
  }
}

// burning_charge_ends.k on the device: its charge burns over 3 us and the
// domain ends at 2 us, while much of it is partly burned. Every particle
// leaves then and the flux takes what each holds: a partly burned charge
// particle has put the burned part of its release into its motion and
// internal energy, so only the unburned part is still to come. The balance
// holds through the end; the flux holds it all after it. (Counting the
// whole release booked the burned part twice: the balance rose by it.)
TEST_F(ParticleStepRun, AChargeLeavingPartlyBurnedKeepsTheBalance) {
  deck("burning_charge_ends.k");
  copy_deck("cube.inc", "particles");
  ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
  const RunResult r = run({"i=burning_charge_ends.k"});
  ::unsetenv("KESTOVA_EMULATED_GPUS");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto domain = rows("particle_domain.out");
  ASSERT_GE(domain.size(), 6u);
  const double charge = domain.front()[5], left = domain.back()[5];
  EXPECT_LE(domain.back()[0], 2.0e-6) << "no row after the end time";
  EXPECT_GT(left, 0.1 * charge) << "partly burned at the end";
  EXPECT_LT(left, 0.9 * charge) << "partly burned at the end";
  const auto energy = rows("energy.out");
  ASSERT_GE(energy.size(), 12u);
  const double total = energy[0].back();
  for (const auto& row : energy) EXPECT_NEAR(row.back(), total, 1e-4 * total) << "time " << row[0];
  const auto& last = energy.back();
  EXPECT_GT(last[0], 2.0e-6);
  EXPECT_EQ(last[17], 0.0) << "no particle left in the domain";
  EXPECT_EQ(last[18], 0.0);
  EXPECT_NEAR(last[20], total, 1e-4 * total) << "the flux holds it all";
}

// The soil decks with their particles stepped on one emulated device: the
// host's checks hold unchanged (the device keeps its own collision
// partners, flow cells and friction without a carried spring, so the paths
// agree in integrals, not row by row), and the histories are the same on
// one host thread and on all of them.
TEST_F(ParticleStepRun, OnTheDeviceThrownSoilKeepsItsBalance) { expect_thrown_soil_keeps_its_balance(true); }

TEST_F(ParticleStepRun, OnTheDeviceAirStreamingThroughSandKeepsItsBalance) {
  expect_air_through_sand_keeps_its_balance(true);
}

TEST_F(ParticleStepRun, OnTheDeviceTheSoilDecksAreTheSameOnOneAndAllThreads) {
  ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
  const int all = std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
  write("pressed.k", "*GPU\n0, 0, 1\n" + pressed_soil(deck("soil_thrown_at_floor.k")));
  expect_same_histories_on_thread_counts("pressed.k", {"particle_domain.out", "energy.out"}, 10, all);
  write("sand.k", "*GPU\n0, 0, 1\n" + kestova_run::with_seed(sand_without_plate(deck("air_and_soil_on_plate.k")), 1));
  expect_same_histories_on_thread_counts("sand.k", {"particle_domain.out", "energy.out"}, 15, all);
}

}  // namespace
