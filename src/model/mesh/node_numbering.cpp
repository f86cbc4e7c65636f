#include "model/mesh/node_numbering.h"

#include <algorithm>

#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/setup/setup_support.h"
#include "model/setup_counts.h"
#include "numerics/transform_entries.h"
#include "report/command_codes.h"
#include "report/input_errors.h"

namespace {

constexpr int32_t message_invalid_node_id = 16;
constexpr int32_t message_multiply_defined_node = 29;
constexpr int32_t message_invalid_translational_constraint = 136;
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
    if (id <= 0) input_error(command_node, i, 1, field_node_id, message_invalid_node_id, 1);
    largest = std::max(largest, id);
  }
  max_node_uid = largest;
}

void build_node_id_maps() {
  const int32_t entries = entries_of(command_node);
  // Entry positions through the direct table: a second entry with an ID
  // points the report at the entry that used it first.
  for (int32_t i = 1; i <= entries; ++i) {
    const int32_t id = entry_int(command_node, i, 1);
    int32_t& first = ia[ip_node_u2k + id - 1];
    if (first != 0) {
      input_error(command_node, first, 1, field_node_id, message_multiply_defined_node, 1);
    }
    first = i;
  }
  // Internal numbers by ascending user ID, found by walking the ID range.
  int32_t count = 0;
  for (int32_t id = 1; id <= max_node_uid; ++id) {
    if (ia[ip_node_u2k + id - 1] == 0) continue;
    ++count;
    ia[ip_node_u2i + id - 1] = count;
    ia[ip_node_i2u + count - 1] = id;
  }
  for (int32_t i = 1; i <= entries; ++i) {
    const int32_t k = ia[ip_node_u2i + entry_int(command_node, i, 1) - 1];
    // The code indexes the per-direction tables of the constraints: a value
    // outside them is refused here, at its card.
    const double code_value = entry_real(command_node, i, 4);
    const int32_t code = round_half_away(code_value);
    if (!(code_value > -0.5 && code_value < max_node_bc + 0.5)) {
      input_error_value(command_node, i, 1, field_node_bc,
                        message_invalid_translational_constraint, 1, code);
    }
    ia[ip_node_bc + k - 1] = code;
    for (int32_t c = 0; c < 3; ++c) {
      ra[ip_node_coord + 3 * static_cast<int64_t>(k - 1) + c] = entry_real(command_node, i, 1 + c);
    }
  }
}
