// Output lists, sensors, user output files, weld generation and the GPU solver.
#include "model/setup/setup_phases.h"

#include <string>

#include "database/model_counts.h"
#include "model/mesh/element_layout.h"
#include "model/setup_support.h"
#include "model/gpu_solver_creation.h"
#include "database/command_codes.h"
#include "model/run_controls.h"
#include "model/setup/gpu_model_upload.h"
#include "model/sets/output_lists.h"
#include "model/set_phase_support.h"
#include "geometry_update/face_geometry.h"
#include "mesh_edit/components/weld_generation.h"
#include "state/physics_counts.h"
#include "output/output_sensors.h"
#include "state/sensor_counts.h"
#include "output/user_curve_files.h"
#include "state/run_control.h"

namespace {

int32_t user_curve_columns = 0;

}  // namespace

// Phase 42: output element and node lists, sensors, user output files, face
// geometry; weld generation (ends the run).
void setup_output_lists() {
  if (entries_of(command_output_element) > 0) {
    stop_without_mesh_storage("*OUTPUT_ELEMENT (element output)");
    run_two_pass([](int32_t pass) { build_output_element_list(pass); },
                 [] { create_segment("ip_output_element", "i", 2 * int64_t{output_element_count}); });
  }
  gpu_damage_copy = output_element_count > 0 ? 1 : 0;
  // Whether the devices can run the stress update of this model's
  // materials; when they do and elements are written, the devices return
  // the point damage of every family.
  classify_gpu_materials();
  if (gpu_run == 1 && gpu_damage_copy == 1) {
    for (int32_t f = 1; f <= 9; ++f)
      create_segment(std::string("ip_") + family_stems[f] + "_gpu_dmg", "s",
                     int64_t{element_count[f]} * points_per_element[f]);
  }
  if (entries_of(command_output_node) > 0) {
    stop_without_mesh_storage("*OUTPUT_NODE (node output)");
    run_two_pass([](int32_t pass) { build_output_node_list(pass); },
                 [] {
                   create_segment("ip_output_inode", "i", output_node_count);
                   create_segment("ip_output_rnode", "r", 10 * int64_t{output_node_count});
                 });
  }
  user_output_count = entries_of(command_output_user);
  n_user_curve_files = user_output_count;
  if (n_user_curve_files > 0) {
    create_segment("ip_output_cdat", "c", user_curve_path_width * int64_t{n_user_curve_files});
    run_two_pass([](int32_t pass) { user_curve_columns = init_user_curve_files(pass); },
                 [] { create_segment("ip_output_idat", "i", 10 * int64_t{user_curve_columns}); });
  }
  update_face_geometry();
  // Sensors are placed on the current face geometry.
  sensor_count = entries_of(command_output_sensor);
  n_sensors = sensor_count;
  if (n_sensors > 0) {
    create_segment("ip_sensor_idata", "i", sensor_idata_width * int64_t{n_sensors});
    create_segment("ip_sensor_rdata", "r", sensor_rdata_width * int64_t{n_sensors});
    create_segment("ip_sensor_title", "c", sensor_title_width * int64_t{n_sensors});
    init_output_sensors();
  }
  if (entries_of(command_weld) > 0) generate_welds();
  if (gpu_use_requested()) setup_progress(85, "Initializing GPU");
  create_gpu_solver();
}
// Phase 43: creation of the GPU solver when the deck asks for GPU use.
void setup_gpu_solver() {
  // The clusters themselves are counted by their set-up (phase 44).
  sms_cluster_count = 0;
}
