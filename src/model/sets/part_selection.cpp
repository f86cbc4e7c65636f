/*
 * Resolves an entity type and ID from a command entry into internal part indices, so that callers
 * need not tell a single part from a part set. The all-parts choice is rewritten as a part set
 * before the type tests and so shares the expansion by part_set_parts.
 */
#include "model/sets/part_selection.h"

#include <algorithm>

#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "model/sets/set_records.h"
#include "report/input_errors.h"

bool selected_parts(int32_t command_code, int32_t entry, int32_t line_offset, int32_t type_field,
                    int32_t id_field, int32_t type, int32_t id, std::vector<int32_t>& parts) {
  parts.clear();
  if (type == entity_all_parts) {
    type = entity_part_set;
    id = all_parts_set;
  }
  if (type == entity_part) {
    const int32_t part = part_u2i(id, 0);
    if (part == 0) {
      input_error(command_code, entry, line_offset, id_field, message_invalid_part, 1);
      return false;
    }
    parts.push_back(part);
    return true;
  }
  if (type == entity_part_set) {
    std::vector<int32_t> ids(static_cast<size_t>(std::max(n_parts, 1)), 0);
    int32_t count = 0, set_id = id;
    // Command code 0 keeps the look-up silent: an unknown set comes back as set_id -1 and is then
    // reported here, at the caller's own ID field.
    part_set_parts(ids, count, set_id, 0);
    if (set_id == -1) {
      input_error(command_code, entry, line_offset, id_field, message_invalid_part_set, 1);
      return false;
    }
    for (int32_t k = 0; k < count; ++k) {
      const int32_t part = part_u2i(ids[static_cast<size_t>(k)], command_code);
      if (part != 0) parts.push_back(part);
    }
    return true;
  }
  input_error(command_code, entry, line_offset, type_field, message_invalid_entity_type, 1);
  return false;
}

int32_t times_listed(const std::vector<int32_t>& parts, int32_t part) {
  return static_cast<int32_t>(std::count(parts.begin(), parts.end(), part));
}
