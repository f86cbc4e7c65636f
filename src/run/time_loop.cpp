#include "run/time_loop.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "boundary/prescribed_motion.h"
#include "connectors/rebar_step.h"
#include "contact/contact_energy_booking.h"
#include "contact/contact_update.h"
#include "contact/legacy_interface_step.h"
#include "contact/legacy_master_neighbours.h"
#include "contact/legacy_penetration_report.h"
#include "contact/nodal_contact_results.h"
#include "database/model_counts.h"
#include "database/split_copies.h"
#include "geometry_update/element_sizes.h"
#include "geometry_update/exterior_surface.h"
#include "geometry_update/face_geometry.h"
#include "geometry_update/geometry_state.h"
#include "geometry_update/time_step_control.h"
#include "elements/activation_records.h"
#include "elements/element_phases.h"
#include "gpu/gpu_solver.h"
#include "model/setup/gpu_model_upload.h"
#include "model/setup/point_table_readers.h"
#include "loads/added_mass.h"
#include "loads/blast_export.h"
#include "loads/cone_contact.h"
#include "loads/powder_burn.h"
#include "loads/external_loads.h"
#include "materials/stress_update.h"
#include "materials/material_library_plugin.h"
#include "model/geometry/geometry_objects.h"
#include "model/run_controls.h"
#include "run/check_mode.h"
#include "state/setup_counts.h"
#include "numerics/coordinate_systems.h"
#include "numerics/curves/curve_table.h"
#include "numerics/topology/node_constraints.h"
#include "state/expression_state.h"
#include "nodes/constraint_work.h"
#include "nodes/nodal_accelerations.h"
#include "nodes/nodal_velocities.h"
#include "output/history_output.h"
#include "report/output_units.h"
#include "output/part_output.h"
#include "output/result_output.h"
#include "restart/database_dump.h"
#include "restart/state_files.h"
#include "output/hardening_fit.h"
#include "state/particle_counts.h"
#include "particles/particle_step.h"
#include "report/exponent_field.h"
#include "report/input_errors.h"
#include "report/input_messages.h"
#include "report/report_files.h"
#include "report/report_writers.h"
#include "run/command_file.h"
#include "run/contact_threads.h"
#include "run/finite_state.h"
#include "run/command_line.h"
#include "state/run_control.h"
#include "nodes/springback_relaxation.h"
#include "connectors/connector_springs.h"
#include "connectors/glue_connectors.h"
#include "connectors/spot_welds.h"
#include "connectors/spr_connectors.h"
#include "state/physics_counts.h"
#include "connectors/merge_step.h"
#include "contact/contact_update_gpu.h"
#include "run/trim_step.h"
#include "state/timers.h"
#include "connectors/rebar_contact.h"
#include "connectors/rigid_bodies.h"
#include "run/timing_report.h"
#include "state/sph_counts.h"
#include "sph/sph_entries.h"
#include "database/split_copies.h"
#include "sph/sph_step.h"
#include "splitting/element_activation.h"
#include "splitting/fragments.h"
#include "state/split_counts.h"
#include "splitting/split_step.h"
#include "thermal/contact_heat_exchange.h"
#include "thermal/thermal_load_phase.h"

