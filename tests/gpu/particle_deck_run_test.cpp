// The discrete particle step on one emulated device (*GPU switch 3) beside
// the host run of the same deck, through the program: a TNT charge in a
// closed box of air keeps its total on both paths, and the two agree in
// the integrals (the totals of "particle_domain.out" and the particles'
// energies of "energy.out"); a column of soil settles as on the host within
// the difference of the friction models; SPH-type particles step as on the
// host.
//
// Tolerance: the device keeps its own collision partners (mutual choice,
// one thread a particle) and its own flow cells (the hash grid's), so the
// paths agree pair by pair neither in the share between air and charge nor
// in the flow and thermal parts; each keeps the total, so the totals agree
// within the 1e-4 either keeps (about ten times the rounding of the
// single-precision sums over 4,000 particles).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::number_rows;
using kestova_run::RunResult;

// particle_domain.out: 2..6 the air's flow and thermal, the charge's flow
// and thermal, and the chemical energy.
double domain_total(const std::vector<double>& row) { return row[1] + row[2] + row[3] + row[4] + row[5]; }

class ParticleDeckOnDevice : public kestova_run::PassiveKestovaRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    PassiveKestovaRun::TearDown();
  }
  RunResult run_deck(const std::string& deck, const std::string& from, bool device) {
    for (const std::string& file : {deck, std::string("cube.inc")})
      if (!std::filesystem::exists(folder_ / file)) copy_deck(file, from);
    return run_particle_deck(read(folder_ / deck), device ? "device" : "host", device);
  }
  std::string read_deck(const std::string& deck) {
    copy_deck(deck, "particles");
    return read(folder_ / deck);
  }
  std::vector<std::vector<double>> rows(const std::string& name, const std::string& file) {
    return number_rows(read(folder_ / name / file));
  }
};

TEST_F(ParticleDeckOnDevice, DetonationBoxKeepsItsTotalAndAgreesWithTheHostInIntegrals) {
  const RunResult host = run_deck("detonation_box.k", "particles", false);
  ASSERT_EQ(host.exit_code, 0) << host.output;
  const RunResult device = run_deck("detonation_box.k", "particles", true);
  ASSERT_EQ(device.exit_code, 0) << device.output;
  EXPECT_NE(read(folder_ / "device" / "kestova.info").find("Particle blast              on"), std::string::npos);
  const auto h = rows("host", "particle_domain.out"), d = rows("device", "particle_domain.out");
  ASSERT_GE(h.size(), 20u);
  ASSERT_EQ(d.size(), h.size());
  const double start = domain_total(h.front());
  EXPECT_NEAR(domain_total(d.front()), start, 1e-4 * start);
  bool differs = false;
  for (size_t r = 0; r < h.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    ASSERT_EQ(d[r].size(), 29u);
    EXPECT_EQ(d[r][0], h[r][0]);
    EXPECT_NEAR(domain_total(h[r]), start, 1e-4 * start);
    EXPECT_NEAR(domain_total(d[r]), start, 1e-4 * start);
    EXPECT_EQ(d[r][14], 0.0);  // no flux out of the closed box
    EXPECT_EQ(d[r][15], 0.0);  // and no face work
    // Momentum at the level of the thermal noise (as the host's test):
    // |sum m v| below 5 sqrt(2 M K / N).
    const double mass = 1.2 * 1e-3 + 1630.0 * 4.0 / 3.0 * M_PI * 1e-6;
    double p2 = 0.0;
    for (int c = 0; c < 3; ++c) {
      const double p = d[r][16 + c] + d[r][19 + c] + d[r][22 + c] + d[r][25 + c];
      p2 += p * p;
    }
    EXPECT_LT(std::sqrt(p2), 5.0 * std::sqrt(2.0 * mass * domain_total(d[r]) / 4000.0));
    differs = differs || d[r][1] != h[r][1];
    // The charge's energy reaches the air as on the host, less what the
    // mutual choice of partners leaves out at the products' edge (one
    // collision a particle a step, a pair only when both choose it): the
    // air's energy within 75 % to 110 % of the host's once the charge has
    // burned (measured 81 % to 98 %; 61 % when air met the products only
    // where they overlapped).
    if (d[r][0] > 2e-6) {
      EXPECT_GT(d[r][1] + d[r][2], 0.75 * (h[r][1] + h[r][2]));
      EXPECT_LT(d[r][1] + d[r][2], 1.1 * (h[r][1] + h[r][2]));
    }
  }
  EXPECT_TRUE(differs) << "the device run is the host's";
  // The whole charge burned on the device too.
  EXPECT_GT(d.front()[5], 0.5 * start);
  EXPECT_EQ(d.back()[5], 0.0);
  // energy.out: the particles' internal and kinetic energies add up to the
  // host's, and the balance column is kept.
  const auto he = rows("host", "energy.out"), de = rows("device", "energy.out");
  ASSERT_EQ(de.size(), he.size());
  ASSERT_GE(de.size(), 2u);
  for (size_t r = 0; r < he.size(); ++r) {
    SCOPED_TRACE("energy.out row " + std::to_string(r));
    const size_t k = he[r].size() - 1;
    EXPECT_NEAR(de[r][17] + de[r][18], he[r][17] + he[r][18], 1e-4 * start);
    EXPECT_NEAR(de[r][k], he[r][k], 1e-4 * start);
  }
}

