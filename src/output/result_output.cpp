#include "output/result_output.h"

#include <ctime>

#include "contact/nodal_contact_results.h"
#include "model/run_controls.h"
#include "state/setup_counts.h"
#include "state/physics_counts.h"
#include "output/damage_list.h"
#include "output/forming_thickness.h"
#include "output/history_output.h"
#include "report/output_file_names.h"
#include "output/result_database.h"
#include "output/result_material_directions.h"
#include "particles/particle_result_fields.h"
#include "report/input_errors.h"
#include "report/text_fields.h"
#include "restart/database_dump.h"
#include "restart/state_files.h"
#include "state/command_line.h"
#include "state/particle_counts.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "state/timers.h"

namespace {

bool state_output_due() {
  return dump_elapsed >= dump_interval || terminate_request == 1 || dump_request == 1;
}

ResultWriterSettings writer_settings() {
  ResultWriterSettings settings;
  settings.benchmark = benchmark_mode;
  settings.compress = compress_results;
  // *OUTPUT i(7): 0 (the default) writes the reduced point sets; i(1) the
  // state output level, i(2) the element result set.
  settings.point_setting = result_output_option;
  settings.state_output_level = result_output_mode[0];
  settings.element_result_set = result_output_mode[1];
  // Forming runs write the sheet thickness and thinning of every state.
  settings.thickness_output = forming_active;
  // The particle domain's blocks travel with every state once it is built.
  settings.particle_output = particles_active;
  return settings;
}

}  // namespace

bool result_state_due() {
  return result_elapsed >= result_interval || (sim_time > end_time && springback_active != 1) ||
         output_request == 1 || terminate_request == 1;
}

std::vector<RunInformationRow> result_run_information() {
  static const std::string date = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::string(trim(date_stamp_text(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                            local.tm_hour, local.tm_min, local.tm_sec)));
  }();
  return {{"Solver Version", std::string(trim(version_text()))}, {"Simulation Date", date}};
}

void result_output_step(int32_t initial) {
  if (benchmark_mode == 1 && output_file_names.folder.empty()) return;

  if (result_state_due()) {
    result_output_count += 1;
    if (orlu_temba_option == 1) write_damage_list();
    // The static analyses count their result states in the time column.
    if (analysis_type == 1 || analysis_type == 5) {
      sim_time = static_cast<double>(static_cast<float>(result_output_count - 1));
      history_output_step();
    }
  }
  timer_start(timer_output);
  // The particle fields the result state stores beside the particles.
  if (particles_active == 1 && result_state_due()) particle_result_fields();
  // Nodal particle fields come with the particle area, which this build
  // does not have; element results never live on a device in this build.
  // Face loads write no slice of their own into the contact results yet.
  if (legacy_contact_count + contact_count != 0 && (history_output_due() || result_state_due()))
    contact_node_results(0);

  if (result_state_due()) {
    output_request = 0;
    if (input_error_state == 1) {
      write_result_mesh_only(output_file_names.folder, 0);
      timer_stop(timer_output);
      exit_program(2);
    }
    if (forming_active == 1) face_node_values(0);
    write_result_state(output_file_names.folder, result_run_information(), result_output_count,
                       restart_run, sim_time, time_step, writer_settings(),
                       material_direction_arrays());
  }
  if (input_error_state != 0) {
    timer_stop(timer_output);
    return;
  }

  if (dump_beyond_end == 0 && initial != 1 && state_output_due()) {
    state_cycle_index = state_cycle_index % 9 + 1;
    // Tests that drive the loop through its observer have no output files.
    if (step_phase_observer == nullptr) {
      write_database_dump(state_cycle_index);
      write_state_files(state_cycle_index);
    }
    dump_request = 0;
    dump_elapsed -= dump_interval;
  }
  timer_stop(timer_output);
}
