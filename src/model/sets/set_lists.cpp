/*
 * Expands the stored part-set and element-set entries into flat lists with one pointer per set,
 * called first to count and then to fill. Part sets are decoded into entries by walking the
 * integer and text records together; each is then resolved from its member lines or from a test of
 * element nodes against a geometry. Element sets are read directly from their marker-terminated
 * words. Both builders write set IDs in either pass, so the ID arrays must have room before pass
 * 1, while the lists need it only by pass 2.
 */
#include "model/sets/set_lists.h"

#include <algorithm>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "input/card_reader.h"
#include "input/transforms.h"
#include "model/parts/part_tables.h"
#include "state/set_counts.h"
#include "model/sets/set_records.h"
#include "state/setup_counts.h"
#include "numerics/expression/function_slots.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

constexpr int32_t set_title_width = 80;
constexpr int32_t member_line_width = 80;

// A *SET_PART entry: its integers and where its texts lie.
struct PartSetEntry {
  int32_t id = 0;
  int32_t geometry_id = 0;
  int32_t transform = 0;
  int64_t title_at = 0;  // offset in ip_ckey(11)
  std::vector<int64_t> line_at;
};

// Integer entries share one width, the total words divided by the count, so entry j starts at j *
// width. Text entries differ in length, so the start of each is known only after walking past the
// ones before it.
std::vector<PartSetEntry> part_set_entries() {
  std::vector<PartSetEntry> entries;
  const int32_t count = command_count[command_set_part];
  if (count == 0) return entries;
  const int64_t width = command_int_words(command_set_part) / count;
  int64_t text = ip_ckey[command_set_part];
  for (int32_t j = 0; j < count; ++j) {
    PartSetEntry entry;
    const int64_t at = ip_ikey[command_set_part] + j * width;
    entry.id = ia[at];
    entry.geometry_id = ia[at + 1];
    entry.transform = ia[at + 2];
    entry.title_at = text;
    text += set_title_width;
    // Member lines follow the title in steps of 80 characters until a step begins with '*', which
    // ends the entry. With a title at 0 and two member lines, the lines start at 80 and 160, the
    // '*' is at 240 and the next title at 241.
    while (ca[text] != '*') {
      entry.line_at.push_back(text);
      text += member_line_width;
    }
    ++text;
    entries.push_back(entry);
  }
  return entries;
}

[[noreturn]] void stop_geometry_not_available() {
  write_screen_lines(std::vector<std::string>{"", "",
                                              "Error: part sets defined by a geometry are not "
                                              "available in this build"},
                     true);
  exit_program(1);
}

// Parts (internal index) with an element node inside the geometry.
std::vector<int32_t> parts_touching_geometry(int32_t geometry) {
  std::vector<char> flagged(static_cast<size_t>(n_parts) + 1, 0);
  const auto test_element = [&](int32_t part, int64_t list, int32_t nodes) {
    // One node inside is enough for the whole part, so the remaining elements of a flagged part
    // skip the point tests. Part indices outside 1..n_parts are passed over because they would
    // index past the flags.
    if (part < 1 || part > n_parts || flagged[part] != 0) return;
    for (int32_t k = 0; k < nodes; ++k) {
      const int32_t node = ia[list + k];
      // An empty node slot must be skipped: node 0 would give the offset 3 * (0 - 1) and read
      // ahead of the coordinates.
      if (node == 0) continue;
      if (part_set_geometry.inside(geometry, &ra[ip_node_coord + 3 * static_cast<int64_t>(node - 1)])) {
        flagged[part] = 1;
        return;
      }
    }
  };
  for (int32_t f = 1; f <= 9; ++f) {
    const int32_t nodes = nodes_per_element[f];
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      test_element(ia[*family_segments[f].pid + e - 1],
                   *family_segments[f].node + static_cast<int64_t>(e - 1) * nodes, nodes);
    }
  }
  // Shells keep their part and node arrays outside the family table, so they need a loop of their
  // own.
  for (int32_t s = 1; s <= n_shells; ++s) {
    test_element(ia[ip_shell_pid + s - 1], ip_shell_node + static_cast<int64_t>(s - 1) * shell_nodes,
                 shell_nodes);
  }
  std::vector<int32_t> parts;
  for (int32_t p = 1; p <= n_parts; ++p) {
    // The flags go by internal index, but the set lists hold user IDs, hence the conversion here.
    if (flagged[p] != 0) parts.push_back(ia[ip_part_i2u + p - 1]);
  }
  return parts;
}

// Parts (user IDs, ascending) that the member lines of the set name.
std::vector<int32_t> parts_of_member_lines(const PartSetEntry& entry, int32_t ordinal,
                                           int32_t offset) {
  // Flags by internal part index: the parts are in ascending ID order, and
  // no table spans the ID range.
  std::vector<int32_t> flag(static_cast<size_t>(n_parts) + 1, 0);
  const int32_t t = trim(std::string_view(ca + entry.title_at, set_title_width)).empty() ? 0 : 1;
  std::vector<int32_t> values(static_cast<size_t>(list_field_capacity) + 1, 0);
  for (size_t k = 0; k < entry.line_at.size(); ++k) {
    const std::string line(trim(std::string_view(ca + entry.line_at[k], member_line_width)));
    if (line.empty()) continue;
    set_error_context(command_set_part, ordinal, 2 + t + static_cast<int32_t>(k), 0);
    // Values left over from the previous line would be taken as members of this one, so the buffer
    // is cleared first; slots the expression does not fill stay 0 and are skipped below.
    std::fill(values.begin(), values.end(), 0);
    EvaluationOutput output{{}, values};
    evaluate_field_expression(line, 1, static_cast<int32_t>(line.size()), output, 1, 0);
    for (const int32_t v : values) {
      if (v == 0) continue;
      // The sign only tells inclusion from removal, and the offset is added to the absolute value:
      // with offset 1000, -5 removes part 1005. The sum is formed in 64 bits so that it cannot
      // overflow before the range check, which in turn makes the cast back to 32 bits lossless.
      const int64_t id = (v < 0 ? -int64_t{v} : int64_t{v}) + offset;
      if (id < 1 || id > max_part_user_id) continue;
      const int32_t p = part_u2i(static_cast<int32_t>(id), 0);
      if (p == 0) continue;
      if (v > 0) {
        // A removal is final whatever the order: both 3, -3 and -3, 3 leave part 3 out.
        if (flag[p] != -1) flag[p] = 1;
      } else {
        flag[p] = -1;
      }
    }
  }
  std::vector<int32_t> parts;
  for (int32_t p = 1; p <= n_parts; ++p) {
    if (flag[p] == 1) parts.push_back(part_i2u(p));
  }
  return parts;
}

}  // namespace

