// Node numbering, split parts, node storage and element connectivity.
#include "database/element_families.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/presizing.h"
#include "model/mesh/element_maps.h"
#include "model/mesh/node_numbering.h"
#include "model/mesh/polynomial_order.h"
#include "model/mesh/shell_topology.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"

// Phase 25: node ID check. Split parts come with element splitting; until
// then no split group exists and no node is added here.
void setup_node_check_and_split_parts() { check_node_ids(); }

// Phase 26: node storage and node ID maps.
void setup_node_storage() {
  db_presize_mesh(1);
  create_segment("ip_node_i2u", "i", n_nodes);
  // Sparse IDs get no direct map: their nodes are found in ip_node_i2u.
  const int64_t map = direct_id_map(max_node_uid, n_nodes) ? max_node_uid : 0;
  create_segment("ip_node_u2i", "i", map);
  create_segment("ip_node_u2k", "i", map);
  create_segment("ip_node_bc", "i", n_nodes);
  create_segment("ip_node_coord", "r", 3 * int64_t{n_nodes});
  build_node_id_maps();
}

// Phase 27: node-element incidence, element ID maps, duplicated IDs, shells,
// *CHANGE_P-ORDER; element recount by family.
void setup_element_connectivity() {
  create_segment("ip_node_ccon1", "i", int64_t{n_nodes} + 1);
  create_segment("ip_node_ccon2", "i", 2 * corner_incidence_count());
  count_corner_node_elements();
  shell_node_incidence_count();
  create_element_id_map_segments();
  setup_progress(0, "Element connectivity");
  build_element_id_maps();
  shell_node_incidence_fill();
  change_polynomial_order();
  setup_progress(5, "");
  recount_family_elements();
}
