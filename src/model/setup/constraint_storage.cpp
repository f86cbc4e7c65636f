// Geometry objects, springs, ties, initial states and tie resolution.
#include "model/geometry/geometry_objects.h"
#include "model/geometry/geometry_setup.h"
#include "model/geometry/haz_initial_state.h"
#include "restart/state_binaries.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"

#include <algorithm>
#include <new>
#include <vector>

#include "database/command_codes.h"
#include "model/parts/part_report.h"
#include "state/set_counts.h"
#include "numerics/curves/surface_builtins.h"
#include "model/sets/face_sets.h"
#include "model/sets/set_lists.h"
#include "model/sets/set_records.h"
#include "model/sets/set_summaries.h"
#include "model/set_phase_support.h"
#include "model/initial/initial_velocities.h"
#include "model/parts/node_marking.h"
#include "model/mesh/element_masses.h"
#include "model/run_controls.h"
#include "geometry_update/face_geometry.h"
#include "database/integration_point_state.h"
#include "elements/element_phases.h"
#include "state/physics_counts.h"
#include "state/setup_counts.h"
#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/presizing.h"
#include "database/segment_resize.h"
#include "database/segment_room.h"
#include "materials/initial_damage.h"
#include "materials/material_setup.h"
#include "state/mesh_counts.h"
#include "report/command_codes.h"
#include "report/report_writers.h"
#include "report/attention.h"
#include "numerics/coordinate_systems.h"
#include "numerics/topology/node_constraints.h"
#include "model/initial/initial_fields.h"
#include "model/initial/material_directions.h"
#include "model/initial/surface_flaws.h"
#include "model/initial/weld_state.h"
#include "connectors/connector_springs.h"
#include "connectors/merge_failure_records.h"
#include "connectors/merge_setup.h"
#include "materials/material_state.h"
#include "connectors/spring_lists.h"
#include "splitting/split_setup.h"

namespace {

// Face, node and element sets: duplicated IDs, then the members and the
// run-report sections.
void setup_face_node_element_sets() {
  for (const int32_t code : {command_set_node, command_set_face}) {
    std::vector<int32_t> ids(static_cast<size_t>(entries_of(code)), 0);
    if (!ids.empty()) check_duplicate_set_ids(code, ids);
  }
  face_set_count = entries_of(command_set_face);
  if (face_set_count > 0) {
    stop_without_mesh_storage("*SET_FACE (face sets)");
    create_segment("ip_face_set_id", "i", face_set_count);
    create_segment("ip_face_set_ptr", "i", face_set_count + 1);
    int32_t faces = 0;
    run_two_pass([&](int32_t pass) { init_face_sets(faces, pass); },
                 [&] { create_segment("ip_face_set_list", "i", faces); });
  }
  if (entries_of(command_set_node) > 0) {
    stop_without_mesh_storage("*SET_NODE (node sets)");
    init_node_sets();
  }
  init_element_sets();
}

// Removes what is left of a segment's room.
void remove_segment(std::string_view name, DbKind kind, std::string_view letter) {
  const int64_t room = db_segment_room(name, kind);
  if (room > 0) db_resize_by(name, 1, -room, letter);
}

bool ties_present() { return merge_command_count > 0 || entries_of(command_merge_node_to_face) > 0; }

// The spring lists grow by the penalty ties the counting search found and
// by one entry per order-transition node that a tie names (the filling
// search ties those through springs; a face has at most 16 nodes).
void grow_spring_lists_for_ties() {
  if (!ties_present()) return;
  int32_t transitions = 0;
  for (int32_t k = 1; k <= n_nodes; ++k)
    if (tie_work.constrained[static_cast<size_t>(k - 1)] == 1 && ia[ip_merge_level + k - 1] != 0) ++transitions;
  spring_lists_grow(tied_spring_entry_count + transitions, merge_work.spring_slave_members + transitions,
                    merge_work.spring_master_members + 16 * int64_t{transitions});
}

// Binary state and keyword initial states. They are applied twice, before
// the reference kinematics and after the temperatures and coordinate
// systems; the state routines overwrite, so the second application wins.
void apply_binary_and_initial_states() {
  if (entries_of(command_include_binary) == 0 && entries_of(command_initial_state) == 0) return;
  int32_t mode = 0;
  read_binary_state(state_kind_elements, mode);
  apply_initial_states();
}

// The reference volume of every integration point, in family-code order of
// the copy: tetrahedra, hexahedra, prisms, each linear to cubic.
void copy_initial_volumes() {
  for (const int32_t f : {1, 3, 5, 2, 4, 6, 7, 8, 9}) {
    const int64_t count = int64_t{points_per_element[f]} * element_count[f];
    if (count > 0) copy_double_array(&ra[*family_segments[f].volume], &ra[*family_segments[f].inivol], count);
  }
}

}  // namespace

