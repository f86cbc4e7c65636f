#include "output/history_output.h"

#include "connectors/rebar_output.h"
#include "contact/contact_history_file.h"
#include "state/contact_state.h"
#include "database/gpu_element_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "numerics/curves/curve_setup.h"
#include "state/expression_state.h"
#include "output/node_element_history.h"
#include "output/output_sections.h"
#include "output/output_sensors.h"
#include "report/output_units.h"
#include "output/part_output.h"
#include "output/particle_history_rows.h"
#include "output/user_curve_files.h"
#include "state/particle_counts.h"
#include "state/run_control.h"
#include "nodes/springback_relaxation.h"
#include "state/timers.h"

void history_output_step() {
  if (output_enabled == 0) {
    update_output_sensors(0);
    return;
  }
  timer_start(timer_output);
  write_contact_history();
  update_output_sensors(1);
  if (history_output_due()) {
    // The rows read the element state the devices hold.
    fetch_device_element_state();
    history_output_count += 1;
    write_part_output(1);
    if (particles_active == 1) {
      write_particle_sensor_rows(1);
      write_particle_contact_rows();
    }
    if (n_rebar_sensors > 0) write_rebar_sensors();
    write_rebar_output();
    write_user_curve_rows();
    append_function_tabulation();
    write_element_history();
    write_node_history();
    section_output_step();
    // The rows every area wrote on its units since the last check.
    check_output_units();
  } else {
    // Following particle sensors move with the flow in every step.
    if (particles_active == 1) write_particle_sensor_rows(2);
    // The springback damping reads the kinetic and internal energy totals
    // every step of the relaxation, so they are refreshed without rows.
    if (work_output_request == 1 || springback_relaxation_running()) write_part_output(0);
  }
  timer_stop(timer_output);
}
