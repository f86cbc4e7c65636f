/*
 * Builds four constant tables that tie a name to each piece of live run state and hands them out
 * as spans. Fixed-size variables are entered as an address and a byte count, so whoever holds a
 * table can copy bytes out of a variable or back into it without knowing its type. State whose
 * length varies is entered as a pair of functions instead: one returns the present bytes, the
 * other takes bytes and rebuilds the variable. The tables hold no values themselves, so what is
 * saved is whatever the variables contain at that moment. Restored values must be in place before
 * restart_run_setup runs, since it takes the old end time, the set counts and the switches from
 * them.
 */
#include "restart/run_state_registry.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "database/model_counts.h"
#include "numerics/topology/node_constraints.h"
#include "contact/contact_face_activation.h"
#include "state/contact_state.h"
#include "state/energy_terms.h"
#include "numerics/curves/surface_builtins.h"
#include "state/split_counts.h"
#include "model/geometry/haz_initial_state.h"
#include "state/timing_gates.h"
#include "output/part_output.h"
#include "state/particle_counts.h"
#include "particles/particle_binning.h"
#include "particles/particle_domain.h"
#include "state/connector_counts.h"
#include "numerics/curves/tables_maps.h"
#include "numerics/curves/paths.h"
#include "output/hardening_fit.h"
#include "output/output_sections.h"
#include "output/output_sensors.h"
#include "state/sensor_counts.h"
#include "sms/sms_linear.h"
#include "sms/sms_matrix.h"
#include "sms/sms_solve.h"
#include "state/sph_counts.h"
#include "model/sets/output_lists.h"
#include "input/deck_units.h"
#include "loads/cone_contact.h"
#include "loads/load_state.h"
#include "loads/powder_burn.h"
#include "elements/bulk_viscosity.h"
#include "elements/element_phases.h"
#include "geometry_update/geometry_state.h"
#include "materials/initial_damage.h"
#include "materials/material_state.h"
#include "materials/script_material.h"
#include "database/history_tables.h"
#include "model/parts/part_tables.h"
#include "model/run_controls.h"
#include "state/set_counts.h"
#include "state/physics_counts.h"
#include "state/setup_counts.h"
#include "numerics/unit_systems.h"
#include "state/boundary_state.h"
#include "state/nodal_state.h"
#include "state/curve_state.h"
#include "numerics/curves/curve_table.h"
#include "numerics/expression/evaluator.h"
#include "state/expression_state.h"
#include "numerics/expression/parameters.h"
#include "state/mesh_counts.h"
#include "output/history_output.h"
#include "output/result_output.h"
#include "report/attention.h"
#include "state/command_line.h"
#include "state/run_control.h"
#include "state/springback_state.h"
#include "state/step_state.h"
#include "thermal/thermal_state.h"

