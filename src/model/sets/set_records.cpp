/*
 * Finds sets by ID and expands them into flags, index pairs or position ranges. For the
 * marker-terminated keywords, find_set scans the stored words, and the SetRecord it fills drives
 * both node_set_nodes and set_entry_range. Part sets are instead read from the lists and pointers
 * in the work arrays, so these must be built before part_set_parts can expand anything but the
 * all-parts ID. An unknown set is told by writing -1 into the caller's set_id, so callers must
 * pass a variable they can spare and test it afterwards.
 */
#include "model/sets/set_records.h"

#include <string>
#include <vector>

#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "input/card_reader.h"
#include "input/stored_cards.h"
#include "state/set_counts.h"
#include "state/setup_counts.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"
#include "model/split_groups.h"

namespace {

// Node-set members must exist: a set without member words is " Empty set",
// an unknown non-zero member " Invalid node ID" with the ID.
void check_node_set_members(const SetRecord& record) {
  // A record without a marker has last 0 and is not reported as empty here. The member loop below
  // does not run for it either, since first is at least 2.
  if (record.last != 0 && record.members() == 0) {
    input_error(command_set_node, record.ordinal, 1, 1, message_empty_set, 1);
  }
  for (int64_t p = record.first; p <= record.last; ++p) {
    const int32_t node = set_word(command_set_node, p);
    if (node != 0 && node_u2i(node, 0) == 0) {
      input_error_value(command_set_node, record.ordinal, 1, 1, message_invalid_node, 1, node);
    }
  }
}

// Positions outside the span are dropped. That covers the 0 an unknown node maps to, as well as an
// output shorter than the model.
void flag(std::span<int32_t> flags, int32_t position) {
  if (position >= 1 && static_cast<size_t>(position) <= flags.size()) flags[position - 1] = 1;
}

}  // namespace

int64_t command_int_words(int32_t code) { return stored_entries("ip_ikey", code, "i"); }

bool find_set(int32_t keyword, int32_t id, SetRecord& record) {
  record = SetRecord{};
  const int64_t words = command_int_words(keyword);
  if (words < 2 || id == 0) return false;
  int32_t ordinal = 0;
  int64_t p = 1;
  // Only the word at a set start is compared, and members are stepped over up to the marker. For
  // the words 4, 7, marker, 7, 9, marker, a search for 7 ignores the member at position 2 and
  // stops at position 4, with ordinal 2 and both first and last 5.
  while (p <= words) {
    ++ordinal;
    if (set_word(keyword, p) == id) {
      record.ordinal = ordinal;
      record.id_at = p;
      record.first = p + 1;
      // This stays 0 if no marker follows, which makes members() 0 and keeps loops over
      // first..last from running.
      record.last = 0;
      for (int64_t q = p + 1; q <= words; ++q) {
        if (set_word(keyword, q) == set_end_marker) {
          record.last = q - 1;
          break;
        }
      }
      return true;
    }
    // The next set starts after this one's marker.
    while (p <= words && set_word(keyword, p) != set_end_marker) ++p;
    ++p;
  }
  return false;
}

int32_t count_set_markers(int32_t keyword, int64_t first, int64_t last) {
  int32_t markers = 0;
  for (int64_t p = first; p <= last; ++p) {
    if (set_word(keyword, p) == set_end_marker) ++markers;
  }
  return markers;
}

void node_set_nodes(int32_t& set_id, int32_t keyword, std::span<int32_t> output,
                    int32_t /*command_code*/) {
  SetRecord record;
  if (!find_set(keyword, set_id, record)) {
    set_id = -1;
    return;
  }
  switch (keyword) {
    case command_set_node:
      check_node_set_members(record);
      // Flags are only raised here, never cleared, so a caller that reuses its buffer for another
      // set must zero it in between.
      for (int64_t p = record.first; p <= record.last; ++p) {
        const int32_t node = set_word(keyword, p);
        if (node != 0) flag(output, node_u2i(node, 0));
      }
      break;
    case command_set_face:
      // A face takes four words, and an incomplete group at the end is left out: of 10 member
      // words, the first 8 give two faces and the last 2 are not read.
      for (int64_t p = record.first; p + 3 <= record.last; p += 4) {
        int32_t corners[4];
        for (int k = 0; k < 4; ++k) {
          const int32_t node = set_word(keyword, p + k);
          corners[k] = node == 0 ? 0 : node_u2i(node, 0);
        }
        flag(output, face_find_by_nodes(corners));
      }
      break;
    case command_set_element: {
      size_t at = 0;
      for (int64_t p = record.first; p <= record.last; ++p) {
        const int32_t member = set_word(keyword, p);
        if (member == 0) continue;
        int32_t index = 0;
        int32_t family = 0;
        element_u2i(member, index, family);
        // A rejected member is skipped before the write position moves, so the pairs stay packed
        // without a gap.
        if (member < 0 || index == 0 || family == 0) {
          input_error_value(command_set_element, record.ordinal, 1, 1, message_invalid_element, 1,
                            member);
          continue;
        }
        // The test keeps both words of a pair inside the output. The position moves on even when a
        // pair does not fit, so nothing more is written once the output is full.
        if (at + 1 < output.size()) {
          output[at] = index;
          output[at + 1] = family;
        }
        at += 2;
      }
      break;
    }
    default:
      break;
  }
}