// Air streaming onto a free plate with the particles stepped on the device:
// the gas impulse reaches the plate (it stayed at rest when the device's
// update skipped the nodal loads) and energy.out's balance holds as on the
// host (3e-5 of the total: five digits a row).
TEST_F(ParticleDeckOnDevice, AirPushesAPlateAndKeepsTheEnergyBalance) {
  const RunResult r = run_deck("air_on_plate.k", "particles", true);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto energy = rows("device", "energy.out");
  ASSERT_GE(energy.size(), 15u);
  const double total = energy[0].back();
  double plate = 0.0, exchange = 0.0;
  for (const auto& row : energy) {
    EXPECT_NEAR(row.back(), total, 3e-5 * total) << "time " << row[0];
    plate = std::max(plate, row[1] + row[7]);
    exchange = std::min(exchange, row[16]);
  }
  EXPECT_GT(plate, 1.0) << "the plate is pushed";
  EXPECT_LT(std::fabs(exchange), 0.15 * plate);
  const auto domain = rows("device", "particle_domain.out");
  ASSERT_GE(domain.size(), 10u);
  EXPECT_LT(domain.back()[16], 0.5 * domain.front()[16]);  // the air's x momentum went to the plate
}

// Air on a plate (gas sums, nodal loads) and the soil column (gravity's
// work on the grains): the same files on one and four host threads.
TEST_F(ParticleDeckOnDevice, TheDeviceRunIsTheSameOnOneAndSeveralHostThreads) {
  ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
  for (const std::string deck : {"air_on_plate.k", "soil_column.k"}) {
    SCOPED_TRACE(deck);
    write(deck, "*GPU\n0, 0, 1\n" + read_deck(deck));
    expect_same_histories_on_thread_counts(deck, {"energy.out", "particle_domain.out", "part.out"}, 7, 4);
  }
}