namespace {

// Describes a variable by its address and its whole size. Because the parameter is a reference, an
// array keeps its array type: a double[3] gives 24 bytes, not the size of a pointer. The variable
// must live as long as the tables, which keep only its address. A const variable does not compile
// here, as its address does not convert to the plain void* through which a restore writes. The
// energy_terms entry is spelled out by hand instead of using this helper, because it covers just
// the first energy_terms_dump_bytes bytes of that object.
template <class T>
constexpr RunStateBlock block(const char* name, T& variable) {
  // A std::string or std::vector fails here at compile time: its bytes are internal pointers and
  // sizes that mean nothing in another process, so such state belongs in the table of lists. A raw
  // pointer does pass the check, but only the address would be kept and not what it points to, so
  // do not enter one.
  static_assert(std::is_trivially_copyable_v<T>, "run state is kept byte for byte");
  return {name, &variable, sizeof(T)};
}

// The entry's name is the argument exactly as written, so RUN_STATE(energy_terms.fracture_energy)
// is named "energy_terms.fracture_energy", and renaming a variable renames its entry. Entries that
// call block directly do so to carry a name of their own, such as "sim_time" for step_clock.time.
// The order of the lines matters as well: the size of a group's record counts data bytes only, so
// no name marks where a value lies. Inserting, moving or resizing an entry shifts everything
// behind it, and a dump written with the earlier table no longer matches.
#define RUN_STATE(variable) block(#variable, variable)

// One line per variable or array. Areas that bring run state of their own
// add their lines here.
const RunStateBlock reals[] = {
    // run clock and output clocks
    block("sim_time", step_clock.time),
    RUN_STATE(end_time),
    block("time_step", step_clock.step),
    block("previous_time_step", step_clock.previous_step),
    RUN_STATE(result_output_interval),
    RUN_STATE(history_output_interval),
    RUN_STATE(dump_interval),
    RUN_STATE(result_elapsed),
    RUN_STATE(result_interval),
    RUN_STATE(history_elapsed),
    RUN_STATE(history_interval),
    RUN_STATE(dump_elapsed),
    // time-step control
    RUN_STATE(time_step_scale),
    RUN_STATE(min_time_step),
    RUN_STATE(max_time_step),
    RUN_STATE(max_mass_scaling),
    RUN_STATE(thermal_time_step_limit),
    RUN_STATE(connector_time_step_limit),
    RUN_STATE(particle_time_step_limit),
    RUN_STATE(particle_dt_limit),
    RUN_STATE(critical_time_step),
    RUN_STATE(thermal_time_step),
    RUN_STATE(sph_time_step),
    // SPH steps: gravity, its work, the flow sensors' masses
    RUN_STATE(sph_gravity_acceleration),
    block("sph_gravity_work", energy_terms.sph_gravity_work),
    RUN_STATE(sph_flow_mass),
    RUN_STATE(joint_time_step),
    RUN_STATE(particle_contact_time_step),
    RUN_STATE(time_step_envelope),
    RUN_STATE(dropping_step_reference),
    RUN_STATE(dt_history_last),
    RUN_STATE(contact_dt_limit),
    // energies and totals
    RUN_STATE(internal_energy_total),
    RUN_STATE(eroded_mass_total),
    block("external_work", energy_terms.external_work),
    block("damping_energy", energy_terms.damping_energy),
    block("spring_damping_energy", energy_terms.spring_damping_energy),
    RUN_STATE(energy_terms.fracture_energy),
    RUN_STATE(energy_terms.spring_elastic_energy),
    RUN_STATE(energy_terms.spring_kinetic_energy),
    RUN_STATE(max_nodal_acceleration),
    RUN_STATE(mid_step_increment),
    RUN_STATE(symmetry_tolerance),
    RUN_STATE(velocity_time_step),
    RUN_STATE(kinetic_energy_totals),
    RUN_STATE(haz_distance),
    // settings of the deck
    RUN_STATE(velocity_cap_nodes),
    RUN_STATE(velocity_cap_particles),
    RUN_STATE(particle_model_settings),
    RUN_STATE(unit_factor_table),
    RUN_STATE(current_unit_factors),
    // external loads: gravity set up from the deck, load work and totals
    RUN_STATE(gravity_value),
    block("particle_gravity_work", energy_terms.particle_gravity_work),
    // particle energy totals of the last update and the work accumulators
    block("particle_internal_energy", energy_terms.particle_internal_energy),
    block("particle_energy_flux", energy_terms.particle_flux_energy),
    block("particle_kinetic_energy", energy_terms.particle_kinetic_energy),
    block("particle_contact_work", energy_terms.particle_contact_damping_energy),
    block("particle_friction_work", energy_terms.particle_contact_friction_energy),
    // the SPH-type particles' smoothing length over lattice spacing
    RUN_STATE(sph_kernel_ratio),
    RUN_STATE(gas_exchange_energy),
    RUN_STATE(added_mass_totals),
    RUN_STATE(powder_chemical_energy),
    // thermal solution: sub-cycling clock and heat totals
    RUN_STATE(thermal_step_time),
    block("total_heat_input", energy_terms.total_heat_input),
    block("prescribed_heat_total", energy_terms.prescribed_heat_total),
    // *CONTACT: search margin of the candidate lists, contact energy totals,
    // and the main thread's evaluation context the search thread starts from
    RUN_STATE(contact_search_margin),
    block("contact_energy_sums", energy_terms.contact),
    // energies of the connectors and rigid bodies that the energy rows read
    // (the ledger's run totals: its per-step terms are booked anew)
    {"energy_terms", &energy_terms, energy_terms_dump_bytes},
    RUN_STATE(shared_evaluation_context),
    // selective mass scaling: time from which the matrix solve is used
    RUN_STATE(sms_start_time),
    // springback relaxation: its movement samples and energy window
    RUN_STATE(springback_state),
};

// Several of these steer the set-up after a restart, so they must hold the dumped run's values
// when it begins. restart_part_sets takes n_part_sets as the number of sets the dump brought back:
// with 3 restored and 5 entries in total it creates segments for 2 more, then sets the count to 5.
// gpu_switches stay in force when the restart deck has no *GPU, user_output_count decides whether
// the user curve files are reopened, and n_specimens together with output_enabled does the same
// for the specimen fit files. The table also takes fixed-size state that is neither integer nor
// real, as long as it can be copied byte for byte.
const RunStateBlock integers[] = {
    // counts of the model
    RUN_STATE(element_count),
    RUN_STATE(n_nodes),
    RUN_STATE(n_parts),
    RUN_STATE(n_materials),
    RUN_STATE(n_shells),
    RUN_STATE(n_elements_total),
    RUN_STATE(max_node_uid),
    RUN_STATE(max_element_uid),
    RUN_STATE(history_size),
    RUN_STATE(elements_sorted),
    RUN_STATE(base_node_count),
    RUN_STATE(n_element_groups),
    RUN_STATE(n_element_sets),
    RUN_STATE(n_part_sets),
    RUN_STATE(geometry_part_sets_built),
    RUN_STATE(n_functions),
    RUN_STATE(n_tables),
    RUN_STATE(n_faces),
    RUN_STATE(n_edges),
    RUN_STATE(n_fields),
    RUN_STATE(n_integral_curves),
    RUN_STATE(n_curve_records),
    RUN_STATE(max_curve_id),
    RUN_STATE(curve_phase),
    RUN_STATE(max_part_user_id),
    RUN_STATE(n_eos),
    // counts of definitions
    RUN_STATE(constraint_level_count),
    RUN_STATE(max_contact_candidates),
    RUN_STATE(eos_volume_work_active),
    RUN_STATE(face_set_count),
    RUN_STATE(fragment_count),
    RUN_STATE(geometry_count),
    RUN_STATE(heat_flux_count),
    RUN_STATE(irregularization_active),
    RUN_STATE(n_contact_faces),
    RUN_STATE(n_curves),
    RUN_STATE(n_domain_particles),
    RUN_STATE(n_maps),
    RUN_STATE(n_paths),
    RUN_STATE(n_rigid_bodies),
    RUN_STATE(n_sensors),
    RUN_STATE(n_sph_particles),
    // SPH module: what the step, the sensors and the re-creation read
    RUN_STATE(n_prop_sets),
    RUN_STATE(n_sph_ghosts),
    RUN_STATE(n_sph_fluid_commands),
    RUN_STATE(n_sph_water_entry_lab_commands),
    RUN_STATE(sph_2d),
    RUN_STATE(sph_contact_part_count),
    RUN_STATE(sph_gravity_axis),
    RUN_STATE(sph_subcycling),
    RUN_STATE(sph_subcycle_count),
    RUN_STATE(n_split_groups),
    RUN_STATE(cohesive_active),
    RUN_STATE(output_element_count),
    RUN_STATE(output_node_count),
    RUN_STATE(particle_fixed_grid),
    RUN_STATE(particle_list_length),
    RUN_STATE(particle_subdomain_count),
    RUN_STATE(particles_active),
    RUN_STATE(rigid_connector_count),
    RUN_STATE(sms_matrix_changed),
    RUN_STATE(sms_reorder_active),
    RUN_STATE(sph_history_output),
    RUN_STATE(thermal_analysis_on),
    RUN_STATE(thermal_solution_active),
    RUN_STATE(water_entry_lab_on),
    RUN_STATE(deck_unit_system),
    RUN_STATE(debug_flags),
    RUN_STATE(legacy_contact_count),
    RUN_STATE(contact_count),
    RUN_STATE(n_contact_points),
    RUN_STATE(n_particle_domains),
    RUN_STATE(merge_command_count),
    RUN_STATE(merge_failure_record_count),
    RUN_STATE(fracture_energy_output),
    RUN_STATE(wear_active),
    RUN_STATE(free_node_contact),
    RUN_STATE(bc_motion_count),
    RUN_STATE(bc_temperature_count),
    RUN_STATE(load_force_count),
    RUN_STATE(load_pressure_count),
    RUN_STATE(load_air_blast_count),
    RUN_STATE(load_face_count),
    RUN_STATE(thermal_surface_face_count),
    RUN_STATE(load_node_count),
    RUN_STATE(contact_release_requests),
    RUN_STATE(sensor_count),
    RUN_STATE(user_output_count),
    RUN_STATE(sms_cluster_count),
    RUN_STATE(scale_mass_count),
    RUN_STATE(trim_count),
    RUN_STATE(rigid_damping_count),
    RUN_STATE(forming_active),
    RUN_STATE(particle_coupling_mode),
    RUN_STATE(n_particles),
    RUN_STATE(n_joints),
    RUN_STATE(centrifugal_count),
    RUN_STATE(spr_connector_count),
    RUN_STATE(heat_flux_element_count),
    RUN_STATE(heat_flux_face_count),
    RUN_STATE(thermal_body_count),
    RUN_STATE(activation_count),
    RUN_STATE(glue_line_count),
    RUN_STATE(glue_surface_count),
    RUN_STATE(spot_weld_count),
    RUN_STATE(thermal_active),
    RUN_STATE(section_count),
    RUN_STATE(regularization_active),
    RUN_STATE(presc_entry_count),
    RUN_STATE(n_node_presc),
    RUN_STATE(n_rigid_presc),
    RUN_STATE(predicted_coordinates_needed),
    RUN_STATE(symmetry_plane_active),
    RUN_STATE(symmetry_plane_flags),
    RUN_STATE(mass_damping_count),
    RUN_STATE(prescribed_coordinates_pending),
    RUN_STATE(contact_on_free_nodes),
    RUN_STATE(rebar_node_count),
    RUN_STATE(rebar_part_count),
    RUN_STATE(spring_count),
    RUN_STATE(tied_spring_entry_count),
    RUN_STATE(rebar_truss_count),
    RUN_STATE(add_mass_count),
    RUN_STATE(add_mass_active),
    // run clock, requests and output counters
    RUN_STATE(step_count),
    RUN_STATE(rhythm_step_count),
    RUN_STATE(output_request),
    RUN_STATE(terminate_request),
    RUN_STATE(timing_request),
    RUN_STATE(dump_request),
    RUN_STATE(flush_request),
    RUN_STATE(state_cycle_index),
    RUN_STATE(result_output_count),
    RUN_STATE(history_output_count),
    RUN_STATE(surface_rebuild_state),
    RUN_STATE(element_eroded_in_step),
    RUN_STATE(erosion_pending),
    RUN_STATE(contact_update_request),
    RUN_STATE(perode_active),
    RUN_STATE(blast_export_active),
    RUN_STATE(strain_pass_count),
    RUN_STATE(stiffness_damping_on),
    RUN_STATE(dropping_step_warnings),
    RUN_STATE(time_step_calls),
    RUN_STATE(smallest_time_steps),
    // GPU switches
    RUN_STATE(gpu_run),
    RUN_STATE(contact_on_gpu),
    RUN_STATE(particles_on_gpu),
    RUN_STATE(elements_on_gpu),
    RUN_STATE(gpu_time_integration),
    RUN_STATE(gpu_element_processing),
    RUN_STATE(gpu_particle_blast),
    RUN_STATE(gpu_switches),
    RUN_STATE(gpu_device_lists),
    RUN_STATE(gpu_device_id),
    RUN_STATE(gpu_priority),
    RUN_STATE(stress_on_gpu),
    RUN_STATE(gpu_fetch_fmat),
    RUN_STATE(gpu_fetch_umat),
    RUN_STATE(gpu_damage_copy),
    RUN_STATE(sms_active),
    // settings of the deck
    RUN_STATE(parameter_table),
    RUN_STATE(model_unit_system),
    RUN_STATE(warning_flags),
    RUN_STATE(check_mode_flags),
    RUN_STATE(output_enabled),
    RUN_STATE(analysis_type),
    RUN_STATE(eigenmode_count),
    RUN_STATE(analysis_part_set),
    RUN_STATE(analysis_option),
    RUN_STATE(powder_burn_active),
    RUN_STATE(anisotropic_damage_used),
    RUN_STATE(beta_switch),
    RUN_STATE(debug_flag),
    RUN_STATE(speed_options),
    RUN_STATE(orlu_temba_option),
    RUN_STATE(kwil_options),
    RUN_STATE(smp_thread_count),
    RUN_STATE(contact_rebar_option),
    RUN_STATE(time_step_curve),
    RUN_STATE(termination_curve),
    RUN_STATE(min_time_step_curve),
    RUN_STATE(fragment_list_output),
    RUN_STATE(result_output_curve),
    RUN_STATE(history_output_curve),
    RUN_STATE(result_output_mode),
    RUN_STATE(restart_part_mode),
    RUN_STATE(restart_part_id),
    RUN_STATE(result_output_option),
    RUN_STATE(dump_beyond_end),
    RUN_STATE(state_output_options),
    RUN_STATE(state_deck_unformatted),
    RUN_STATE(springback_active),
    RUN_STATE(x_flag),
    // materials
    RUN_STATE(his_length),
    RUN_STATE(his_pos_damage),
    RUN_STATE(his_pos_crack_damage),
    RUN_STATE(his_pos_damage_increment),
    RUN_STATE(his_pos_yield_stress),
    RUN_STATE(his_pos_plastic_strain),
    RUN_STATE(his_pos_material_direction),
    RUN_STATE(his_pos_temperature),
    RUN_STATE(his_pos_sensor_divisor),
    RUN_STATE(mat_user_history_count),
    RUN_STATE(mat_user_direction_position),
    RUN_STATE(mat_user_name_flags),
    RUN_STATE(user_mat_failure_setting),
    RUN_STATE(user_mat_curve_positions),
    RUN_STATE(mat_user_history_names),
    RUN_STATE(trip_material_present),
    RUN_STATE(corner_damage_used),
    RUN_STATE(user_slot_used),
    RUN_STATE(split_mode_strain),
    RUN_STATE(split_mode_stress),
    RUN_STATE(split_mode_mixed),
    RUN_STATE(fracture_energy_tracked),
    RUN_STATE(random_seeded),
    RUN_STATE(rnd_seeded),
    RUN_STATE(work_output_request),
    RUN_STATE(amax_request),
    RUN_STATE(mine_load_state),
    RUN_STATE(dmg_es_request),
    // external loads
    RUN_STATE(gravity_direction),
    RUN_STATE(gravity_curve),
    RUN_STATE(gravity_added_mass),
    RUN_STATE(gravity_csys),
    RUN_STATE(efc_record_count),
    // thermal solution
    RUN_STATE(thermal_step_counter),
    RUN_STATE(thermal_body_entry_count),
    // *CONTACT: sizes of the contact surfaces, topology flag, geometry-test
    // clock of face activation
    RUN_STATE(n_exterior_contact_faces),
    RUN_STATE(n_contact_nodes),
    RUN_STATE(contact_topology_changed),
    RUN_STATE(contact_geometry_check_counter),
    // selective mass scaling: matrix size, last solve's iterations, linear
    // scaling entries
    RUN_STATE(sms_entry_end),
    RUN_STATE(sms_last_iterations),
    RUN_STATE(sms_linear_count),
    // output sensors by kind
    RUN_STATE(n_element_sensors),
    RUN_STATE(n_particle_sensors),
    RUN_STATE(n_rebar_sensors),
    RUN_STATE(n_sph_sensors),
    // output sections
    RUN_STATE(n_output_sections),
    // *SPECIMEN: entries and the switch that ends the fitting
    RUN_STATE(n_specimens),
    RUN_STATE(specimen_fitting_stopped),
};

#undef RUN_STATE

// A growable list of fixed-size entries, kept as its entries' bytes.
template <auto& list>
std::string save_list() {
  using Entry = typename std::remove_reference_t<decltype(list)>::value_type;
  // The entries themselves must be plain data. A list of strings would save the strings' internals
  // instead of their characters, which is why the file names and the script path below have save
  // and restore functions of their own.
  static_assert(std::is_trivially_copyable_v<Entry>, "run state is kept byte for byte");
  // The length is passed explicitly because the bytes may contain zeros, at which a conversion
  // from a C string would stop. Three entries of 8 bytes give a string of 24 bytes, and an empty
  // list gives an empty string.
  return std::string(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(Entry));
}

// Rebuilds the list from the bytes save_list made, replacing whatever it held. The bytes carry
// neither the number of entries nor their size: the number follows from the length, so the entry
// type must be the same when saving and restoring. False means the bytes were refused, and the
// caller has to act on it.
template <auto& list>
bool restore_list(std::string_view bytes) {
  using Entry = typename std::remove_reference_t<decltype(list)>::value_type;
  // Tested before the list is touched, so a refused restore leaves the old contents in place. With
  // 8-byte entries, 24 bytes are accepted as 3 entries, while 20 bytes leave a remainder of 4 and
  // are refused. Zero bytes are accepted and empty the list.
  if (bytes.size() % sizeof(Entry) != 0) return false;
  // The list takes exactly the saved length, whether that is longer or shorter than the present
  // one. Growing may move its storage, so pointers or spans into the list taken before the restore
  // must be fetched again.
  list.resize(bytes.size() / sizeof(Entry));
  // An empty list or an empty view may have a null data pointer, which memcpy must not be given
  // even for a length of zero.
  if (!bytes.empty()) std::memcpy(list.data(), bytes.data(), bytes.size());
  return true;
}

// The variable is a template argument, not a run-time one, so each list gets its own pair of
// ordinary functions that fit the plain function pointers of RunStateList. This requires a
// variable with static storage duration; a local one cannot be named here.
#define RUN_STATE_LIST(variable) RunStateList{#variable, save_list<variable>, restore_list<variable>}

// The generators are reached through functions because their state is exchanged as text of no
// fixed length, so an address and a size could not describe it. Unlike the lists, restore here
// takes a std::string, so a caller holding only a view of the record must make a string first.
const RunStateText texts[] = {
    {"expression random generator", expression_random_state, expression_random_restore},
    {"material random generator", random_generator_state, random_generator_restore},
};

// The entries written out as lambdas are strings, whose characters are already the bytes to keep.
// Their restore assigns the text and then yields true through the comma operator, so it accepts
// any length, including zero, which clears the string. The lambdas capture nothing, as required
// for conversion to a function pointer; that is why the two kwil_file_names entries each spell out
// their index instead of sharing one lambda.
const RunStateList lists[] = {
    RUN_STATE_LIST(contact_face_reversed),
    // field functions: the row of field values of the point being worked on,
    // one entry per field function and entry 0
    RUN_STATE_LIST(point_field_values),
    // *KWIL: the two coordinate-file names
    {"kwil_file_names[0]", [] { return kwil_file_names[0]; },
     [](std::string_view bytes) { return kwil_file_names[0].assign(bytes), true; }},
    {"kwil_file_names[1]", [] { return kwil_file_names[1]; },
     [](std::string_view bytes) { return kwil_file_names[1].assign(bytes), true; }},
    // *MAT_USER_JS: the script, from which a restart recreates the material
    {"script_material_path", [] { return script_material_path; },
     [](std::string_view bytes) { return script_material_path.assign(bytes), true; }},
    // gas impacts: the force released to the nodes in the last step
    RUN_STATE_LIST(gas_released_force),
    // gas impacts beside soil or SPH-type contact: the gas's share of the
    // nodal impulse not yet released
    RUN_STATE_LIST(gas_stored_impulse),
    // default bulk viscosity of the solids: the point pressures of the last
    // force phase
    RUN_STATE_LIST(bulk_viscosity_pressure),
};

#undef RUN_STATE_LIST

}  // namespace

// The blocks are const but their data pointers are not: copying bytes to data changes the live
// variable at once, with no further step to apply it. The span stays valid for the whole run,
// since the table has static storage.
std::span<const RunStateBlock> run_state_reals() { return reals; }
// These entries have no byte count, because a list's length is known only when save is called. For
// the same reason run_state_bytes does not apply to them, and each list's size has to be stored
// along with its bytes.
std::span<const RunStateList> run_state_lists() { return lists; }
std::span<const RunStateBlock> run_state_integers() { return integers; }
std::span<const RunStateText> run_state_texts() { return texts; }

// Adds up the data sizes alone, without names, addresses or alignment padding: entries of 8, 24
// and 4 bytes make 36. Values taken straight from such a record may therefore be misaligned for
// their type and should be copied out bytewise. Blocks that overlap in memory each count in full,
// and an empty span gives 0. The sizes are fixed when the program is built, so the total does not
// depend on the model.
size_t run_state_bytes(std::span<const RunStateBlock> blocks) {
  size_t total = 0;
  for (const RunStateBlock& b : blocks) total += b.bytes;
  return total;
}
