/*
 * Shifts the coordinates in the stored node records directly, before internal node numbers exist.
 * A sorted list of user IDs and record numbers links each displacement entry to the records it
 * moves, either one node or the nodes named by a part's element records.
 */
#include "model/parts/initial_displacement.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "database/command_codes.h"
#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "input/transforms.h"
#include "model/parts/node_marking.h"
#include "model/sets/set_records.h"
#include "state/setup_counts.h"
#include "report/input_errors.h"
#include "input/stored_cards.h"

namespace {

constexpr int32_t entity_node = 0;
constexpr int32_t entity_part = 6;

}  // namespace

void apply_initial_displacement() {
  const int32_t nodes = command_count[command_node];
  const int64_t node_reals = nodes > 0 ? stored_entries("ip_rkey", command_node, "r") / nodes : 0;
  // *NODE entries by user ID (sorted, so that no table spans the ID range);
  // an ID given twice moves its last entry.
  std::vector<std::pair<int32_t, int32_t>> entries;
  entries.reserve(static_cast<size_t>(nodes));
  max_node_uid = 0;
  for (int32_t e = 1; e <= nodes; ++e) {
    const int32_t id = ia[ip_ikey[command_node] + e - 1];
    max_node_uid = std::max(max_node_uid, id);
    if (id >= 1) entries.emplace_back(id, e);
  }
  // Pairs sort by ID and then by record number, so the last record of a repeated ID ends its run.
  std::sort(entries.begin(), entries.end());
  // The entry of an ID (offsets added in 64 bits): 0 for none.
  const auto entry_of = [&entries](int64_t id) {
    if (id < 1 || id > INT32_MAX) return 0;
    const auto key = std::make_pair(static_cast<int32_t>(id), INT32_MAX);
    // The search key sorts after every pair of the ID, so the pair before the result is the last
    // one. With (5,2), (5,9), (8,1), ID 5 finds record 9; ID 6 lands on the same pair, but the IDs
    // differ and it gives 0.
    const auto after = std::upper_bound(entries.begin(), entries.end(), key);
    return after != entries.begin() && (after - 1)->first == key.first ? (after - 1)->second : 0;
  };

  const auto move = [&](int32_t entry, const double d[3]) {
    // node_reals is the number of reals stored per node record; the first three are the
    // coordinates.
    const int64_t at = ip_rkey[command_node] + (entry - 1) * node_reals;
    for (int c = 0; c < 3; ++c) ra[at + c] += d[c];
  };

  const int32_t count = command_count[command_initial_displacement];
  for (int32_t e = 1; e <= count; ++e) {
    set_error_context(command_initial_displacement, e, 1, -1);
    const int64_t ints = ip_ikey[command_initial_displacement] + 3 * static_cast<int64_t>(e - 1);
    const int64_t reals = ip_rkey[command_initial_displacement] + 3 * static_cast<int64_t>(e - 1);
    const int32_t type = ia[ints];
    const int32_t id = ia[ints + 1];
    const int32_t transform = ia[ints + 2];
    double d[3] = {ra[reals], ra[reals + 1], ra[reals + 2]};
    int32_t node_offset = 0, element_offset = 0, part_offset = 0;
    if (transform != 0) {
      transform_apply_vector(d, transform);
      transform_get_idata(node_offset, element_offset, part_offset, transform);
    }
    if (type == entity_node) {
      const int32_t entry = entry_of(int64_t{id} + node_offset);
      if (entry == 0) {
        input_error(command_initial_displacement, e, 1, 2, message_invalid_node, 1);
        continue;
      }
      move(entry, d);
    } else if (type == entity_part) {
      const int64_t part = int64_t{id} + part_offset;
      if (part > INT32_MAX) continue;
      // Each node ID comes once, so a node shared by several elements of the part moves once per
      // entry. IDs without a node record are passed over here.
      for (const int32_t node : part_input_node_ids(static_cast<int32_t>(part))) {
        const int32_t entry = entry_of(node);
        if (entry != 0) move(entry, d);
      }
    } else {
      input_error(command_initial_displacement, e, 1, 1, message_invalid_entity_type, 1);
    }
  }
}
