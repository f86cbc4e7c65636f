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
#include "database/command_codes.h"
#include "database/segment_resize.h"
#include "splitting/node_duplication.h"
#include "state/run_control.h"
#include "state/split_counts.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"

// Phase 25: node ID check; the nodes shared by elements of splitting
// materials are duplicated in the keyword data (not in pre-processing
// mode), so that the node count is final before any node segment exists.
void setup_node_check_and_split_parts() {
  check_node_ids();
  n_split_groups = 0;
  if (check_mode_flags[9] != 0) return;
  const int32_t added = init_split_parts(1);
  if (n_split_groups == 0) return;
  db_presize_topology(1, added, 0);
  create_segment("ip_split_ptr", "i", int64_t{n_split_groups} + 1);
  create_segment("ip_split_list", "i", 12 * (int64_t{n_nodes} + added));
  create_segment("ip_split_idata", "i", 10 * int64_t{n_split_groups});
  create_segment("ip_split_rdata", "r", 15 * int64_t{n_split_groups});
  db_expect(db_slot("ip_ikey", command_node, "i"), added);
  db_expect(db_slot("ip_rkey", command_node, "r"), 5 * int64_t{added});
  init_split_parts(2);
  n_nodes += added;
  command_count[command_node] += added;
  max_node_uid += added;
}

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
