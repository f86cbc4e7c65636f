// The impulse intensity that gas particles leave on a plate reaches the
// node history, the finite-element sensor and the result database: the
// particle loads gathered between history rows become impulse per area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "output/result_container.h"
#include "output/result_database_reader.h"
#include "run/energy_drift.h"
#include "run/kestova_run.h"

namespace plate_impulse_columns_run_test {

using namespace kestova_run;

// sensor.out: 8 x-velocity, 12 impulse intensity (columns from 0, the time
// first); node.out: 17 impulse intensity.
constexpr size_t sensor_velocity_x = 8, sensor_impulse = 12, node_impulse = 17;

class PlateImpulseColumns : public PassiveKestovaRun {};

TEST_F(PlateImpulseColumns, GasOnAPlateGivesImpulseIntensityInNodeAndSensorRows) {
  copy_deck("air_on_plate_sensors.k", "particles");
  const auto files = expect_same_histories_on_thread_counts(
      "air_on_plate_sensors.k", {"sensor.out", "node.out", "energy.out"}, 10);
  const auto sensor = number_rows(files.at("sensor.out"));
  const auto node = number_rows(files.at("node.out"));
  ASSERT_GT(sensor.size(), 10u);
  ASSERT_GT(node.size(), 10u);
  EXPECT_EQ(sensor.front()[sensor_impulse], 0.0) << "nothing has hit the plate at time 0";
  // The impulse the plate took per area: of the order of its momentum per
  // area, density x thickness x velocity (2700 kg/m^3 x 2 mm x its
  // largest velocity), which the gas gives it from the front.
  double fastest = 0.0;
  for (const auto& row : sensor) fastest = std::max(fastest, row[sensor_velocity_x]);
  EXPECT_GT(fastest, 5.0);
  const double momentum_per_area = 2700.0 * 0.002 * fastest;
  EXPECT_GT(sensor.back()[sensor_impulse], 0.5 * momentum_per_area);
  EXPECT_LT(sensor.back()[sensor_impulse], 3.0 * momentum_per_area);
  EXPECT_GT(node.back()[node_impulse], 0.2 * momentum_per_area) << "the corner of the front face";
  EXPECT_LT(node.back()[node_impulse], 3.0 * momentum_per_area);
  EXPECT_LT(energy_drift::balance_drift_share(files.at("energy.out")), 0.01);

  // The last result state carries the field as "Blast impulse intensity".
  const std::string main_path = (folder_ / "threads1" / "kestova.kes").string();
  const StoredResultFile main = read_result_file(main_path, true);
  const StoredResultFile last = read_result_file(make_state_file_name(main_path, 1), false, main.header.flags);
  float largest = 0.0f;
  bool found = false;
  for (const StoredBlock& block : last.blocks) {
    if (body_int32(block.body, 0) != 1020) continue;
    if (std::strcmp(reinterpret_cast<const char*>(block.body.data() + 12), "Blast impulse intensity") != 0) continue;
    found = true;
    for (uint64_t at = 52; at + 4 <= block.body.size(); at += 4) largest = std::max(largest, body_float(block.body, at));
  }
  EXPECT_TRUE(found);
  EXPECT_GE(largest, static_cast<float>(sensor.back()[sensor_impulse]) * 0.99f);
}

}  // namespace plate_impulse_columns_run_test
