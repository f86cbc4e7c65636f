// Mesh counts, part numbering, generated components, refinement and mesh editing.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

// Phase 8: element counts per family from the element commands, n_nodes, geometry count.
void setup_element_counts() {}
// Phase 9: largest element user ID, part count, ip_scratch_1, ip_part_i2u, part IDs in order.
void setup_part_numbering() {}
// Phase 11: per-node *TRANSFORM; coordinate systems (*COORDINATE_SYSTEM).
void setup_transforms_and_coordinate_systems() {}
// Phase 13: generated components (two-pass; adds nodes, hexahedra and prisms).
void setup_components() {}
// Phase 14: *REFINE (two-pass; adds nodes and hexahedra).
void setup_refinement() {}
// Phase 15: initial displacements; merging of duplicated nodes.
void setup_initial_displacement_and_merging() {}
// Phase 16: n_elements, n_materials, equation-of-state count.
void setup_model_totals() {}
