// Geometry objects, springs, ties, initial states and tie resolution.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

#include <algorithm>
#include <vector>

#include "model/parts/part_report.h"
#include "model/set_counts.h"
#include "numerics/curves/surface_builtins.h"
#include "model/sets/face_sets.h"
#include "model/sets/set_lists.h"
#include "model/sets/set_records.h"
#include "model/sets/set_summaries.h"
#include "model/setup/set_phase_support.h"

namespace {

// Face, node and element sets: duplicated IDs, then the members and the
// run-report sections.
void setup_face_node_element_sets() {
  for (const int32_t code : {code_set_node, code_set_face}) {
    std::vector<int32_t> ids(static_cast<size_t>(entries_of(code)), 0);
    if (!ids.empty()) check_duplicate_set_ids(code, ids);
  }
  face_set_count = entries_of(code_set_face);
  if (face_set_count > 0) {
    stop_without_mesh_storage("*SET_FACE (face sets)");
    create_segment("ip_face_set_id", "i", face_set_count);
    create_segment("ip_face_set_ptr", "i", face_set_count + 1);
    int32_t faces = 0;
    run_two_pass([&](int32_t pass) { init_face_sets(faces, pass); },
                 [&] { create_segment("ip_face_set_list", "i", faces); });
  }
  if (entries_of(code_set_node) > 0) {
    stop_without_mesh_storage("*SET_NODE (node sets)");
    init_node_sets();
  }
  init_element_sets();
}

}  // namespace

// Phase 35: geometry objects and geometry sets, springs, tied interfaces
// (*MERGE), higher-order node classification, second merge search.
void setup_geometry_springs_ties() {
  setup_progress(40, "Element properties");
  if (entries_of(code_set_geometry) > 0) {
    if (!part_set_geometry.find) stop_unavailable("*SET_GEOMETRY (geometry sets)");
    print_geometry_sets();
  }
  setup_geometry_part_sets();
  setup_progress(45, "");
}
// Phase 36: overlapping elements; face, node and element sets; element
// matrices; binary state; element kinematics; initial states, damage,
// temperatures, material directions; materials.
void setup_initial_states() {
  setup_face_node_element_sets();
  setup_progress(50, "");
  setup_progress(55, "");
  setup_progress(60, "");
}
// Phase 37: tie resolution, cohesive split data, spring entries, merge
// reports; element quality check; part data and part sets echo; initial velocities.
void setup_tie_resolution() {
  // Both sections sum element masses: they wait for the element tables.
  if (mesh_tables_built()) {
    part_data_echo();
    print_part_sets();
  }
  setup_progress(65, "Boundary conditions");
}
