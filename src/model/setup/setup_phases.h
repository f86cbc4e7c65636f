// The phases of the model set-up, in the order the driver runs them. Each
// routine is one phase (or the share of a phase that one area owns) and
// checks its own condition; a phase whose area is not built yet is present
// and does nothing. The files of this folder hold the phases by topic.
#pragma once

#include <cstdint>

// ---- run controls (run_controls.cpp, gpu_commands.cpp) --------------------
void setup_run_control_defaults();         // 1: clock, limits, single-value commands
void setup_contact_id_copies();            // 2: contact ID records
void setup_analysis_type();                // 3: analysis type, velocity cap
void setup_counters_and_threads();         // 4: counters, *SMP, *CONTACT_REBAR
void setup_unit_system();                  // 16: *UNIT_SYSTEM
void setup_gpu_commands();                 // 17: *GPU and its companions
void setup_time_controls();                // 19: *TIME, "[ TIME ]"
void setup_output_controls();              // 20: *OUTPUT, *OUTPUT_STATE, "[ OUTPUT ]"

// ---- history layout (history_layout.cpp) ----------------------------------
void setup_integration_point_tables();     // 5
void setup_history_tables();               // 6

// ---- curves, functions, tables, maps, paths (curve_storage.cpp) -----------
void setup_function_work_segments();       // 7
void setup_map_storage();                  // 8 (maps)
void setup_table_storage();                // 12
void setup_curves_functions_paths();       // 18
// The curve and function table: the ID map, the record segments sized from
// the counts, the records with their report sections, the integral curves.
void create_curve_table();

// ---- mesh counts and mesh editing (mesh_counts.cpp) -----------------------
void setup_element_counts();               // 8 (counts)
void setup_part_numbering();               // 9
void setup_transforms_and_coordinate_systems();  // 11
void setup_components();                   // 13
void setup_refinement();                   // 14
void setup_initial_displacement_and_merging();   // 15
void setup_model_totals();                 // 16 (totals)

// ---- materials, parts and sets (model_storage.cpp) ------------------------
void setup_part_sets();                    // 10
void setup_specimen();                     // 21
void setup_materials_and_parts();          // 22
void setup_restart_part_list();            // 23
void setup_mass_scaling_parts();           // 24
void setup_element_sets();                 // 29 (sets)

// ---- nodes and elements (node_storage.cpp, element_storage.cpp) -----------
void setup_node_check_and_split_parts();   // 25
void setup_node_storage();                 // 26
void setup_element_connectivity();         // 27
void setup_element_segments();             // 28
void setup_element_sorting();              // 29 (sorting)
void setup_element_state_segments();       // 30
void setup_faces_and_edges();              // 31
void setup_mesh_check_and_rebar();         // 32
void setup_higher_order_nodes();           // 33
void setup_surface_topology();             // 34

// ---- element properties from the mesh (element_properties.cpp) -----------
void setup_overlap_check();                // 36 (overlapping elements)

// ---- constraints, states, contact, loads (later_phases.cpp ...) -----------
void setup_geometry_springs_ties();        // 35
void setup_initial_states();               // 36
void setup_tie_resolution();               // 37
void setup_contact_storage();              // 38
void setup_contact_definitions();          // 39
void setup_rigid_bodies();                 // 40
void setup_prescribed_motion_and_loads();  // 41
void setup_output_lists();                 // 42
void setup_gpu_solver();                   // 43
void setup_mass_scaling();                 // 44
void setup_forming();                      // 45
void setup_particles();                    // 46
void setup_joints_and_body_loads();        // 47
void setup_connectors_and_heat();          // 48

// ---- counts report and the end (model_counts_report.cpp, end_of_setup.cpp)
void setup_model_counts_report();          // 49
// "[ NUMBER OF NODES ]" and "[ NUMBER OF ELEMENTS ]" of the run report.
void write_model_counts();
void setup_end_of_setup();                 // 50

// One row of the driver's table: the phase number and one routine of it.
struct SetupPhase {
  int32_t number;
  void (*run)();
};

// The table in execution order (phases with several routines have one row
// per routine, in order).
extern const SetupPhase setup_phase_table[];
extern const int32_t setup_phase_table_size;
