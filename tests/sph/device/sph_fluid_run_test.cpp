// SPH decks through the solver on an emulated device: the free fall keeps
// its energy balance with the module in place, water at rest on a floor
// carries its weight at the bottom, and a dam break under gravity gives the
// same histories on one thread and on several, for the Classic and the
// Symplectic chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "run/kestova_run.h"
#include "sph_device_run.h"

namespace {

using kestova_run::RunResult;
using sph_device_tests::SphDeviceRun;

constexpr double g = 9.81;

TEST_F(SphDeviceRun, FreeFallKeepsTheEnergyBalance) {
  copy_deck("free_fall.k", "sph");
  const RunResult r = run({"i=free_fall.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const double dt = largest_step(folder_ / "dt.out");
  ASSERT_GT(dt, 0.0);
  double mass = 0.0;
  for (const auto& row : kestova_run::number_rows(read(folder_ / "part.out")))
    if (row[1] == 1) mass = row[3];
  ASSERT_NEAR(mass, 8.0, 1e-6);
  const auto rows = kestova_run::number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(rows.size(), 40u);
  for (const auto& row : rows) {
    const double t = row[0];
    // Kinetic energy of the fall, 1/2 m (g t)^2, within a step of it; the
    // balance holds gravity's work to the rectangle rule: m g^2 dt t.
    EXPECT_NEAR(row[7], 0.5 * mass * g * g * t * t, mass * g * g * dt * t + 1e-9) << t;
    EXPECT_LE(std::fabs(row[25]), mass * g * g * dt * t + 1e-9) << "balance at " << t;
  }
  const double t_end = rows.back()[0];
  EXPECT_GT(t_end, 0.099);
  EXPECT_GT(0.5 * mass * g * g * t_end * t_end, 20.0 * mass * g * g * dt * t_end);
  EXPECT_NE(read(folder_ / "sph.info").find("  Classic SPH formulation\n"), std::string::npos);
}

TEST_F(SphDeviceRun, ParticlesRemovedAtTheSpeedLimitTakeTheirEnergyAlong) {
  // The falling cube with a speed limit of 0.3 m/s (reached at 31 ms) and
  // the box around everything as its domain: the module removes every
  // particle, the domain check leaves them removed, and the energy they had
  // leaves the balance with them.
  copy_deck("free_fall_sensors.k", "sph");
  std::string deck = read(folder_ / "free_fall_sensors.k");
  const std::string card = "*SPH_FLUID\n    0, 0, 1, 0.0, 0, 0.0, 0";
  ASSERT_NE(deck.find(card), std::string::npos);
  deck.replace(deck.find(card), card.size(), "*SPH_FLUID\n    0, 0, 1, 0.3, 3, 0.0, 0");
  write("speed_limit.k", deck);
  const RunResult r = run({"i=speed_limit.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const double dt = largest_step(folder_ / "dt.out");
  std::vector<double> water_mass;
  for (const auto& row : kestova_run::number_rows(read(folder_ / "part.out")))
    if (row[1] == 1) water_mass.push_back(row[3]);
  ASSERT_GT(water_mass.size(), 40u);
  EXPECT_NEAR(water_mass.front(), 8.0, 1e-6);
  EXPECT_EQ(water_mass.back(), 0.0) << "removed, and kept removed by the domain check";
  const auto rows = kestova_run::number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(rows.size(), 40u);
  for (const auto& row : rows)
    EXPECT_LE(std::fabs(row[25]), 8.0 * g * g * dt * row[0] + 1e-9) << "balance at " << row[0];
  EXPECT_LT(rows.back()[7], 1e-3) << "no kinetic energy left but the light block's";
}

TEST_F(SphDeviceRun, WaterAtRestCarriesItsWeightOnTheFloor) {
  copy_deck("water_at_rest.k", "sph");
  const RunResult r = run({"i=water_at_rest.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const double dt = largest_step(folder_ / "dt.out");
  double mass = 0.0, vz_end = 0.0, t_end = 0.0;
  for (const auto& row : kestova_run::number_rows(read(folder_ / "part.out")))
    if (row[1] == 1) {
      mass = row[3];
      t_end = row[0];
      vz_end = row[14];
    }
  // 576 particles of 1000 x (1.2 / 11)^2 x 0.4 / 3.5 kg.
  ASSERT_NEAR(mass, 576 * 1000.0 * (1.2 / 11) * (1.2 / 11) * (0.4 / 3.5), 1e-2);
  ASSERT_GT(t_end, 0.119);
  // The floor holds the water: its mean vertical speed stays far from free
  // fall's g t (what is left is the slow collapse of the open edges).
  EXPECT_LT(std::fabs(vz_end), 0.15 * g * t_end);
  // The bottom layer (z = 0.057) lies 0.4 below the free surface (half a
  // spacing above the top layer): rho g d, averaged over the last 90 ms,
  // within 25 % (the Classic chain has no density diffusion and leaves a
  // layer-to-layer pressure noise).
  double sum = 0.0;
  int count = 0;
  for (const auto& row : kestova_run::number_rows(read(folder_ / "sph_sensor_pressure.out")))
    if (row[1] == 1 && row[0] >= 0.03) {
      sum += row[2];
      ++count;
    }
  ASSERT_GT(count, 40);
  const double hydrostatic = 1000.0 * g * 0.4;
  EXPECT_NEAR(sum / count, hydrostatic, 0.25 * hydrostatic);
  // Gravity's work, the kinetic energy and the heat of the artificial
  // viscosity balance to the rectangle rule of the work, as in free fall.
  const auto rows = kestova_run::number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(rows.size(), 50u);
  for (const auto& row : rows) EXPECT_LE(std::fabs(row[25]), mass * g * g * dt * row[0] + 1e-9) << row[0];
  EXPECT_GT(rows.back()[21], 10.0) << "the start's waves are damped into heat";
}

TEST_F(SphDeviceRun, DamBreakUnderGravityIsTheSameOnEveryThreadCount) {
  copy_deck("dam_break.k", "sph");
  std::string deck = read(folder_ / "dam_break.k");
  const std::string gravity =
      "*CURVE\n\"Earth\"\n    5\n    0.0, 9.81\n    1.0, 9.81\n*LOAD_GRAVITY\n\"Gravity\"\n    3, 5, 0, 0\n"
      "*OUTPUT\n    1.0, 5.0e-4, 1.0\n";
  deck.replace(deck.find("*TIME\n    1.0e-3"), std::string("*TIME\n    1.0e-3").size(), gravity + "*TIME\n    0.01");
  for (const char* formulation : {"1", "101", "2", "3", "4", "5", "10"}) {
    SCOPED_TRACE(formulation);
    std::string text = deck;
    text.replace(text.find("    0, 0, 1, 0.0, 2"), std::string("    0, 0, 1, 0.0, 2").size(),
                 std::string("    0, 0, ") + formulation + ", 0.0, 2");
    const std::string name = std::string("dam_break_") + formulation + ".k";
    write(name, text);
    const auto files = expect_same_histories_on_thread_counts(name, {"energy.out", "part.out"}, 15);
    // The water falls: its kinetic energy grows, and no value is NaN.
    const auto rows = kestova_run::number_rows(files.at("energy.out"));
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(rows.back()[7], 0.0);
    EXPECT_EQ(files.at("energy.out").find("nan"), std::string::npos);
    EXPECT_EQ(files.at("part.out").find("nan"), std::string::npos);
  }
}

}  // namespace