// A column of grains settling under gravity on the device beside the host
// run. Before the grains touch, the two runs are the same to the digits
// of the files. In contact the device's friction keeps no tangential
// spring from step to step (no pair state stays on the device), so the
// column slips a little more and settles a little faster: gravity's work
// (the soil's columns together) within 3 % of the host's and the soil's
// momentum within 6 % over the run (measured 2.0 % and 4.2 %); each path
// keeps energy.out's balance within 1 % of that work (the host test's
// bound). The grains' step bound comes back from the device: the step
// falls below the step of the free fall once they press on each other.
TEST_F(ParticleDeckOnDevice, SoilColumnSettlesAsOnTheHostWithinTheFrictionModelsDifference) {
  const RunResult host = run_deck("soil_column.k", "particles", false);
  ASSERT_EQ(host.exit_code, 0) << host.output;
  const RunResult device = run_deck("soil_column.k", "particles", true);
  ASSERT_EQ(device.exit_code, 0) << device.output;
  const auto h = rows("host", "particle_domain.out"), d = rows("device", "particle_domain.out");
  ASSERT_GE(h.size(), 8u);
  ASSERT_EQ(d.size(), h.size());
  // particle_domain.out: 6..9 the soil's kinetic, spring, friction and
  // damping energies, 24 its z momentum.
  const auto fall = [](const std::vector<double>& row) { return row[6] + row[7] + row[8] + row[9]; };
  for (size_t r = 0; r < h.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    ASSERT_EQ(d[r].size(), 29u);
    if (h[r][8] == 0.0) {  // no friction yet: the grains fall freely
      EXPECT_NEAR(fall(d[r]), fall(h[r]), 1e-4 * fall(h[r]));
      EXPECT_NEAR(d[r][24], h[r][24], 1e-4 * std::fabs(h[r][24]));
    }
    EXPECT_NEAR(fall(d[r]), fall(h[r]), 0.03 * fall(h[r]));
    EXPECT_NEAR(d[r][24], h[r][24], 0.06 * std::fabs(h[r][24]));
  }
  EXPECT_EQ(h[0][7], 0.0) << "the grains start apart";
  EXPECT_GT(d.back()[7], 0.0) << "the grains press on each other";
  EXPECT_GT(d.back()[8], 0.0) << "and rub";
  for (const std::string name : {"host", "device"}) {
    SCOPED_TRACE(name);
    const auto energy = rows(name, "energy.out");
    ASSERT_GE(energy.size(), 10u);
    const double gained = energy.back()[17] + energy.back()[18];
    EXPECT_GT(gained, 0.1);
    for (const auto& row : energy) EXPECT_NEAR(row.back(), energy[0].back(), 0.01 * gained) << "time " << row[0];
    const auto steps = rows(name, "dt.out");
    ASSERT_GE(steps.size(), 100u);
    double smallest = steps[0][1];
    for (size_t k = 0; k + 1 < steps.size(); ++k) smallest = std::min(smallest, steps[k][1]);
    EXPECT_LT(smallest, 0.9 * steps[0][1]) << "the grains' contacts bound the step";
  }
}

// detonation_box.k with its charge burning by a burn curve of 3 us (and an
// ignition temperature no gas reaches): lit by the front as the host's
// charge, each particle burns over 3 us instead of at once. The device run
// keeps the total of the host's run of detonation_box.k (the same charge
// releases the same energy), row by row within 1e-4, and still holds 30 %
// of its charge's energy when the host's charge has burned, none once its
// burn time has passed after that.
TEST_F(ParticleDeckOnDevice, AChargeWithABurnCurveBurnsOverItsBurnTime) {
  const RunResult host = run_deck("detonation_box.k", "particles", false);
  ASSERT_EQ(host.exit_code, 0) << host.output;
  const auto h = rows("host", "particle_domain.out");
  write("burning_box.k", kestova_run::replaced_once(
                             kestova_run::replaced_once(read(folder_ / "detonation_box.k"), "TNT, 7\n",
                                                        "TNT, 7, 1.0e5, 5\n"),
                             "*END", "*CURVE\n\"burn time\"\n5\n0.0, 3.0e-6\n1.0, 3.0e-6\n*END"));
  const RunResult device = run_deck("burning_box.k", "particles", true);
  ASSERT_EQ(device.exit_code, 0) << device.output;
  const auto d = rows("device", "particle_domain.out");
  ASSERT_GE(d.size(), 20u);
  const double start = domain_total(h.front()), charge = d.front()[5];
  EXPECT_GT(charge, 0.9 * start);
  // The time the host's charge has burned by.
  double burned = 0.0;
  for (const auto& row : h)
    if (burned == 0.0 && row[5] == 0.0) burned = row[0];
  ASSERT_GT(burned, 0.0);
  bool half_left = false;
  for (const auto& row : d) {
    SCOPED_TRACE("time " + std::to_string(row[0]));
    EXPECT_NEAR(domain_total(row), start, 1e-4 * start);
    if (row[0] >= burned && row[0] < burned + 5e-7 && row[5] > 0.3 * charge) half_left = true;
    if (row[0] > burned + 3.5e-6) {
      EXPECT_EQ(row[5], 0.0);
    }
  }
  EXPECT_TRUE(half_left) << "the charge burns over its burn time";
  const auto energy = rows("device", "energy.out");
  for (const auto& row : energy) EXPECT_NEAR(row.back(), energy[0].back(), 1e-4 * start) << "time " << row[0];
}