void set_entry_range(int32_t& set_id, int32_t keyword, int64_t& first, int64_t& last,
                     int64_t& block, int32_t& status, int32_t /*command_code*/) {
  // The status is 0 for an unknown set too; only set_id -1 tells the caller that the range is not
  // valid.
  status = 0;
  first = 0;
  last = 0;
  block = 0;
  SetRecord record;
  if (!find_set(keyword, set_id, record)) {
    set_id = -1;
    return;
  }
  if (keyword == command_set_node) check_node_set_members(record);
  first = record.first;
  last = record.last;
  // Ordinals 1, 2 and 3 give blocks 1, 8 and 15.
  block = 7 * static_cast<int64_t>(record.ordinal) - 6;
}

void part_set_parts(std::span<int32_t> list, int32_t& count, int32_t& set_id,
                    int32_t command_code) {
  count = 0;
  if (set_id == all_parts_set_id) {
    for (int32_t i = 1; i <= n_parts && static_cast<size_t>(i) <= list.size(); ++i) {
      list[i - 1] = part_i2u(i);
    }
    // The count is that of the whole model even if the list was too short to take every part, so a
    // caller must size the list before reading count entries from it. The same holds for the count
    // of an ordinary set below.
    count = n_parts;
    return;
  }
  int32_t set = 0;
  for (int32_t i = 1; i <= command_count[command_set_part] && i <= n_part_sets; ++i) {
    if (ia[ip_part_set_id + i - 1] == set_id) {
      set = i;
      break;
    }
  }
  // Until the geometry part sets are built, such a set would look like one without parts, so the
  // run is stopped rather than letting the caller go on with an empty selection.
  if (set != 0 && geometry_part_sets_built == 0 && command_count[command_set_part] > 0) {
    // Entries of *SET_PART are of one length: set ID, geometry ID, transform, marker.
    const int64_t width = command_int_words(command_set_part) / command_count[command_set_part];
    // The second word of an entry is its geometry ID: with a width of 4, set 3 starts at word 9
    // and its geometry ID is word 10.
    if (width >= 2 && set_word(command_set_part, (set - 1) * width + 2) != 0) {
      write_screen_lines(
          std::vector<std::string>{"", "", "Error: part set " + std::to_string(set_id) +
                                               " is defined by a geometry, which is not set up "
                                               "yet at this point of the model set-up"},
          true);
      exit_program(1);
    }
  }
  // Pointers of built lists count from 1, so a 0 means that this set's list has not been filled
  // and is treated like an unknown set.
  if (set == 0 || ia[ip_part_set_ptr + set - 1] == 0) {
    if (command_code == 0) {
      set_id = -1;
      return;
    }
    // The caller's entry stays named: it is the one that asked for the set.
    input_error(command_code, -1, -1, -1, message_empty_set, 1);
    set_id = -1;
    return;
  }
  const int32_t first = ia[ip_part_set_ptr + set - 1];
  const int32_t after = ia[ip_part_set_ptr + set];
  // The pointer of the next set is the exclusive end, so equal pointers give count 0 without an
  // error.
  for (int32_t b = first; b < after; ++b) {
    if (static_cast<size_t>(count) < list.size()) list[count] = ia[ip_part_set_list + b - 1];
    ++count;
  }
}

void check_duplicate_set_ids(int32_t command_code, std::span<int32_t> set_ids) {
  const int64_t words = command_int_words(command_code);
  const int32_t sets = command_count[command_code];
  int64_t p = 1;
  for (int32_t s = 0; s < sets && p <= words; ++s) {
    if (static_cast<size_t>(s) < set_ids.size()) set_ids[s] = set_word(command_code, p);
    while (p <= words && set_word(command_code, p) != set_end_marker) ++p;
    ++p;
  }
  // The span bounds both the storing above and the comparison here, so no ID is read that had no
  // room.
  const int32_t stored = std::min<int32_t>(sets, static_cast<int32_t>(set_ids.size()));
  for (int32_t j = 0; j < stored; ++j) {
    for (int32_t k = j + 1; k < stored; ++k) {
      if (set_ids[j] == set_ids[k]) {
        input_error(command_code, k + 1, 1, 1, message_set_defined_twice, 1);
      }
    }
  }
}
