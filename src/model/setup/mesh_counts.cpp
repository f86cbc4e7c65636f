// Mesh counts, part numbering, generated components, refinement and mesh editing.
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"
#include "database/model_counts.h"
#include "model/geometry/geometry_objects.h"
#include "state/family_codes.h"
#include "state/setup_counts.h"
#include "numerics/coordinate_systems.h"
#include "numerics/curves/surface_builtins.h"
#include "report/command_codes.h"

#include <algorithm>
#include <vector>

#include "database/command_codes.h"
#include "database/segment_resize.h"
#include "loads/cone_records.h"
#include "mesh_edit/components/component_generation.h"
#include "mesh_edit/duplicate_node_merge.h"
#include "mesh_edit/refinement.h"
#include "model/mesh/element_maps.h"
#include "model/mesh/node_numbering.h"
#include "model/parts/initial_displacement.h"
#include "model/parts/part_tables.h"

namespace {

// The element command of each family, in family-code order: tetl, hexl, tetq,
// hexq, tetc, hexc, pril, priq, pric.
constexpr int32_t family_commands[10] = {0, 2, 3, 4, 5, 6, 7, 34, 53, 50};
// Integers and reals per truncated-cone record.
constexpr int32_t cone_record_width = 100;
// Integers and reals per coordinate-system record.

}  // namespace

// Phase 8: element counts per family from the element commands, n_nodes
// and the geometry count.
void setup_element_counts() {
  n_nodes = entries_of(command_node);
  geometry_count = entries_of(command_geometry);
  for (int32_t f = 1; f <= 9; ++f) element_count[f] = entries_of(family_commands[f]);
  n_shells = entries_of(command_element_shell);
}
// Phase 9: largest element user ID, part count, ip_scratch_1, ip_part_i2u, part IDs in order.
void setup_part_numbering() {
  find_max_element_user_id();
  count_parts();
  const int32_t parts = std::max(n_parts, 1);
  create_segment("ip_part_i2u", "i", parts);
  std::vector<int32_t> used(static_cast<size_t>(parts), 0);
  order_part_ids(used);
}
// Phase 11: per-node *TRANSFORM; coordinate systems (*COORDINATE_SYSTEM).
// The nodes are moved here, once, before anything reads their coordinates
// (coordinate systems defined by nodes read them next).
void setup_transforms_and_coordinate_systems() {
  apply_node_transforms();
  const int32_t systems = entries_of(command_coordinate_system);
  if (systems == 0) return;
  create_segment("ip_csys_idat", "i", int64_t{csys_record_width} * systems);
  create_segment("ip_csys_rdat", "r", int64_t{csys_record_width} * systems);
  read_coordinate_systems(1);
}
// Phase 13: generated components (two-pass; adds nodes, hexahedra and prisms).
// Pass 1 counts, the *NODE, *ELEMENT_SOLID and *ELEMENT_LPRISM records get
// room for exactly that, pass 2 appends the rows.
void setup_components() {
  const int32_t entries = entries_of(command_component);
  if (entries == 0) return;
  create_segment("ip_efc_idata", "i", int64_t{cone_record_width} * entries);
  create_segment("ip_efc_rdata", "r", int64_t{cone_record_width} * entries);
  create_segment("ip_efc_ptr", "i", 1001);
  create_segment("ip_efc_buk", "i", n_nodes);
  ComponentCounts added;
  run_two_pass([&added](int32_t pass) { added = generate_components(pass); },
               [&added] {
                 for (const ConeRequest& cone : component_cone_requests())
                   cone_record_add(cone.card, cone.o, cone.a1, cone.a2, cone.a3, cone.part);
                 db_expect(db_slot("ip_ikey", command_node, "i"), added.nodes);
                 db_expect(db_slot("ip_rkey", command_node, "r"), 5 * added.nodes);
                 db_expect(db_slot("ip_ikey", command_element_solid, "i"), 10 * added.solids);
                 db_expect(db_slot("ip_ikey", command_element_lprism, "i"), 10 * added.prisms);
               });
  command_count[command_node] += static_cast<int32_t>(added.nodes);
  command_count[command_element_solid] += static_cast<int32_t>(added.solids);
  command_count[command_element_lprism] += static_cast<int32_t>(added.prisms);
  n_nodes = entries_of(command_node);
  element_count[family_hexl] = entries_of(command_element_solid);
  element_count[family_pril] = entries_of(command_element_lprism);
}
// Phase 14: *REFINE (two-pass; adds nodes and hexahedra, removes the split
// tetrahedra). Pass 1 counts, the *NODE and *ELEMENT_SOLID records get room
// for exactly that, pass 2 writes.
void setup_refinement() {
  // Every set-up starts without a refined region (a process may set up
  // several decks).
  refined_region_interface = RefineInterface{};
  if (entries_of(command_refine) == 0) return;
  RefineCounts added;
  RefineInterface interface;
  run_two_pass([&](int32_t pass) { added = refine_mesh(pass, interface); },
               [&added] {
                 check_generated_node_ids(added.nodes);
                 db_expect(db_slot("ip_ikey", command_node, "i"), added.nodes);
                 db_expect(db_slot("ip_rkey", command_node, "r"), 5 * added.nodes);
                 db_expect(db_slot("ip_ikey", command_element_solid, "i"), 10 * added.elements);
               });
  refined_region_interface = interface;
  n_nodes = entries_of(command_node);
  element_count[family_tetl] = entries_of(command_element_ltet);
  element_count[family_hexl] = entries_of(command_element_solid);
  element_count[family_pril] = entries_of(command_element_lprism);
}
// Phase 15: initial displacements, then merging of duplicated nodes (with
// the refined-region interface faces, renumbered like the elements).
void setup_initial_displacement_and_merging() {
  if (entries_of(command_initial_displacement) > 0) apply_initial_displacement();
  if (entries_of(command_merge_duplicated_nodes) == 0) return;
  // The interface's faces and node lists name nodes as the elements do.
  RefineInterface& r = refined_region_interface;
  std::vector<int32_t> ids = r.master_faces;
  ids.insert(ids.end(), r.master_nodes.begin(), r.master_nodes.end());
  ids.insert(ids.end(), r.slave_nodes.begin(), r.slave_nodes.end());
  merge_duplicated_nodes(ids);
  auto at = ids.begin();
  for (std::vector<int32_t>* list : {&r.master_faces, &r.master_nodes, &r.slave_nodes}) {
    std::copy(at, at + static_cast<std::ptrdiff_t>(list->size()), list->begin());
    at += static_cast<std::ptrdiff_t>(list->size());
  }
}
// Phase 16: element and material totals from the counts after generation
// and merging (the equation-of-state count comes with their tables).
void setup_model_totals() {
  n_elements_total = n_shells;
  for (int32_t f = 1; f <= 9; ++f) n_elements_total += element_count[f];
  n_materials = entries_of(command_material);
  legacy_contact_count = entries_of(command_contact_legacy);
}