// Two charges 40 mm apart in the closed box: the first lit by a point
// whose range (15 mm) leaves the second unreached, the second with an
// ignition temperature. Its particles light when the gas around them
// (the device step's thermal measure) is hotter than that: at 350 K the
// blast of the first lights the whole second charge within the run, at
// 5,000 K none of it. Both runs keep the host run's total within 1e-4.
TEST_F(ParticleDeckOnDevice, HotGasLightsAChargeAboveItsIgnitionTemperature) {
  const std::string text = kestova_run::replaced_once(
      kestova_run::replaced_once(kestova_run::replaced_once(read_deck("detonation_box.k"), "TNT, 7\n",
                                                            "TNT, 7\n*PARTICLE_HE\n    3\nTNT, 8, @\n"),
                                 "  0.05, 0.05, 0.05, 0.010\n",
                                 "  0.03, 0.05, 0.05, 0.010\n*GEOMETRY_SPHERE\n    8\n  0.07, 0.05, 0.05, 0.008\n"),
      "  0.05, 0.05, 0.05, 0.0\n", "  0.03, 0.05, 0.05, 0.0, 0.015\n");
  write("two_charges.k", kestova_run::replaced_once(text, "@", "350.0"));
  const RunResult host = run_deck("two_charges.k", "particles", false);
  ASSERT_EQ(host.exit_code, 0) << host.output;
  const double start = domain_total(rows("host", "particle_domain.out").front());
  struct Case {
    const char* temperature;
    bool lit;
  };
  for (const Case c : {Case{"350.0", true}, Case{"5000.0", false}}) {
    SCOPED_TRACE(c.temperature);
    write("two_charges.k", kestova_run::replaced_once(text, "@", c.temperature));
    const RunResult device = run_deck("two_charges.k", "particles", true);
    ASSERT_EQ(device.exit_code, 0) << device.output;
    const auto d = rows("device", "particle_domain.out");
    ASSERT_GE(d.size(), 20u);
    for (const auto& row : d) EXPECT_NEAR(domain_total(row), start, 1e-4 * start) << "time " << row[0];
    // The first charge has burned by 2 us; what is left is the second's.
    const double second = d[4][5];
    EXPECT_GT(second, 0.2 * start);
    EXPECT_EQ(d.back()[5], c.lit ? 0.0 : second);
  }
}

// detonation_box.k on the device, dumped at 7.5 us and restarted from the
// dump alone: the restart hands the domain over to the device again and
// goes on there. Its rows past the dump keep the start's total within 1e-4
// and the air's energy follows the whole run's within 2 % (the device
// starts its cycle of sweep directions again, so the partners differ).
TEST_F(ParticleDeckOnDevice, ARestartFromADumpGoesOnOnTheDevice) {
  write("whole/dumping_box.k", kestova_run::replaced_once("*GPU\n0, 0, 1\n" + read_deck("detonation_box.k"),
                                                          "   1.5e-5, 5.0e-7, 1.0\n", "   1.5e-5, 5.0e-7, 7.5e-6\n"));
  ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
  const RunResult whole = run_in("whole", {"i=dumping_box.k"});
  ASSERT_EQ(whole.exit_code, 0) << whole.output;
  ASSERT_TRUE(std::filesystem::exists(folder_ / "whole" / "kestova_database1.bin"));
  std::filesystem::create_directories(folder_ / "again");
  bring_result_states("whole", "again");
  const RunResult again = run_in("again", {"d=../whole/kestova_database1.bin"});
  ASSERT_EQ(again.exit_code, 0) << again.output;
  EXPECT_NE(read(folder_ / "again" / "kestova.info").find("Particle blast              on"), std::string::npos);
  const auto w = rows("whole", "particle_domain.out"), a = rows("again", "particle_domain.out");
  ASSERT_GE(w.size(), 20u);
  ASSERT_GE(a.size(), 5u);
  const double start = domain_total(w.front());
  double air_at_dump = 0.0;
  for (const auto& row : w)
    if (row[0] <= 7.5e-6) air_at_dump = row[1] + row[2];
  size_t past = 0;
  for (const auto& row : a) {
    if (row[0] <= 7.6e-6) continue;
    ++past;
    EXPECT_NEAR(domain_total(row), start, 1e-4 * start) << "time " << row[0];
  }
  EXPECT_GE(past, 5u);
  ASSERT_NEAR(a.back()[0], w.back()[0], 1e-9);
  EXPECT_NEAR(a.back()[1] + a.back()[2], w.back()[1] + w.back()[2], 0.02 * (w.back()[1] + w.back()[2]));
  EXPECT_GT(a.back()[1] + a.back()[2], 1.5 * air_at_dump) << "the air goes on taking the charge's energy";
}

