// Node numbering, split parts, node storage and element connectivity.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

// Phase 25: node ID check; split parts (two-pass, not in a pre-processing run).
void setup_node_check_and_split_parts() {}
// Phase 26: node storage and node ID maps.
void setup_node_storage() {}
// Phase 27: node-element incidence, element ID maps, duplicated IDs, shells,
// *CHANGE_P-ORDER, element recount by family.
void setup_element_connectivity() {
  setup_progress(0, "Element connectivity");
  setup_progress(5, "");
}
