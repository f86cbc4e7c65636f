/*
 * Adds the shells to node incidence lists that the solids share. The lists are built in two
 * passes: corners are counted per node and summed to end positions, then each placement steps its
 * node's position down until it marks the start. While they are filled the lists hold element map
 * slots, because the final shell numbers are assigned only in the last step, which replaces the
 * slots with index and family.
 */
#include "model/mesh/shell_topology.h"

#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/mesh/element_keywords.h"
#include "model/setup_support.h"
#include "state/material_type_codes.h"
#include "state/setup_counts.h"
#include "report/input_errors.h"

namespace {


// The four internal corner nodes of a shell row; a blank fourth node is the
// third. Unknown node IDs are reported at their field.
void shell_corners(int32_t row, int32_t node[4]) {
  for (int32_t i = 0; i < 4; ++i) {
    // Fields 3 to 6 of a row are its nodes.
    int32_t id = shell_field(row, 3 + i);
    if (i == 3 && id == 0) id = shell_field(row, 5);
    node[i] = record_node(shell_keyword_code, row, 3 + i, id);
  }
}

// Counting and filling must both use this number, or the positions would no longer match the
// counts. Corners 4, 7, 9, 9 give 3, so node 9 gets one incidence.
int32_t distinct_corners(const int32_t node[4]) { return node[3] == node[2] ? 3 : 4; }

}  // namespace

void shell_node_incidence_count() {
  for (int32_t row = 1; row <= n_shells; ++row) {
    int32_t node[4];
    shell_corners(row, node);
    for (int32_t i = 0; i < distinct_corners(node); ++i) ++ia[ip_node_ccon1 + node[i] - 1];
  }
  // With counts 2 and 3 for two nodes the sums are 2 and 5, the last position of each node's list.
  for (int32_t k = 2; k <= n_nodes; ++k) ia[ip_node_ccon1 + k - 1] += ia[ip_node_ccon1 + k - 2];
  ia[ip_node_ccon1 + n_nodes] = n_nodes > 0 ? ia[ip_node_ccon1 + n_nodes - 1] : 0;
}

void shell_node_incidence_fill() {
  for (int32_t row = 1; row <= n_shells; ++row) {
    int32_t node[4];
    shell_corners(row, node);
    const auto id = static_cast<int32_t>(element_slot(shell_field(row, 1)));
    for (int32_t i = 0; i < distinct_corners(node); ++i) {
      // Filling runs backwards from the end. In the example with sums 2 and 5, node 2 takes
      // positions 5, 4, 3 and is left at 2.
      int32_t& last = ia[ip_node_ccon1 + node[i] - 1];
      ia[ip_node_ccon2 + 2 * (static_cast<int64_t>(last) - 1)] = id;
      --last;
    }
  }
  int32_t count = 0;
  for (int32_t row = 1; row <= n_shells; ++row) {
    const int64_t slot = element_slot(shell_field(row, 1));
    const int64_t at = element_u2i_record(slot);
    // A nonzero index means that a solid or an earlier shell row already holds this user ID.
    if (ia[at] != 0) {
      input_error(shell_keyword_code, row, 1, 2, message_multiply_defined_element, 1);
      continue;
    }
    // A provisional number in row order that marks the ID as used; shell_connectivity renumbers by
    // slot.
    ia[at] = ++count;
    ia[at + 1] = family_shell;
    ia[at + 2] = family_shell;
    ia[element_u2k_record(slot)] = row;
    ia[element_u2k_record(slot) + 1] = family_shell;
  }
  // Each entry now stands one before its list, so adding 1 gives the start. The extra entry after
  // the last node becomes the total plus 1.
  for (int32_t k = 1; k <= n_nodes + 1; ++k) ++ia[ip_node_ccon1 + k - 1];
}

void shell_connectivity() {
  int32_t k = 0;
  const int64_t slots = element_map_slots();
  for (int64_t slot = 1; slot <= slots; ++slot) {
    const int64_t at = element_u2i_record(slot);
    if (ia[at + 2] != family_shell) continue;
    const int32_t row = ia[element_u2k_record(slot)];
    ++k;
    ia[at] = k;
    ia[at + 1] = family_shell;
    ia[ip_shell_i2u + k - 1] = element_slot_user_id(slot);
    int32_t node[4];
    shell_corners(row, node);
    for (int32_t i = 0; i < 4; ++i) ia[ip_shell_node + 4 * (static_cast<int64_t>(k) - 1) + i] = node[i];
    const int32_t part_id = shell_field(row, 2);
    int32_t part = 0;
    for (int32_t p = 1; p <= n_parts; ++p) {
      if (ia[ip_part_i2u + p - 1] == part_id) part = p;
    }
    if (part == 0) {
      input_error(shell_keyword_code, row, 1, 2, message_invalid_part, 1);
      continue;
    }
    ia[ip_shell_pid + k - 1] = part;
    if (part_material(part) < 1 || element_material_type(k, family_shell) != material_type_rigid) {
      input_error(shell_keyword_code, row, 1, 2, message_shell_not_rigid, 1);
    }
  }
  // Incidences from element map slots to (index, family) pairs.
  const int64_t pairs = n_nodes > 0 ? ia[ip_node_ccon1 + n_nodes] - 1 : 0;
  // The first word is still a slot here, for solids too, so this conversion may run only once.
  for (int64_t p = 1; p <= pairs; ++p) {
    const int64_t pair = ip_node_ccon2 + 2 * (p - 1);
    const int64_t at = element_u2i_record(ia[pair]);
    ia[pair] = ia[at];
    ia[pair + 1] = ia[at + 2];
  }
}