namespace {

// Names the coming call to the test observer; nothing in the program.
inline void call(std::string_view name) {
  if (step_phase_observer != nullptr) step_phase_observer(name);
}

// The time variables of the expression language: dt, t and the end time.
void write_expression_clock() {
  EvaluationContext& context = shared_evaluation_context;
  context.cell[cell_dt] = time_step;
  context.cell[cell_t] = sim_time;
  context.cell[cell_term] = end_time;
}

// The intervals in force: from their curves at sim_time when given.
void evaluate_output_intervals() {
  if (result_output_curve != 0) result_interval = load_curve_value(result_output_curve, sim_time);
  if (history_output_curve != 0) history_interval = load_curve_value(history_output_curve, sim_time);
}

void reset_fresh_run_state() {
  start_step_clock();
  reset_time_step_control();
  strain_pass_count = 10;
  internal_energy_total = 0.0;
  eroded_mass_total = 0.0;
  result_output_count = state_cycle_index = history_output_count = 0;
  rhythm_step_count = 0;
  call("element_activation_step");
  element_activation_step();
}

void set_up_before_first_step() {
  std::srand(1000);
  // A run continued from a restart dump keeps its clock, totals, counters
  // and output clocks as the dump holds them.
  const bool fresh = restart_run == 0;
  if (fresh) reset_fresh_run_state();
  // The crack growth of split groups runs inside the nodal accelerations.
  split_crack_growth = split_damage_and_cracks;
  // Nothing more goes into the binary run report once the steps begin.
  if (report_files.binary_report != nullptr) std::fclose(report_files.binary_report);
  report_files.binary_report = nullptr;

  result_interval = result_output_interval;
  history_interval = history_output_interval;
  evaluate_output_intervals();
  // Both clocks start due, so that the first step writes a history row and
  // prints the "Time, dt:" line.
  if (fresh) {
    result_elapsed = result_interval;
    history_elapsed = history_interval;
    dump_elapsed = 0.0;
  }
  output_request = 1;
  dump_request = terminate_request = timing_request = flush_request = 0;
  step_count = 0;
  write_expression_clock();
  start_constraint_ledger();

  // The first rigid-body phase makes the node velocities of a fresh run
  // consistent with the bodies' motion; a restart has them from the dump,
  // and a second pass would advance every body by one more step.
  if (fresh) {
    call("rigid_body_step(1)");
    rigid_body_step(RigidBodyPhase::first_step);
    call("springs_initial_energy");
    springs_initial_energy();
    // The rebar nodes start with their hosts' velocity, and the first row
    // of "energy.out" carries their kinetic energy.
    if (rebar_truss_count > 0) {
      call("start_rebar_kinematics");
      start_rebar_kinematics();
    }
  }
  if (check_mode_flags[1] == 1 || check_mode_flags[9] == 0) {
    // Initial velocities so large that their kinetic energy overflows never
    // reach the result database.
    stop_on_non_finite_state();
    call("activation_mask_elements(1)");
    activation_mask_elements(HeldOffMask::mark);
    call("result_output_step(1)");
    result_output_step(ResultOutput::initial_state);
    call("activation_mask_elements(2)");
    activation_mask_elements(HeldOffMask::clear);
  }
  // The added mass of time 0 is written once, in pre-processing mode only:
  // a run adds it at the start of every step.
  if (check_mode_flags[9] == 1) {
    call("update_added_mass(1)");
    update_added_mass(AddedMassChange::add);
    end_preprocessing_run();
  }
  // The tables of F and of the coordinate gradients the steps keep.
  decide_point_tables();
  call("install_console_handler");
  install_console_handler();
  install_rebar_nodal_calls();
}

// Steps 1 to 11 of a step: up to the start of the contact threads.
void start_of_step() {
  call("timer_start(12)");
  timer_start(timer_total);
  call("update_coordinate_systems(1)");
  update_coordinate_systems(FrameUpdate::move_and_write);
  call("poll_command_file");
  poll_command_file();
  call("flush_output_units");
  flush_output_units(flush_request);
  call("curves_evaluate_all");
  curves_evaluate_all();
  contact_mass_added = 0;
  if ((gpu_element_processing > 0 || contact_on_gpu > 0) && n_nodes != 0) {
    call("gpu_send_nodal_vector");
    timer_start(timer_strains_rotations);
    check_gpu_segments();
    gpu_send_nodal_vector(&ra[ip_node_coord]);
    timer_stop(timer_strains_rotations);
  }
  call("update_rebar_contact");
  update_rebar_contact();
  if (contact_on_gpu > 0) {
    call("contact_step_gpu");
    contact_step_gpu();
  } else {
    call("contact_step_cpu");
    contact_step_cpu();
  }
  call("clear_legacy_contact_flags");
  // Pressure loads that shadow contact are not in this build: no count.
  clear_legacy_contact_flags(0);
  call("start_worker_threads");
  if (legacy_contact_count > 0) seed_legacy_contact_context();
  start_worker_threads(legacy_contact_count, contact_count);
}

// Steps 12 to 23: the element work of the main thread while the contact
// threads run, then their join.
void element_phases() {
  if (element_pass_in_one_loop) {
    // Nothing of the phases between the kinematics and the forces has work
    // in this run (decided before the first step): one pass does them all.
    call("element_pass");
    element_pass();
  } else {
    call("element_kinematics_cpu");
    element_kinematics_cpu();
    call("strains_and_rotations");
    strains_and_rotations();
    call("activation_mask_elements(1)");
    activation_mask_elements(HeldOffMask::mark);
    call("apply_thermal_loads");
    apply_thermal_loads();
    call("activation_mask_elements(2)");
    activation_mask_elements(HeldOffMask::clear);
    call("write_specimen_test");
    write_specimen_test();
    element_eroded_in_step = 0;
    call("stress_update_cpu");
    stress_update_cpu();
    call("trim_mesh_step");
    trim_mesh_step();
    call("internal_forces");
    internal_forces();
  }
  call("activation_mask_elements(1)");
  activation_mask_elements(HeldOffMask::mark);
  call("apply_external_loads");
  apply_external_loads();
  call("merge_step(2)");
  merge_step(MergePhase::softening);
  call("rigid_body_joints_step");
  rigid_body_joints_step();
  call("spr_connectors_step");
  spr_connectors_step();
  call("wait_worker_threads");
  wait_worker_threads(legacy_contact_count, contact_count);
  // The contact records are complete once the threads have joined.
  call("book_contact_energies");
  book_contact_energies();
}

// Steps 24 to 42: after the join up to the surface bookkeeping.
void after_contact_join() {
  call("efc_node_grid");
  efc_node_grid();
  call("update_contact_heat");
  update_contact_heat();
  call("report_initial_penetrations");
  report_initial_penetrations();
  call("activation_mask_elements(2)");
  activation_mask_elements(HeldOffMask::clear);
  // A state gone non-finite stops the run before its rows are written.
  if (output_enabled == 1 && history_output_due()) stop_on_non_finite_state();
  call("history_output_step");
  history_output_step();
  call("update_face_geometry");
  update_face_geometry();
  call("update_element_sizes");
  update_element_sizes();
  // After a termination command the step size of the previous step stays.
  if (terminate_request != 1) {
    call("compute_time_step");
    take_step_size(compute_time_step());
  }
  call("activation_mask_elements(1)");
  activation_mask_elements(HeldOffMask::mark);
  call("gpu_wait_and_add_forces");
  timer_start(timer_internal_forces);
  gpu_wait_and_add_forces(&ra[ip_node_force]);
  timer_stop(timer_internal_forces);
  call("powder_burn_step(1)");
  powder_burn_step(PowderBurnPhase::burning);
  if (surface_rebuild_state > 0) {
    call("rebuild_exterior_surface");
    rebuild_exterior_surface();
  }
  if (particles_active != 0 || n_particle_domains != 0) {
    call("discrete_particle_step");
    discrete_particle_step();
  }
  call("sph_step");
  sph_step();
  call("springs_step");
  springs_step();
  call("glue_lines_step");
  glue_lines_step();
  call("glue_surfaces_step");
  glue_surfaces_step();
  call("spot_welds_step");
  spot_welds_step();
  call("compute_rebar_forces");
  compute_rebar_forces();
  call("prescribed_motion_step(1)");
  prescribed_motion_step(MotionPhase::rigid_body_nodes);
  call("activation_mask_elements(2)");
  activation_mask_elements(HeldOffMask::clear);
  if (surface_rebuild_state > 0) {
    call("rebuild_exterior_surface");
    rebuild_exterior_surface();
    call("set_geofree_flags");
    set_geofree_flags();
    if (legacy_contact_count != 0 || n_particle_domains != 0 || n_sph_particles != 0) {
      call("check_contact_face_orientation");
      check_contact_face_orientation();
    }
    surface_rebuild_state = -1;
  } else if (surface_rebuild_state < 0) {
    surface_rebuild_state = 0;
  }
  if (perode_active == 1) {
    call("zero_free_node_velocities");
    zero_free_node_velocities();
  }
  if (erosion_pending == 1) {
    contact_update_request = 1;
    erosion_pending = 0;
  }
}

// Steps 43 to 50: accelerations, velocities and positions.
void nodal_integration() {
  call("update_added_mass(1)");
  update_added_mass(AddedMassChange::add);
  call("update_nodal_accelerations");
  update_nodal_accelerations();
  call("hold_rigid_body_velocities_before_motion");
  hold_rigid_body_velocities_before_motion();
  call("rigid_body_step(0)");
  rigid_body_step(RigidBodyPhase::every_step);
  // After the rigid bodies, whose mass scale reads the added masses of
  // their nodes as this step's first added-mass phase left them.
  call("update_added_mass(2)");
  update_added_mass(AddedMassChange::remove);
  call("powder_burn_step(2)");
  powder_burn_step(PowderBurnPhase::grain_motion);
  call("prescribed_motion_step(2)");
  prescribed_motion_step(MotionPhase::prescribed_motion);
  call("springback_relaxation_step");
  springback_relaxation_step();
  call("hold_velocities_before_update");
  hold_velocities_before_update();
  call("update_nodal_velocities");
  update_nodal_velocities();
  call("split_follow_tied_leaders");
  split_follow_tied_leaders();
  // The contact damping work along the displacement the update has given.
  call("book_contact_damping_after_update");
  book_contact_damping_after_update();
  // The SPR connectors' work after the update, -dt/2 v_new . f.
  if (spr_connector_count > 0) {
    call("spr_accumulate_work");
    spr_accumulate_work();
  }
  call("update_coordinate_systems(2)");
  update_coordinate_systems(FrameUpdate::move);
  call("merge_step(1)");
  merge_step(MergePhase::tie_forces);
  // The rows of this step's history output, with the velocities at t + dt/2
  // final (tied nodes included) and before any node splits.
  call("finish_part_output");
  finish_part_output();
  call("periodic_geometry_update");
  periodic_geometry_update();
}

// Step 51: the output clocks, and the "Time, dt:" line once per result
// interval.
void output_clocks_and_screen_line() {
  if (history_elapsed >= history_interval) history_elapsed -= history_interval;
  if (dump_elapsed >= dump_interval) dump_elapsed -= dump_interval;
  if (result_elapsed >= result_interval) {
    result_elapsed -= result_interval;
    call("print_time_dt_line");
    print_time_dt_line();
    update_time_to_complete();
  }
}

// Steps 52 to 62: time advance, step count, termination tests, result
// output and the timing report on request.
void end_of_step() {
  call("reset_function_marks");
  reset_function_marks();
  stop_on_unusable_time_step();
  call("advance_time");
  advance_time();
  call("geometry_reset_step");
  geometry_reset_step();
  step_count += 1;
  rhythm_step_count += 1;
  call("element_activation_step");
  element_activation_step();
  write_expression_clock();
  if (termination_curve != 0 && load_curve_value(termination_curve, sim_time) > 0.0)
    terminate_request = 1;
  if (!std::isfinite(internal_energy_total))
    report_run_time_error(RunTimeMessage::infinite_internal_energy, 0);
  if (result_state_due()) stop_on_non_finite_state();
  call("activation_mask_elements(1)");
  activation_mask_elements(HeldOffMask::mark);
  call("result_output_step(0)");
  result_output_step(ResultOutput::step_end);
  call("state_output_step");
  state_output_step();
  call("activation_mask_elements(2)");
  activation_mask_elements(HeldOffMask::clear);
  if (timing_request == 1) {
    call("print_timing_information");
    print_timing_information();
    timing_request = 0;
  }
  call("timer_stop(12)");
  timer_stop(timer_total);
}

void terminate_run() {
  std::string line = "Termination at time " + free_format(sim_time);
  write_screen_lines({&line, 1}, output_enabled == 1);
  if (blast_export_active == 1) {
    call("blast_export_step");
    blast_export_step();
  }
  call("print_timing_information");
  print_timing_information();
  call("sph_destroy");
  sph_destroy();
  call("gpu_solver_destroy");
  gpu_solver_destroy();
  if (material_library_status == 0) {
    call("matlib_unload");
    matlib_unload(material_library_status);
  }
  call("timers_free");
  timers_free();
  if (output_enabled == 1 && report_files.run_report != nullptr) std::fflush(report_files.run_report);
}

}  // namespace

