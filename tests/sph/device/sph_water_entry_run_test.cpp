// The water entry lab through the solver on an emulated device: a still
// basin stays still, its energy bounded, its deep layers near the
// hydrostatic pressure; the lab deck runs subcycled when *TIME fixes the
// step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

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
  // half of the run: rho g (H - z). The coarse lattice (five layers) and
  // the scheme's uncorrected pressure gradient leave them some 11 to 14 %
  // high (a missing gravity or floor leaves them near 0).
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
