// The water entry lab through the solver on an emulated device: a still
// basin stays still, its energy bounded, its deep layers near the
// hydrostatic pressure; the lab deck runs subcycled when *TIME fixes the
// step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "run/kestova_run.h"
#include "sph_device_run.h"

namespace {

using kestova_run::RunResult;

class SphWaterEntryRun : public sph_device_tests::SphDeviceRun {};

TEST_F(SphWaterEntryRun, AStillBasinStaysStill) {
  copy_deck("still_basin.k", "sph");
  const RunResult r = run({"i=still_basin.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "sph.info").find("  KESTOVA SPH WATER ENTRY LAB 3D module activated\n"), std::string::npos);
  constexpr double rho = 1000.0, g = 9.81, depth = 0.3;
  // The surface does not rise over the centre.
  const auto levels = kestova_run::number_rows(read(folder_ / "sph_sensor_water_level.out"));
  ASSERT_GT(levels.size(), 40u);
  for (const auto& row : levels) EXPECT_LE(row[2], 0.02) << row[0];
  // The layers deeper than a smoothing length (0.0975) over the second
  // half of the run: rho g (H - z), here within 0.15 rho g H (measured
  // +0.11, +0.10, -0.02; a missing gravity or floor leaves them near 0).
  // The y faces' absorbing layers are wider than the basin and slow all of
  // it (the factor is at most 0.25 on the centre plane), and water leaves
  // through them: the means still drift (over 0.2 to 0.4 s: -0.05, +0.01,
  // -0.06). The walled basin below holds the statics.
  const double layer_depth[4] = {0.3, 0.225, 0.15, 0.075};
  double sum[4] = {}, count[4] = {};
  for (const auto& row : kestova_run::number_rows(read(folder_ / "sph_sensor_pressure.out"))) {
    const int sensor = static_cast<int>(row[1]);
    ASSERT_TRUE(sensor >= 1 && sensor <= 4);
    EXPECT_TRUE(std::isfinite(row[2]));
    if (row[0] >= 0.05) {
      sum[sensor - 1] += row[2];
      count[sensor - 1] += 1;
    }
  }
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(layer_depth[k]);
    ASSERT_GT(count[k], 20);
    EXPECT_NEAR(sum[k] / count[k], rho * g * layer_depth[k], 0.15 * rho * g * depth);
  }
  // Gravity's work on the particles, the only term energy.out books for
  // them, stays a small share of the basin's weight times its depth.
  const auto rows = kestova_run::number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(rows.size(), 40u);
  const double mass = 223.3;  // the lab's report: 18 x 9 x 5 lattice points
  for (const auto& row : rows) EXPECT_LE(std::fabs(row[25]), 5e-3 * mass * g * depth) << row[0];
}

// Mean pressure per sensor over the second half of a 0.1 s run.
std::vector<double> late_mean_pressures(const std::string& rows_text, int sensors) {
  std::vector<double> sum(sensors, 0.0), count(sensors, 0.0);
  for (const auto& row : kestova_run::number_rows(rows_text)) {
    const int sensor = static_cast<int>(row[1]);
    EXPECT_TRUE(sensor >= 1 && sensor <= sensors) << sensor;
    EXPECT_TRUE(std::isfinite(row[2]));
    if (row[0] < 0.05 || sensor < 1 || sensor > sensors) continue;
    sum[sensor - 1] += row[2];
    count[sensor - 1] += 1;
  }
  for (int k = 0; k < sensors; ++k) {
    EXPECT_GT(count[k], 20) << k + 1;
    sum[k] /= std::max(count[k], 1.0);
  }
  return sum;
}

TEST_F(SphWaterEntryRun, AWalledBasinHoldsTheHydrostaticLineBelowItsSurfaceRow) {
  // The still basin with walls on every side: nothing leaves, and the
  // absorbing layers (20 cell sizes / 5.2 = 0.75 m, wider than the basin)
  // no longer slow the whole basin down. A fifth sensor over the lattice's
  // top row at z = 0.
  copy_deck("still_basin.k", "sph");
  std::string deck = read(folder_ / "still_basin.k");
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"    0, 0, 1, 1, 0, 0\n", "    0, 0, 0, 0, 0, 0\n"},
        {"*SPH_SENSOR_WATER_LEVEL\n",
         "*GEOMETRY_BOX\n\"z = 0\"\n    7, 0\n    -0.2, -0.15, -0.04, 0.2, 0.15, 0.04, 0.0, 0.0\n    0.0\n"
         "*SPH_SENSOR_WATER_LEVEL\n"},
        {"    4, 5\n", "    4, 5\n    5, 7\n"}}) {
    ASSERT_NE(deck.find(from), std::string::npos) << from;
    deck.replace(deck.find(from), from.size(), to);
  }
  write("walled.k", deck);
  const RunResult r = run({"i=walled.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  constexpr double rho_g = 1000.0 * 9.81, depth = 0.3, spacing = 0.075;
  const std::vector<double> p = late_mean_pressures(read(folder_ / "sph_sensor_pressure.out"), 5);
  // The top row sits on z = 0 with a whole cell's mass, so the model's
  // water reaches half a spacing higher: the row carries about
  // rho g spacing / 2 (measured 0.55).
  const double surface = p[4];
  EXPECT_GT(surface, 0.4 * rho_g * spacing);
  EXPECT_LT(surface, 0.7 * rho_g * spacing);
  // Below it the layers above the floor row hold rho g (H - z) within
  // 0.05 rho g H (measured 0.02); a missing gravity term leaves them at 0.
  const double layer_depth[3] = {0.225, 0.15, 0.075};
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(p[k + 1] - surface, rho_g * layer_depth[k], 0.05 * rho_g * depth) << layer_depth[k];
  // The floor row against the penalty wall, with no particles beyond it,
  // carries more (measured 0.14 rho g H over the line, 0.28 over
  // rho g H); a missing floor leaves the basin falling and it near 0.
  EXPECT_GT(p[0] - surface, rho_g * depth);
  EXPECT_LT(p[0] - surface, 1.25 * rho_g * depth);
}

TEST_F(SphWaterEntryRun, AFixedStepRunsTheLabSubcycled) {
  // The hull's step fixed at 1e-6 s, far below the lab's 8e-5: the lab
  // steps every 20 steps with 20 times the step.
  copy_deck("water_entry.k", "sph");
  std::string deck = read(folder_ / "water_entry.k");
  const std::string time = "*TIME\n    0.01\n";
  ASSERT_NE(deck.find(time), std::string::npos);
  deck.replace(deck.find(time), time.size(), "*TIME\n    0.002, 0.9, 1.0e-6, 1.0e-6\n*OUTPUT\n    1.0, 1.0e-4, 1.0\n");
  write("subcycled.k", deck);
  const RunResult r = run({"i=subcycled.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Subcycling activated"), std::string::npos) << r.output;
  const std::string info = read(folder_ / "sph.info");
  EXPECT_NE(info.find("  SPH Water entry lab   "), std::string::npos);
  // The hull falls freely at g t (1.96 cm/s at 2 ms) while the lab runs.
  double vz = 0.0, t_end = 0.0;
  for (const auto& row : kestova_run::number_rows(read(folder_ / "part.out")))
    if (row[1] == 2) {
      t_end = row[0];
      vz = row[14];
    }
  ASSERT_GT(t_end, 0.0019);
  EXPECT_NEAR(vz, -9.81 * t_end, 1e-3 * 9.81 * t_end);
  EXPECT_EQ(read(folder_ / "energy.out").find("nan"), std::string::npos);
}

}  // namespace
