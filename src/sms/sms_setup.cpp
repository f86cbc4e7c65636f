/*
 * Creates the storage for matrix, cluster and linear mass scaling and calls the routines that fill
 * it. For the matrix the nodes are numbered first; then pass 1 counts, the middle step creates
 * arrays of that size and pass 2 fills them. Clusters and linear entries follow the same pattern.
 * Sizes travel through global counts and a node counter captured by reference, so each creation
 * step has to run between its two passes.
 */
#include "sms/sms_setup.h"

#include "database/command_codes.h"
#include "state/boundary_state.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "geometry_update/element_sizes.h"
#include "geometry_update/face_geometry.h"
#include "model/mesh/element_layout.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "state/run_control.h"
#include "sms/sms_cluster.h"
#include "sms/sms_linear.h"
#include "sms/sms_matrix.h"

void setup_selective_mass_scaling() {
  const int64_t n = n_nodes;
  if (sms_active != 0)
    for (int32_t f = 1; f <= 9; ++f) create_segment(family_segment_name(f, "sms"), "s", element_count[f]);
  create_segment("ip_sms_nsf", "r", n);
  // The prescribed-motion phase keeps the free flags of every node whenever
  // scaling is on, the linear variant included.
  if (sms_active == 2) create_segment("ip_sms_bc", "i", 3 * n);
  if (sms_active == 1) {
    const bool device = sms_device_form();
    create_segment("ip_sms_reorder", "i", 2 * n);
    create_segment("ip_sms_row", "i", n + 1);
    // The numbering has to stand before the passes, because sms_setup looks up new indices already
    // while counting.
    sms_reorder();
    sms_reorder_active = device ? 1 : 0;
    // The element factors need the sizes of the initial geometry.
    update_face_geometry();
    update_element_sizes();
    run_two_pass([](int32_t pass) { sms_setup(pass); },
                 [&] {
                   // sms_entry_end holds the full pattern here; compression in pass 2 may lower it
                   // later.
                   create_segment("ip_sms_col", "i", sms_entry_end);
                   create_segment("ip_sms_bc", "i", 3 * n);
                   if (device) {
                     create_segment("ip_sms_acc", "r", 3 * n);
                     create_segment("ip_sms_force", "r", 3 * n);
                   }
                   create_segment("ip_sms_val", "s", sms_entry_end);
                   create_segment("ip_sms_precon", "r", n);
                 });
    // Pass 2 works with 1-based indices in both forms, so the shift waits until it is done.
    if (device) sms_index_shift();
    // The contact masses requested and added per node (the contact storage
    // makes them with selective mass scaling; made here when it did not).
    const int64_t held = db_segment_room("ip_cont_mass", db_kind_s);
    // Requests just the shortfall: with n = 100 and 150 words held, 50 more make two per node.
    if (held < 2 * n) create_segment("ip_cont_mass", "s", 2 * n - held);
  }
  const int32_t entries = entries_of(command_sms_cluster);
  // Clusters are set up whatever the value of sms_active.
  if (entries == 0) return;
  create_segment("ip_sms_cluster_sf", "r", entries);
  int32_t nodes = 0;
  run_two_pass([&](int32_t pass) { sms_cluster_setup(nodes, pass); },
               [&] {
                 create_segment("ip_sms_cluster_ptr", "i", int64_t{sms_cluster_count} + 1);
                 create_segment("ip_sms_cluster_data", "r", int64_t{sms_cluster_record} * sms_cluster_count);
                 create_segment("ip_sms_cluster_node", "i", nodes);
                 create_segment("ip_sms_cluster_n2c", "i", n);
               });
}

void setup_linear_mass_scaling() {
  if (sms_linear_count == 0) return;
  // The records are created ahead of the passes because pass 1 already writes them; the node
  // arrays have to wait for its count.
  create_segment("ip_sms_l_idata", "i", int64_t{sms_linear_record} * sms_linear_count);
  create_segment("ip_sms_l_rdata", "r", int64_t{sms_linear_record} * sms_linear_count);
  int32_t nodes = 0;
  run_two_pass([&](int32_t pass) { sms_linear_setup(nodes, pass); },
               [&] {
                 create_segment("ip_sms_l_node", "i", nodes);
                 create_segment("ip_sms_l_mscale", "r", nodes);
               });
}
