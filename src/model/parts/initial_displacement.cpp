#include "model/parts/initial_displacement.h"

#include <algorithm>
#include <vector>

#include "database/work_arrays.h"
#include "input/transforms.h"
#include "model/parts/node_marking.h"
#include "model/sets/set_records.h"
#include "model/setup_counts.h"
#include "report/input_errors.h"
#include "input/stored_cards.h"

namespace {

constexpr int32_t code_node = 1;
constexpr int32_t entity_node = 0;
constexpr int32_t entity_part = 6;
constexpr int32_t message_invalid_entity_type = 11;
constexpr int32_t message_invalid_node = 16;

}  // namespace

void apply_initial_displacement() {
  const int32_t nodes = command_count[code_node];
  const int64_t node_reals = nodes > 0 ? stored_entries("ip_rkey", code_node, "r") / nodes : 0;
  max_node_uid = 0;
  for (int32_t e = 0; e < nodes; ++e) max_node_uid = std::max(max_node_uid, ia[ip_ikey[code_node] + e]);
  // *NODE entry of each user node ID (the last entry of an ID given twice).
  std::vector<int32_t> entry_of(static_cast<size_t>(max_node_uid) + 1, 0);
  for (int32_t e = 1; e <= nodes; ++e) {
    const int32_t id = ia[ip_ikey[code_node] + e - 1];
    if (id >= 1) entry_of[id] = e;
  }
  std::vector<int32_t> flags(static_cast<size_t>(max_node_uid), 0);

  const auto move = [&](int32_t entry, const double d[3]) {
    const int64_t at = ip_rkey[code_node] + (entry - 1) * node_reals;
    for (int c = 0; c < 3; ++c) ra[at + c] += d[c];
  };

  const int32_t count = command_count[code_initial_displacement];
  for (int32_t e = 1; e <= count; ++e) {
    set_error_context(code_initial_displacement, e, 1, -1);
    const int64_t ints = ip_ikey[code_initial_displacement] + 3 * static_cast<int64_t>(e - 1);
    const int64_t reals = ip_rkey[code_initial_displacement] + 3 * static_cast<int64_t>(e - 1);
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
      const int32_t node = id + node_offset;
      if (node < 1 || node > max_node_uid || entry_of[node] == 0) {
        input_error(code_initial_displacement, e, 1, 2, message_invalid_node, 1);
        continue;
      }
      move(entry_of[node], d);
    } else if (type == entity_part) {
      std::fill(flags.begin(), flags.end(), 0);
      mark_part_input_nodes(id + part_offset, flags);
      for (int32_t node = 1; node <= max_node_uid; ++node) {
        if (flags[node - 1] != 0 && entry_of[node] != 0) move(entry_of[node], d);
      }
    } else {
      input_error(code_initial_displacement, e, 1, 1, message_invalid_entity_type, 1);
    }
  }
}
