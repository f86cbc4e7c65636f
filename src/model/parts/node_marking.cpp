/*
 * Finds the nodes that belong to a part at two stages of the set-up. Before the elements are
 * sorted into families, the raw input records are walked and yield user node IDs; afterwards the
 * family tables are walked and flags are set by internal node index. The element face list and the
 * array copy stand apart from both.
 */
#include "model/parts/node_marking.h"

#include <algorithm>
#include <functional>

#include "database/element_families.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/family_codes.h"
#include "state/setup_counts.h"
#include "model/sets/set_records.h"

namespace {

void flag(std::span<int32_t> flags, int32_t k) {
  // The test for k >= 1 comes first, so a blank node entry of 0 or a negative index never reaches
  // the unsigned comparison.
  if (k >= 1 && static_cast<size_t>(k) <= flags.size()) flags[k - 1] = 1;
}

// Element commands and the node fields of their entries (element ID, part
// ID, then the node IDs).
struct ElementCommand {
  int32_t code;
  int32_t nodes;
};
// The order of the rows is the order in which for_each_input_element_node visits the keywords.
constexpr ElementCommand element_commands[] = {
    {2, 4},   // *ELEMENT_LTET
    {3, 8},   // *ELEMENT_SOLID
    {4, 10},  // *ELEMENT_QTET
    {5, 27},  // *ELEMENT_QHEX
    {6, 20},  // *ELEMENT_CTET
    {7, 64},  // *ELEMENT_CHEX
    {34, 8},  // *ELEMENT_LPRISM
    {50, 40}, // *ELEMENT_CPRISM
    {53, 18}, // *ELEMENT_QPRISM
    {26, 4},  // *ELEMENT_SHELL
};

}  // namespace

void mark_part_nodes(int32_t part_id, std::span<int32_t> node_flags) {
  const int32_t part = part_u2i(part_id, 0);
  if (part == 0) return;
  for (int32_t f = 1; f <= 9; ++f) {
    const int64_t pid = *family_segments[f].pid;
    const int64_t fail = *family_segments[f].fail;
    const int64_t node = *family_segments[f].node;
    const int32_t nodes = nodes_per_element[f];
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      // Failed elements are left out, so a node held only by failed solids of the part stays
      // unflagged.
      if (ia[pid + e - 1] != part || ia[fail + e - 1] != 0) continue;
      const int64_t list = node + static_cast<int64_t>(e - 1) * nodes;
      for (int32_t k = 0; k < nodes; ++k) flag(node_flags, ia[list + k]);
    }
  }
  for (int32_t s = 1; s <= n_shells; ++s) {
    if (ia[ip_shell_pid + s - 1] != part) continue;
    const int64_t list = ip_shell_node + static_cast<int64_t>(s - 1) * shell_nodes;
    for (int32_t k = 0; k < shell_nodes; ++k) flag(node_flags, ia[list + k]);
  }
}

void for_each_input_element_node(const std::function<void(int32_t part_id, int32_t& node)>& visit) {
  for (const ElementCommand& command : element_commands) {
    const int32_t count = command_count[command.code];
    if (count == 0) continue;
    // Integers per record, found by dividing the command's total by its entries; the zero count
    // skipped above would divide by zero.
    const int64_t width = command_int_words(command.code) / count;
    const int64_t start = ip_ikey[command.code];
    // Two words go to the element and part IDs. A record of 6 words thus offers 4 node fields even
    // if the keyword allows 8, and reading stops before the next record.
    const int64_t fields = std::min<int64_t>(command.nodes, width - 2);
    for (int32_t entry = 0; entry < count; ++entry) {
      const int64_t at = start + entry * width;
      for (int64_t k = 0; k < fields; ++k) {
        // The node is passed as a reference into the stored record, which is what lets a visitor
        // rewrite it.
        if (ia[at + 2 + k] > 0) visit(ia[at + 1], ia[at + 2 + k]);
      }
    }
  }
}

std::vector<int32_t> part_input_node_ids(int32_t part_id) {
  std::vector<int32_t> ids;
  for_each_input_element_node([&ids, part_id](int32_t part, int32_t& node) {
    if (part == part_id) ids.push_back(node);
  });
  std::sort(ids.begin(), ids.end());
  // unique drops only adjacent repeats, so the sort has to come first.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

void element_face_list(int32_t element, int32_t family, int32_t faces[6], int32_t& face_count) {
  std::fill(faces, faces + 6, 0);
  switch (family) {
    case family_tetl: case family_tetq: case family_tetc: face_count = 4; break;
    case family_hexl: case family_hexq: case family_hexc: face_count = 6; break;
    case family_pril: case family_priq: case family_pric: face_count = 5; break;
    case family_shell: face_count = 1; break;
    default: face_count = 0; break;
  }
  // Face numbers count from 1, while the output array starts at 0.
  for (int32_t k = 1; k <= face_count; ++k) faces[k - 1] = element_face(k, element, family);
}

void copy_double_array(const double* source, double* target, int64_t count) {
  // The target must not begin inside the source range, as std::copy runs forwards.
  if (count > 0) std::copy(source, source + count, target);
}
