/*
 * Drives the set-up from a table of numbered phases. model_setup first stops on features the build
 * lacks, then runs the rows from top to bottom, publishing the number of the current phase in
 * setup_phase. curve_phase is 1 for the whole loop and returns to 0 after it, so phase code can
 * tell set-up evaluation from later use.
 */
#include "model/setup/model_setup.h"

#include "model/setup/setup_phases.h"
#include "model/setup/unavailable_features.h"
#include "numerics/curves/curve_table.h"

// Row order decides the order of the calls; the number is just a label. Numbers 8, 16, 29 and 36
// stand on two rows each. Phase 25 must stay ahead of 26, because splitting raises n_nodes and the
// node segments are sized from it.
const SetupPhase setup_phase_table[] = {
    {1, setup_run_control_defaults},
    {2, setup_contact_id_copies},
    {3, setup_analysis_type},
    {4, setup_counters_and_threads},
    {5, setup_integration_point_tables},
    {6, setup_history_tables},
    {7, setup_function_work_segments},
    {8, setup_element_counts},
    {8, setup_map_storage},
    {9, setup_part_numbering},
    {10, setup_part_sets},
    {11, setup_transforms_and_coordinate_systems},
    {12, setup_table_storage},
    {13, setup_components},
    {14, setup_refinement},
    {15, setup_initial_displacement_and_merging},
    {16, setup_model_totals},
    {16, setup_unit_system},
    {17, setup_gpu_commands},
    {18, setup_curves_functions_paths},
    {19, setup_time_controls},
    {20, setup_output_controls},
    {21, setup_specimen},
    {22, setup_materials_and_parts},
    {23, setup_restart_part_list},
    {24, setup_mass_scaling_parts},
    {25, setup_node_check_and_split_parts},
    {26, setup_node_storage},
    {27, setup_element_connectivity},
    {28, setup_element_segments},
    {29, setup_element_sorting},
    {29, setup_element_sets},
    {30, setup_element_state_segments},
    {31, setup_faces_and_edges},
    {32, setup_mesh_check_and_rebar},
    {33, setup_higher_order_nodes},
    {34, setup_surface_topology},
    {35, setup_geometry_springs_ties},
    {36, setup_overlap_check},
    {36, setup_initial_states},
    {37, setup_tie_resolution},
    {38, setup_contact_storage},
    {39, setup_contact_definitions},
    {40, setup_rigid_bodies},
    {41, setup_prescribed_motion_and_loads},
    {42, setup_output_lists},
    {43, setup_gpu_solver},
    {44, setup_mass_scaling},
    {45, setup_forming},
    {46, setup_particles},
    {47, setup_joints_and_body_loads},
    {48, setup_connectors_and_heat},
    {49, setup_model_counts_report},
    {50, setup_end_of_setup},
};
// Counted from the array: 54 rows, although the last phase number is 50.
const int32_t setup_phase_table_size =
    static_cast<int32_t>(sizeof setup_phase_table / sizeof setup_phase_table[0]);

void model_setup(int32_t& work_cell) {
  work_cell = 0;
  // Commands of features this build lacks stop the run before anything is
  // built from a deck that could not run as written.
  stop_on_unavailable_features();
  // Curves and functions now evaluate for real, except field functions,
  // which wait for the integration points.
  curve_phase = 1;
  for (int32_t row = 0; row < setup_phase_table_size; ++row) {
    // Set before the call so that code inside the phase reads its own number.
    setup_phase = setup_phase_table[row].number;
    setup_phase_table[row].run();
  }
  setup_phase = 0;
  // Field functions read their stored point values from here on.
  curve_phase = 0;
}
