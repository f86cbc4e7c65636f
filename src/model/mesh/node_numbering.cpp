#include "model/mesh/node_numbering.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "numerics/transform_entries.h"
#include "report/command_codes.h"
#include "report/input_errors.h"

namespace {

// Card fields of a *NODE entry: the ID and the boundary code.
constexpr int32_t field_node_id = 1;
constexpr int32_t field_node_bc = 5;

}  // namespace

void apply_node_transforms() {
  const int32_t entries = entries_of(command_node);
  const int64_t width = entry_width[command_node][db_kind_r];
  for (int32_t i = 1; i <= entries; ++i) {
    const int32_t t = round_half_away(entry_real(command_node, i, 5));
    if (t == 0) continue;
    double* x = ra + ip_rkey[command_node] + (i - 1) * width;
    transform_apply_point(x, t);
  }
}

void check_node_ids() {
  int32_t largest = 0;
  const int32_t entries = entries_of(command_node);
  for (int32_t i = 1; i <= entries; ++i) {
    const int32_t id = entry_int(command_node, i, 1);
    if (id <= 0) input_error(command_node, i, 1, field_node_id, message_invalid_node, 1);
    largest = std::max(largest, id);
  }
  max_node_uid = largest;
}

namespace {

// Node values of entry i stored at internal node k: boundary code (checked)
// and coordinates.
void store_node_values(int32_t i, int32_t k) {
  // The code indexes the per-direction tables of the constraints: a value
  // outside them is refused here, at its card.
  const double code_value = entry_real(command_node, i, 4);
  const int32_t code = round_half_away(code_value);
  if (!(code_value > -0.5 && code_value < max_node_bc + 0.5)) {
    input_error_value(command_node, i, 1, field_node_bc, message_invalid_translational_constraint, 1, code);
  }
  ia[ip_node_bc + k - 1] = code;
  for (int32_t c = 0; c < 3; ++c) {
    ra[ip_node_coord + 3 * static_cast<int64_t>(k - 1) + c] = entry_real(command_node, i, 1 + c);
  }
}

// Direct maps: the entry of each ID through the table, internal numbers by
// walking the ID range (64-bit, so that an ID at the type's limit ends it).
void build_direct_node_maps(int32_t entries) {
  // A second entry with an ID points the report at the entry that used it
  // first.
  for (int32_t i = 1; i <= entries; ++i) {
    const int32_t id = entry_int(command_node, i, 1);
    int32_t& first = ia[ip_node_u2k + id - 1];
    if (first != 0) {
      input_error(command_node, first, 1, field_node_id, message_multiply_defined_node, 1);
    }
    first = i;
  }
  int32_t count = 0;
  for (int64_t id = 1; id <= max_node_uid; ++id) {
    if (ia[ip_node_u2k + id - 1] == 0) continue;
    ++count;
    ia[ip_node_u2i + id - 1] = count;
    ia[ip_node_i2u + count - 1] = static_cast<int32_t>(id);
  }
  for (int32_t i = 1; i <= entries; ++i) store_node_values(i, ia[ip_node_u2i + entry_int(command_node, i, 1) - 1]);
}

// Sorted IDs: the entries ordered by ID give the internal numbers; the same
// report as the direct map's for a repeated ID: of the IDs used twice, the
// one whose second entry comes first, at its first entry.
void build_sorted_node_maps(int32_t entries) {
  std::vector<std::pair<int32_t, int32_t>> order(static_cast<size_t>(entries));
  for (int32_t i = 1; i <= entries; ++i) order[static_cast<size_t>(i - 1)] = {entry_int(command_node, i, 1), i};
  std::sort(order.begin(), order.end());
  int32_t repeated_at = 0, first_entry = 0;
  for (size_t j = 1; j < order.size(); ++j) {
    if (order[j].first != order[j - 1].first) continue;
    // order[j] is a later entry of the ID; the first of its run is its first.
    if (repeated_at == 0 || order[j].second < repeated_at) {
      size_t first = j - 1;
      while (first > 0 && order[first - 1].first == order[j].first) --first;
      repeated_at = order[j].second;
      first_entry = order[first].second;
    }
  }
  if (repeated_at != 0) input_error(command_node, first_entry, 1, field_node_id, message_multiply_defined_node, 1);
  std::vector<int32_t> index_of_entry(static_cast<size_t>(entries));
  for (size_t j = 0; j < order.size(); ++j) {
    const auto k = static_cast<int32_t>(j + 1);
    ia[ip_node_i2u + k - 1] = order[j].first;
    index_of_entry[static_cast<size_t>(order[j].second - 1)] = k;
  }
  // In entry order, as the direct maps store them (the first bad code is
  // the one reported).
  for (int32_t i = 1; i <= entries; ++i) store_node_values(i, index_of_entry[static_cast<size_t>(i - 1)]);
}

}  // namespace

void check_generated_node_ids(int64_t added) {
  if (added <= 0 || int64_t{max_node_uid} + added <= std::numeric_limits<int32_t>::max()) return;
  const int32_t entries = entries_of(command_node);
  for (int32_t i = 1; i <= entries; ++i) {
    if (entry_int(command_node, i, 1) != max_node_uid) continue;
    input_error_value(command_node, i, 1, field_node_id, message_invalid_node, 1, max_node_uid);
    return;
  }
}

void build_node_id_maps() {
  const int32_t entries = entries_of(command_node);
  if (node_map_direct()) {
    build_direct_node_maps(entries);
  } else {
    build_sorted_node_maps(entries);
  }
}