// SPH-type particles on the device beside the host run of the same deck:
// a soft metal block squashed under gravity and water settling in a closed
// box. The device computes the host's update in double sums over single
// precision values, in its own neighbour order: the SPH-type energies of
// "particle_domain.out" (kinetic, elastic, viscous, plastic) and the
// vertical momentum agree row by row within 1e-5 of each column's largest
// value (measured below 1e-7), and the device run holds the host test's
// checks: energy.out's balance within 1e-3 of the energy the particles
// gained, no sideways momentum, the floor holding the particles up.
TEST_F(ParticleDeckOnDevice, SphTypeParticlesStepAsOnTheHost) {
  for (const std::string deck : {"sph_metal_squash.k", "water_settling.k"}) {
    SCOPED_TRACE(deck);
    const RunResult host = run_deck(deck, "particles", false);
    ASSERT_EQ(host.exit_code, 0) << host.output;
    const RunResult device = run_deck(deck, "particles", true);
    ASSERT_EQ(device.exit_code, 0) << device.output;
    const auto h = rows("host", "particle_domain.out"), d = rows("device", "particle_domain.out");
    ASSERT_GE(h.size(), 8u);
    ASSERT_EQ(d.size(), h.size());
    for (const size_t c : {10u, 11u, 12u, 13u, 27u}) {
      double largest = 0.0;
      for (const auto& row : h) largest = std::max(largest, std::fabs(row[c]));
      for (size_t r = 0; r < h.size(); ++r) {
        ASSERT_EQ(d[r][0], h[r][0]);
        EXPECT_NEAR(d[r][c], h[r][c], 1e-5 * largest) << "column " << c + 1 << ", time " << h[r][0];
      }
    }
    EXPECT_GT(d.back()[10], 0.0) << "the particles move";
    const auto energy = rows("device", "energy.out");
    ASSERT_GE(energy.size(), 8u);
    const auto& last = energy.back();
    const double gained = last[16] + last[17] + last[18];
    EXPECT_GT(gained, 0.05);
    for (const auto& row : energy) EXPECT_NEAR(row.back(), energy[0].back(), 1e-3 * gained) << "time " << row[0];
    const double impulse = std::fabs(d.back()[27]);
    for (const auto& row : d) {
      EXPECT_NEAR(row[25], 0.0, 1e-6 * impulse);
      EXPECT_NEAR(row[26], 0.0, 1e-6 * impulse);
    }
  }
}

// Water at rest in its box and the squashed metal on the device: the same
// files on one and four host threads.
TEST_F(ParticleDeckOnDevice, SphTypeParticlesAreTheSameOnOneAndSeveralHostThreads) {
  ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
  for (const std::string deck : {"water_box.k", "sph_metal_squash.k"}) {
    SCOPED_TRACE(deck);
    if (!std::filesystem::exists(folder_ / "cube.inc")) copy_deck("cube.inc", "particles");
    write(deck, "*GPU\n0, 0, 1\n" + read_deck(deck));
    expect_same_histories_on_thread_counts(deck, {"energy.out", "particle_domain.out"}, 7, 4);
  }
}

}  // namespace