// The time as the history files' time column prints it, the step as dt.out
// prints it.
std::string time_dt_line() {
  return "Time, dt: " + std::string(trim(exponent_field(sim_time, 13, 6))) + "  " +
         std::string(trim(exponent_field(time_step, 15, 7)));
}

void print_time_dt_line() {
  const std::string line = time_dt_line();
  write_screen_lines({&line, 1}, output_enabled == 1);
}

void advance_time() {
  const double t = sim_time, dt = time_step, end = end_time;
  if (t >= end) {
    if (springback_active == 0) {
      terminate_request = 1;
      return;
    }
    step_clock.time = t + dt;
  } else {
    const double remainder = end - t;
    if (t + dt > end || 0.01 * dt > remainder - dt) {
      step_clock.time = end;
      step_clock.step = remainder == 0.0 ? 1e-20 : remainder;
      if (springback_active != 1) terminate_request = 1;
    } else {
      step_clock.time = t + dt;
    }
  }
  const double step = time_step;
  result_elapsed += step;
  dump_elapsed += step;
  // A history row in the next step and in the last one.
  if (sim_time + 2.0 * step >= end)
    history_elapsed = history_interval;
  else
    history_elapsed += step;
  call("fragment_output_step");
  fragment_output_step();
  evaluate_output_intervals();
}

