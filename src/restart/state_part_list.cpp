/*
 * Turns the user's choice of a part, a part set or all parts into a list of internal part indices
 * in ip_restart_list. build_restart_part_list runs restart_part_list twice: the first pass sets
 * restart_part_count, the segment is then sized to it, and the second pass fills the segment. The
 * choice itself is kept in restart_part_mode and restart_part_id, which both passes read.
 */
#include "restart/state_part_list.h"

#include <algorithm>
#include <vector>

#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "model/run_controls.h"
#include "model/sets/set_records.h"
#include "model/setup_support.h"
#include "report/command_codes.h"
#include "report/input_errors.h"
#include "state/run_control.h"

namespace {

constexpr int32_t type_part = 6;
constexpr int32_t type_part_set = 7;
constexpr int32_t type_all_parts = 100;
constexpr int32_t all_parts_set = -100;

// Where the selection was given: *OUTPUT_STATE fields 1 and 2 when the deck
// has exactly one, otherwise *OUTPUT card 2 fields 3 and 4.
struct SelectionSource {
  int32_t code, card, type_field, id_field;
};
SelectionSource selection_source() {
  if (entries_of(command_output_state) == 1) return {command_output_state, 1, 1, 2};
  return {command_output, 2, 3, 4};
}

// field_of is 3 for the entity type and 4 for its ID, counted as on the *OUTPUT card; the source
// maps them to fields 1 and 2 when *OUTPUT_STATE made the choice.
[[noreturn]] void selection_error(int32_t field_of, int32_t message) {
  const SelectionSource s = selection_source();
  input_error(s.code, 1, s.card, field_of == 3 ? s.type_field : s.id_field, message, 1);
  exit_program(1);
}

// The part user IDs of the selection.
std::vector<int32_t> selected_part_ids() {
  // All parts are handled as the set ID -100. The change is stored in the run's own variables, so
  // the second pass goes straight to the set branch.
  if (restart_part_mode == type_all_parts) {
    restart_part_mode = type_part_set;
    restart_part_id = all_parts_set;
  }
  if (restart_part_mode == type_part_set) {
    // Sized by the model, not by a fixed table.
    std::vector<int32_t> ids(static_cast<size_t>(std::max(n_parts, 1)));
    // The set ID is passed as a copy because the call reports an unknown set by changing it to -1;
    // restart_part_id keeps its value.
    int32_t count = 0, set_id = restart_part_id;
    part_set_parts(ids, count, set_id, 0);
    if (set_id == -1) selection_error(4, message_invalid_part_set);
    ids.resize(static_cast<size_t>(count));
    return ids;
  }
  if (restart_part_mode == type_part) {
    if (part_u2i(restart_part_id, 0) == 0) selection_error(4, message_invalid_part);
    return {restart_part_id};
  }
  selection_error(3, message_invalid_entity_type);
}

}  // namespace

void restart_part_list(std::span<int32_t> list, int32_t pass) {
  const std::vector<int32_t> ids = selected_part_ids();
  restart_part_count = static_cast<int32_t>(ids.size());
  if (pass != 2) return;
  for (size_t k = 0; k < ids.size() && k < list.size(); ++k) {
    const int32_t index = part_u2i(ids[k], 0);
    if (index == 0) selection_error(4, message_invalid_part);
    list[k] = index;
  }
}

void build_restart_part_list() {
  restart_part_count = 0;
  // ID 0 means that nothing was selected, except for all parts, which needs no ID. The count is
  // then 0 and no segment is made.
  if (restart_part_id == 0 && restart_part_mode != type_all_parts) return;
  restart_part_list({}, 1);
  const int64_t room = db_segment_room("ip_restart_list", db_kind_i);
  // Adds only the missing entries: with room for 4 and a count of 10 the segment grows by 6. A
  // segment that is already large enough is left as it is.
  if (room < restart_part_count) create_segment("ip_restart_list", "i", restart_part_count - room);
  restart_part_list(std::span<int32_t>(ia + ip_restart_list, static_cast<size_t>(restart_part_count)), 2);
}