// Phase 35: geometry objects and geometry sets, springs, tied interfaces
// (*MERGE), higher-order node classification, constraint lists.
void setup_geometry_springs_ties() {
  setup_progress(40, "Element properties");
  const int64_t n = n_nodes;
  // The nodal-normal lists of the surface set-up are not needed any more.
  remove_segment("ip_cnorm_ptr", db_kind_i, "i");
  remove_segment("ip_cnorm_val", db_kind_r, "r");
  if (entries_of(command_geometry) > 0) stop_without_mesh_storage("*GEOMETRY_ (geometry objects)");
  setup_geometry_objects();
  if (entries_of(command_set_geometry) > 0) print_geometry_sets();
  setup_geometry_part_sets();
  create_segment("ip_icon1", "i", n + 1);
  create_segment("ip_jcon1", "i", 2 * n + 2);
  spring_count = 0;
  init_springs();
  create_segment("ip_node_merge", "i", n);
  create_segment("ip_node_merge_face", "i", n);
  tie_work.face_records.reset(static_cast<int32_t*>(
      std::calloc(static_cast<size_t>(merge_record_size) * static_cast<size_t>(std::max<int64_t>(n, 1)),
                  sizeof(int32_t))));
  if (!tie_work.face_records) throw std::bad_alloc();
  tie_work.constrained.assign(static_cast<size_t>(n), 0);
  tied_spring_entry_count = 0;
  merge_setup_definitions();
  merge_search(1);
  setup_progress(45, "Element properties");
  int32_t interpolation_total = 0, constraint_total = 0;
  size_node_constraint_lists(tie_work.constrained.data(), interpolation_total, constraint_total);
  grow_spring_lists_for_ties();
  db_presize_connections(interpolation_total, constraint_total);
  create_segment("ip_icon2", "i", interpolation_total);
  create_segment("ip_jcon2", "i", constraint_total);
  for (const char* name : {"ip_jcon_ptr_free", "ip_jcon_ptr_node", "ip_jcon_ptr_edge", "ip_jcon_ptr_face"})
    create_segment(name, "i", 10000);
  create_segment("ip_jcon_free", "i", n);
  create_segment("ip_jcon_node", "i", n);
  create_segment("ip_rcon2", "r", interpolation_total);
  create_segment("ip_scon2", "r", 3 * int64_t{constraint_total});
  if (ties_present()) {
    merge_search(2);
    merge_flag_face_nodes();
  }
}
// Phase 36: face, node and element sets; binary and keyword initial states;
// reference kinematics and initial volumes; initial conditions; materials.
void setup_initial_states() {
  setup_face_node_element_sets();
  setup_progress(50, "");
  if (mesh_tables_built()) defer_identity_point_matrices();
  apply_binary_and_initial_states();
  setup_progress(55, "");
  if (mesh_tables_built()) {
    setup_element_reference_state();
    setup_progress(60, "");
    copy_initial_volumes();
    init_state_weldsim();
    init_stress_weldsim();
    init_state_texture();
  } else {
    setup_progress(60, "");
  }
  // Temperatures, then the coordinate systems with their report section.
  if (entries_of(command_initial_temperature) > 0) {
    if (mesh_tables_built()) init_temperature();
  } else if (entries_of(command_prop_thermal) > 0) {
    const std::string_view note = "Thermal properties but no initial temperatures have been defined";
    attention_int(note, 0, static_cast<int32_t>(note.size()), 0);
    attention_blank_line();
    warning_flags[21] = 1;
  }
  if (entries_of(command_coordinate_system) > 0) {
    read_coordinate_systems(3);
    update_coordinate_systems(FrameUpdate::move);
  }
  apply_binary_and_initial_states();
  init_damage_random();
  init_damage_surface_random();
  init_damage_function();
  init_flaw_surface_random();
  if (!haz_history_update)
    haz_history_update = [](int32_t element, int32_t family, int32_t point, double v1, double v2) {
      update_mapped_history(element, family, point, v1, v2);
    };
  init_state_haz();
  init_yield_stress_random();
  if (mesh_tables_built()) {
    if (entries_of(command_initial_stress_function) > 0) init_stress_function();
    if (entries_of(command_initial_material_direction) > 0) init_material_direction();
    init_materials();
  }
}
// Phase 37: tie resolution, spring entries and failure flags, tie reports;
// element masses and quality check; part data and part sets echo; initial
// velocities.
void setup_tie_resolution() {
  const int64_t n = n_nodes;
  create_segment("ip_merge_type", "i", n);
  int32_t released = 0;
  if (n > 0) resolve_merge_constraints(tie_work.face_records.get(), released);
  // Higher-order faces paired with lower-order ones across a possible crack
  // follow their corners.
  build_split_face_constraints();
  // Nodes released from their constraints stay tied through spring entries.
  if (released > 0) spring_entries_from_node_constraints();
  spring_size_fail_flags();
  merge_report_tied_faces();
  create_segment("ip_merge_n2f", "i", n);
  merge_failure_record_count = 0;
  if (merge_command_count > 0) {
    check_merge_failure_definitions();
    merge_tributary_areas();
    create_segment("ip_merge_ifail", "i", 10 * int64_t{merge_failure_record_count});
    create_segment("ip_merge_rfail", "r", 20 * int64_t{merge_failure_record_count});
    merge_build_failure_records();
    // The energy history then names the dissipated fracture energy.
    if (merge_failure_record_count > 0) fracture_energy_tracked = 1;
  }
  print_merge_definitions();
  if (mesh_tables_built()) {
    // The shape check compares element volumes with face areas.
    update_face_geometry();
    element_masses_and_quality_check();
    // Both sections sum element masses.
    part_data_echo();
    print_part_sets();
  }
  spring_init_tied_entries();
  setup_progress(65, "Boundary conditions");
  if (entries_of(command_initial_velocity) > 0) {
    stop_without_mesh_storage("*INITIAL_VELOCITY (initial velocities)");
    initial_velocity_setup(1);
  }
}
