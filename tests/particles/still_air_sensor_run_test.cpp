// Still air at rest reads its ambient pressure on the discrete-particle
// sensors: the rows' gas pressure less one atmosphere scatters about 0,
// for sensors of some 140 particles and of some 2,700 alike. The sensors'
// dense-gas factor stood against air set up as an ideal gas, and was taken
// only above one atmosphere: still air read 7 to 20 kPa high, the more the
// fewer particles a sensor held.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "run/kestova_run.h"

namespace still_air_sensor_run_test {

using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;

// particle_sensor.out: time, sensor ID, position (3), mean velocity (3),
// four densities, the gas pressure less one atmosphere, the count.
constexpr size_t id_column = 1, pressure_column = 12, count_column = 13;

TEST_F(PassiveKestovaRun, StillAirReadsItsAmbientPressure) {
  copy_deck("still_air_sensors.k", "particles");
  copy_deck("cube.inc", "particles");
  const std::string deck = read(folder_ / "still_air_sensors.k");
  double small_sum = 0.0, large_sum = 0.0;
  int small_rows = 0, large_rows = 0, small_between = 0;
  for (int seed : {1, 2}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string name = "still" + std::to_string(seed);
    write(name + ".k", kestova_run::with_seed(deck, seed));
    const RunResult r = run({"i=" + name + ".k", "o=" + name + "/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto rows = kestova_run::number_rows(read(folder_ / name / "particle_sensor.out"));
    ASSERT_EQ(rows.size(), 17u * 10u) << "17 sensors at ten history times";
    for (const auto& row : rows) {
      if (row[id_column] == 1.0) {
        EXPECT_GT(row[count_column], 2400.0);
        large_sum += row[pressure_column];
        ++large_rows;
      } else {
        EXPECT_GT(row[count_column], 80.0);
        small_sum += row[pressure_column];
        ++small_rows;
        if (row[pressure_column] > 1000.0 && row[pressure_column] < 8000.0) ++small_between;
      }
    }
  }
  // One row of a sensor scatters by sqrt(2 / (3 n)) of the pressure: 7 kPa
  // for 140 particles, 1.6 kPa for 2,700; the means over the rows of the
  // two seeds lie within 2 kPa for the small sensors (32 samples of the air
  // largely apart; they read 2.7 kPa high) and within 3 kPa for the large
  // one (2 samples).
  EXPECT_NEAR(small_sum / small_rows, 0.0, 2000.0);
  EXPECT_NEAR(large_sum / large_rows, 0.0, 3000.0);
  // The readings scatter evenly: the dense-gas factor taken only above one
  // atmosphere left no reading between 0 and 8.8 kPa over it.
  EXPECT_GT(small_between, small_rows / 10);
}

}  // namespace still_air_sensor_run_test
