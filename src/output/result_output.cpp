#include "output/result_output.h"

#include <algorithm>
#include <ctime>

#include "contact/nodal_contact_results.h"
#include "database/gpu_element_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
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
#include "state/command_line.h"
#include "state/particle_counts.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "state/timers.h"

namespace {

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
  // The impulse intensity of particle or SPH loads at the nodes.
  settings.impulse_output = particle_coupling_mode != 0 ? 1 : 0;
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

void result_output_step(ResultOutput when) {
  if (benchmark_mode == 1 && output_file_names.folder.empty()) return;

  // A restart continues the result database of its run, which holds every
  // state the run wrote up to its dump, that of the dump's own step
  // included: its first output writes none, so that its states are those of
  // the uninterrupted run (a state at the restart time again shifted every
  // later state by one index).
  const bool continued = when == ResultOutput::initial_state && restart_run == 1;
  if (continued) output_request = 0;
  const bool state_due = result_state_due() && !continued;
  // The result state and the dump read the element state the devices hold.
  if (state_due || state_output_due()) fetch_device_element_state();
  if (state_due) {
    result_output_count += 1;
    if (orlu_temba_option == 1) write_damage_list();
    // The static analyses count their result states in the time column:
    // they have no time advance, and the state number is their clock.
    if (analysis_type == analysis_linear_static || analysis_type == analysis_topology) {
      step_clock.time = static_cast<double>(static_cast<float>(result_output_count - 1));
      history_output_step();
    }
  }
  timer_start(timer_output);
  // The particle fields the result state stores beside the particles.
  if (particles_active == 1 && state_due) particle_result_fields();
  // The particle or SPH loads gathered since the last history row become
  // impulse intensity per area, ready for the rows of the next step.
  if (particle_coupling_mode != 0 && (history_output_due() || (sim_time >= end_time && springback_active == 0))) {
    node_particle_pressure(particle_coupling_mode, 0);
    std::fill_n(&ra[ip_node_pforce], 3 * int64_t{n_nodes}, 0.0);
  }
  // The nodal contact fields: the legacy interfaces' slices, the face
  // loads' slice after them, and the *CONTACT sums; between the outputs
  // that read them the pressure is 0.
  if (legacy_contact_count != 0 || load_face_count != 0 || contact_count != 0) {
    if (history_output_due() || result_state_due() || (sim_time >= end_time && springback_active == 0))
      contact_node_results(load_face_count > 0 ? 1 : 0);
    else
      std::fill_n(&sa[ip_node_pressure], n_nodes, 0.0f);
  }

  if (state_due) {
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
  timer_stop(timer_output);
}

bool state_output_due() {
  if (benchmark_mode == 1 && output_file_names.folder.empty()) return false;
  if (input_error_state != 0) return false;
  // A dump interval beyond the end time writes no dump, except the one a
  // terminate signal asks for: a run stopped from outside is not lost.
  if (dump_beyond_end != 0 && terminate_signal_dump != 1) return false;
  return dump_elapsed >= dump_interval || terminate_request == 1 || dump_request == 1;
}
