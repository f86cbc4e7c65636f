// The discrete particle step on one emulated device (*GPU switch 3) beside
// the host run of the same deck, through the program: a TNT charge in a
// closed box of air keeps its total on both paths, and the two agree in
// the integrals (the totals of "particle_domain.out" and the particles'
// energies of "energy.out"); a column of soil settles as on the host within
// the difference of the friction models; what the device step cannot take
// stops the run as not available.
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
    const std::string name = device ? "device" : "host";
    const std::string text = read(folder_ / deck);
    write(name + ".k", device ? "*GPU\n0, 0, 1\n" + text : text);
    if (device)
      ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
    else
      ::unsetenv("KESTOVA_EMULATED_GPUS");
    return run({"i=" + name + ".k", "o=" + name + "/"});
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

TEST_F(ParticleDeckOnDevice, TheDeviceRunIsTheSameOnOneAndSeveralHostThreads) {
  copy_deck("air_on_plate.k", "particles");
  write("air_on_plate.k", "*GPU\n0, 0, 1\n" + read(folder_ / "air_on_plate.k"));
  ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
  expect_same_histories_on_thread_counts("air_on_plate.k", {"energy.out", "particle_domain.out", "part.out"}, 10, 4);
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

TEST_F(ParticleDeckOnDevice, WhatTheDeviceCannotStepStopsTheRun) {
  const RunResult r = run_deck("water_box.k", "particles", true);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find(" Error: SPH-type particles in the particle step on the GPU (*GPU) are not available in "
                          "this build"),
            std::string::npos)
      << r.output;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "device" / "particle_domain.out") &&
               !number_rows(read(folder_ / "device" / "particle_domain.out")).empty());
}

}  // namespace