void run_time_loop() {
  // A run continued from the dump written as it reached its end time (or
  // given an end time it has passed) has no step left: it stops at once and
  // writes nothing beyond what the first run wrote. A springback relaxation
  // runs past the end time and is not stopped here.
  if (restart_run != 0 && sim_time >= end_time && springback_active == 0) {
    if (report_files.binary_report != nullptr) std::fclose(report_files.binary_report);
    report_files.binary_report = nullptr;
    terminate_run();
    return;
  }
  set_up_before_first_step();
  while (terminate_request == 0) {
    start_of_step();
    element_phases();
    after_contact_join();
    nodal_integration();
    output_clocks_and_screen_line();
    end_of_step();
  }
  terminate_run();
}

void state_output_step() {
  if (!state_output_due()) return;
  timer_start(timer_output);
  state_cycle_index = state_cycle_index % 9 + 1;
  // Tests that drive the loop through its observer have no output files.
  if (step_phase_observer == nullptr) {
    write_database_dump(state_cycle_index);
    write_state_files(state_cycle_index);
  }
  dump_request = 0;
  dump_elapsed -= dump_interval;
  timer_stop(timer_output);
}

void start_step_clock() { step_clock = StepClock{}; }

void take_step_size(double step) {
  step_clock.previous_step = step_clock.step;
  step_clock.step = step;
}
