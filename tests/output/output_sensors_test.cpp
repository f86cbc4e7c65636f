// The per-step update and the row of one element sensor in a unit
// hexahedron built by hand: acceleration at time 0, rigid material, damage
// cap, and the look-ups behind "T_sensor".
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "database/history_access.h"
#include "database/integration_point_state.h"
#include "database/model_fixture.h"
#include "elements/ip_tables.h"
#include "database/history_tables.h"
#include "output/output_sensors.h"
#include "state/run_control.h"

namespace {

// Places one element sensor in a unit hexahedron, updates it and checks its stored values, its
// printed row and the look-up of its temperature. build must run first because it creates the
// node, element and sensor arrays. update_output_sensors then fills the sensor's real record, and
// the row and look-ups are read after that. The material type passed to build and the global step
// time select the special cases.
constexpr int32_t sensor_id = 7;

class SensorUpdate : public ModelTest {
 protected:
  void build(int32_t material_type) {
    hexl_ip_tables();
    // Three values are kept per point: damage at position 1, temperature at position 3. The room
    // of 8 * 3 reserved for the history below depends on this length.
    his_length[material_type] = 3;
    his_pos_damage[material_type] = 1;
    his_pos_temperature[material_type] = 3;
    n_nodes = 8;
    const double corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    std::vector<double> x, acc;
    // All nodes share the same velocity and acceleration, so interpolation gives these values
    // wherever in the element the sensor sits.
    for (const auto& c : corner) {
      x.insert(x.end(), {c[0], c[1], c[2]});
      acc.insert(acc.end(), {3.0, 0.0, -1.0});
    }
    put_r("ip_node_coord", x);
    put_r("ip_node_ini_coord", x);
    put_r("ip_node_velo", std::vector<double>(24, 0.5));
    put_r("ip_node_acc", acc);
    put_r("ip_node_norm", std::vector<double>(24, 0.0));
    put_s("ip_node_pressure", std::vector<float>(8, 5.0f));
    n_parts = n_materials = 1;
    put_i("ip_part_matid", {1});
    put_i("ip_mat_type", {material_type});
    element_count[family_hexl] = 1;
    put_i("ip_hexl_node", {1, 2, 3, 4, 5, 6, 7, 8});
    put_i("ip_hexl_pid", {1});
    put_i("ip_hexl_lochis", {1});
    room("ip_hexl_history", "r", 8 * 3);
    room("ip_hexl_stress", "r", 48);
    room("ip_hexl_strain", "r", 48);
    // With identity matrices a rotation between material and global axes leaves the stored stress
    // as it is, so the tests can expect the 100.0 set below.
    std::vector<double> identity;
    for (int ip = 0; ip < 8; ++ip) identity.insert(identity.end(), {1, 0, 0, 0, 1, 0, 0, 0, 1});
    put_r("ip_hexl_rmat", identity);
    const double s[6] = {100.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    element_ip_stress_set(1, 2, 1, s);
    element_ip_history_set(1, 2, 1, 1, 1.7);    // damage beyond 1
    element_ip_history_set(1, 2, 1, 3, 293.0);  // temperature
    n_sensors = 1;
    room("ip_sensor_idata", "i", sensor_idata_width);
    room("ip_sensor_rdata", "r", sensor_rdata_width);
    // The values 1, 2, 1 in the record are the same three that the stress and history setters
    // above receive, so the sensor reads the point that was given data. The sensor ID 7 differs
    // from its index 1, which lets the look-ups tell them apart.
    const int32_t record[8] = {sensor_id, 7, 1, 2, 1, 0, 0, 0};
    for (int k = 0; k < 8; ++k) ia[ip_sensor_idata + k] = record[k];
    ia[ip_sensor_idata + 19] = sensor_kind_element;
  }
  void TearDown() override {
    step_clock.time = 0.0;
    // Types 2 and 4 are the ones the tests build with; a test with another type has to clear its
    // temperature position here too.
    his_pos_temperature[2] = his_pos_temperature[4] = 0;
    ModelTest::TearDown();
  }
  // Time and sensor ID are read off first, so index 0 of the result is the third column of the
  // row.
  static std::vector<double> row_values() {
    std::istringstream in(sensor_row(1));
    double time, id;
    in >> time >> id;
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    return values;
  }
  // Takes positions counted from 1, while the array offset counts from 0.
  static double real(int32_t n) { return ra[ip_sensor_rdata + n - 1]; }
};

// The nodes carry an acceleration from the start, yet the first update must store 0. Only the
// second update, at a time above 0, takes over 3.0 and -1.0.
TEST_F(SensorUpdate, AccelerationIsZeroAtTimeZeroOnly) {
  build(2);
  step_clock.time = 0.0;
  update_output_sensors(0);
  EXPECT_EQ(real(21), 0.0);
  EXPECT_EQ(real(23), 0.0);
  EXPECT_EQ(real(33), real(30)) << "the previous position starts as the current one";
  step_clock.time = 1e-3;
  update_output_sensors(0);
  EXPECT_DOUBLE_EQ(real(21), 3.0);
  EXPECT_DOUBLE_EQ(real(23), -1.0);
  EXPECT_DOUBLE_EQ(real(24), 0.5);
  EXPECT_DOUBLE_EQ(real(36), 0.5) << "the centre of the cube";
}

// The stress is uniaxial, so the von Mises value equals the single component, 100.
TEST_F(SensorUpdate, RowCapsDamageAndReadsTheNodePressure) {
  build(2);
  update_output_sensors(0);
  const std::vector<double> v = row_values();
  ASSERT_EQ(v.size(), 28u);
  EXPECT_DOUBLE_EQ(v[9], 5.0) << "pressure of the nearest node";
  EXPECT_DOUBLE_EQ(v[11], 100.0);
  EXPECT_DOUBLE_EQ(v[17], 100.0) << "von Mises stress";
  EXPECT_DOUBLE_EQ(v[25], 1.0) << "damage beyond 1 reads 1";
  EXPECT_DOUBLE_EQ(v[26], 293.0);
}

TEST_F(SensorUpdate, RigidMaterialGivesZeroStressButItsTemperature) {
  build(4);
  update_output_sensors(0);
  const std::vector<double> v = row_values();
  ASSERT_EQ(v.size(), 28u);
  // These columns hold the stresses and the values derived from them, von Mises included. The
  // point still stores a stress of 100 and a damage of 1.7, so the zeros come from the material
  // type and not from empty data.
  for (int k = 11; k <= 19; ++k) EXPECT_EQ(v[static_cast<size_t>(k)], 0.0) << "column " << k;
  EXPECT_EQ(v[25], 0.0) << "no damage";
  EXPECT_DOUBLE_EQ(v[26], 293.0);
}

// The second argument chooses the key: 1 looks up by sensor ID, 0 by index. With one sensor, the
// indices 0 and 2 lie just outside the valid range and give 0.
TEST_F(SensorUpdate, TemperatureLookUpsBehindTSensor) {
  build(2);
  update_output_sensors(0);
  EXPECT_DOUBLE_EQ(output_sensor_value(sensor_id, 1), 293.0);
  EXPECT_DOUBLE_EQ(output_sensor_value(1, 0), 293.0) << "by index";
  EXPECT_EQ(output_sensor_value(99, 1), 0.0) << "an ID that no sensor has";
  EXPECT_EQ(output_sensor_value(0, 0), 0.0);
  EXPECT_EQ(output_sensor_value(2, 0), 0.0);
}

}  // namespace
