// Fixture of the accessor tests: a fresh database with segments filled from
// small tables, and every model counter the accessors read set back to zero.
#pragma once

#include <string_view>
#include <vector>

#include "state/connector_counts.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "db_fixture.h"
#include "maths/ip_shape_tables.h"
#include "database/history_tables.h"
#include "state/set_counts.h"
#include "state/setup_counts.h"
#include "state/curve_state.h"
#include "state/mesh_counts.h"
#include "report/output_file_names.h"
#include "state/sensor_counts.h"

inline void reset_model_counters() {
  n_nodes = n_parts = n_materials = 0;
  for (auto& c : element_count) c = 0;
  n_shells = max_node_uid = max_element_uid = 0;
  elements_on_gpu = 0;
  n_fields = n_curves = n_functions = n_tables = 0;
  n_faces = n_edges = 0;
  n_rigid_bodies = n_joints = n_sensors = n_element_sets = 0;
  for (auto& c : command_count) c = 0;
  for (int t = 0; t < history_table_size; ++t) {
    his_length[t] = his_pos_damage[t] = his_pos_crack_damage[t] = 0;
    his_pos_damage_increment[t] = his_pos_yield_stress[t] = his_pos_plastic_strain[t] = 0;
  }
  ip_shape_value_tables = IpShapeValueTables{};
  gpu_run = 0;
  sms_active = 0;
}

class ModelTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    reset_model_counters();
    // Fatal reports of a death test write their error file in our folder.
    output_file_names.error_file = file("kestova.err").string();
  }
  void TearDown() override {
    output_file_names.error_file.clear();
    reset_model_counters();
    DatabaseTest::TearDown();
  }

  // Gives the segment (slot `index` of the name) the values, appended after
  // what it holds; returns nothing, the segment's cached start finds them.
  static void put_i(std::string_view name, const std::vector<int32_t>& values, int32_t index = 1) {
    db_reserve_ia(name, index, values.data(), static_cast<int32_t>(values.size()));
  }
  static void put_r(std::string_view name, const std::vector<double>& values, int32_t index = 1) {
    db_reserve_ra(name, index, values.data(), static_cast<int32_t>(values.size()));
  }
  static void put_s(std::string_view name, const std::vector<float>& values, int32_t index = 1) {
    db_reserve_sa(name, index, values.data(), static_cast<int32_t>(values.size()));
  }
  // Makes room of count cleared entries in the segment.
  static void room(std::string_view name, std::string_view kind, int64_t count) {
    db_resize_by(name, 1, count, kind);
  }
};