void build_part_set_lists(int32_t& list_length, int32_t pass, int32_t geometry, int32_t first_set) {
  list_length = 0;
  const std::vector<PartSetEntry> entries = part_set_entries();
  const int32_t sets = static_cast<int32_t>(entries.size());
  // The check covers all entries, including those before first_set, and names the later one of
  // each equal pair.
  for (int32_t i = 0; i < sets; ++i) {
    for (int32_t j = i + 1; j < sets; ++j) {
      if (entries[i].id == entries[j].id) {
        input_error(command_set_part, j + 1, 1, 1, message_duplicate_part_set, 1);
      }
    }
  }
  // The pointer that closes the kept sets is also the first free position. With first_set 2 and
  // pointers 1, 4, 9, the new lists start at 9, and the length returned counts from there.
  const int32_t start = first_set > 0 ? ia[ip_part_set_ptr + first_set] : 1;
  int32_t position = start;
  for (int32_t j = first_set; j < sets; ++j) {
    const PartSetEntry& entry = entries[j];
    ia[ip_part_set_id + j] = entry.id;
    std::copy(ca + entry.title_at, ca + entry.title_at + set_title_width,
              ca + ip_part_set_title + static_cast<int64_t>(j) * set_title_width);
    int32_t node_offset = 0, element_offset = 0, part_offset = 0;
    if (entry.transform != 0) {
      transform_get_idata(node_offset, element_offset, part_offset, entry.transform);
    }
    std::vector<int32_t> parts;
    if (entry.geometry_id != 0) {
      if (geometry == 1) {
        if (!part_set_geometry.find || !part_set_geometry.inside) stop_geometry_not_available();
        const int32_t object = part_set_geometry.find(entry.geometry_id);
        if (object == 0) input_error(command_set_part, j + 1, 1, 2, message_invalid_geometry, 1);
        parts = parts_touching_geometry(object);
      }
    } else if (max_part_user_id > 0) {
      parts = parts_of_member_lines(entry, j + 1, part_offset);
    }
    // Both passes resolve the parts in the same way, so the position reached in pass 1 is the one
    // pass 2 needs. Only pass 2 touches the pointers and the list, because the list has no room
    // before the count is known.
    if (pass == 2) {
      ia[ip_part_set_ptr + j] = position;
      for (const int32_t p : parts) ia[ip_part_set_list + position++ - 1] = p;
    } else {
      position += static_cast<int32_t>(parts.size());
    }
  }
  // The closing pointer gives the last set its end. A set without parts has two equal pointers.
  if (pass == 2) ia[ip_part_set_ptr + sets] = position;
  list_length = position - start;
}

void build_element_set_lists(int32_t& pair_count, int32_t pass) {
  pair_count = 0;
  // Without element IDs nothing is written, the pointers included, and the pair count stays 0.
  if (max_element_uid == 0) return;
  const int64_t words = command_int_words(command_set_element);
  const int32_t sets = command_count[command_set_element];
  int64_t p = 1;
  int32_t position = 1;
  for (int32_t k = 0; k < sets && p <= words; ++k) {
    ia[ip_element_set_id + k] = set_word(command_set_element, p);
    ia[ip_element_set_ptr + k] = position;
    // The loop steps from the set ID through its members to the marker, and the increment after it
    // moves on to the next set ID. For the words 5, 11, 0, 12, marker, set 5 gets two pairs, since
    // a zero takes no list position in either pass.
    for (++p; p <= words && set_word(command_set_element, p) != set_end_marker; ++p) {
      const int32_t member = set_word(command_set_element, p);
      if (member == 0) continue;
      if (pass == 2) {
        int32_t index = 0;
        int32_t family = 0;
        element_u2i(member, index, family);
        // Pair n fills the words 2n - 2 and 2n - 1 counted from 0, so position 3 writes words 4
        // and 5.
        ia[ip_element_set_list + 2 * static_cast<int64_t>(position) - 2] = index;
        ia[ip_element_set_list + 2 * static_cast<int64_t>(position) - 1] = family;
      }
      ++position;
    }
    ++p;
  }
  ia[ip_element_set_ptr + sets] = position;
  pair_count = position - 1;
  for (int32_t k = 0; k < sets; ++k) {
    for (int32_t l = k + 1; l < sets; ++l) {
      const int32_t id = ia[ip_element_set_id + k];
      if (id == ia[ip_element_set_id + l]) {
        input_error_value(command_set_element, l + 1, 1, 1, message_duplicate_element_set, 1, id);
      }
    }
  }
}
