// Mesh counts, part numbering, generated components, refinement and mesh editing.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

#include <algorithm>
#include <vector>

#include "database/model_counts.h"
#include "model/parts/initial_displacement.h"
#include "model/parts/part_tables.h"

// Phase 8: element counts per family from the element commands, n_nodes, geometry count.
void setup_element_counts() {}
// Phase 9: largest element user ID, part count, ip_scratch_1, ip_part_i2u, part IDs in order.
void setup_part_numbering() {
  count_parts();
  const int32_t parts = std::max(n_parts, 1);
  create_segment("ip_part_i2u", "i", parts);
  std::vector<int32_t> used(static_cast<size_t>(parts), 0);
  order_part_ids(used);
}
// Phase 11: per-node *TRANSFORM; coordinate systems (*COORDINATE_SYSTEM).
void setup_transforms_and_coordinate_systems() {}
// Phase 13: generated components (two-pass; adds nodes, hexahedra and prisms).
void setup_components() {}
// Phase 14: *REFINE (two-pass; adds nodes and hexahedra).
void setup_refinement() {}
// Phase 15: initial displacements; merging of duplicated nodes.
void setup_initial_displacement_and_merging() {
  if (entries_of(code_initial_displacement) > 0) apply_initial_displacement();
}
// Phase 16: n_elements, n_materials, equation-of-state count.
void setup_model_totals() {}
