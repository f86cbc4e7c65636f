/*
 * Builds the maps from element user IDs to internal elements and keyword entries, and the solid
 * part of the node-to-element lists. The largest ID must be known before the map segments are
 * created, because it helps decide between a direct and a sorted map. The corner counts in
 * ip_node_ccon1 have to be turned into running sums before build_element_id_maps uses them as fill
 * positions. That routine reads the node IDs again, so it also depends on the collapsed prisms
 * having been rewritten during the count.
 */
#include "model/mesh/element_maps.h"

#include <algorithm>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/mesh/element_keywords.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "report/command_codes.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

constexpr bool is_prism_family(int32_t f) { return f >= 7 && f <= 9; }

// Internal node of a corner of a record; reports an unknown node ID.
int32_t checked_corner(int32_t family, int32_t entry, int32_t corner) {
  const int32_t code = family_keyword_code[family];
  const int32_t id = keyword_field(family, entry, 2 + corner);
  if (!is_prism_family(family)) return record_node(code, entry, 2 + corner, id);
  const int32_t node = node_u2i(id, 0);
  if (node == 0) {
    input_error_value(code, entry, 1, 2 + corner, message_bad_connectivity, 1,
                      keyword_field(family, entry, 1));
  }
  return node;
}

// Run report list and screen lines of the duplicated IDs, then the stop.
[[noreturn]] void stop_on_duplicates(const std::vector<int32_t>& ids, int32_t family,
                                     int32_t entry) {
  const std::string title = "  Error: The model contains duplicated element ID's";
  report_text(title, "", static_cast<int32_t>(title.size()));
  report_blank_line();
  const std::string list_title = "  List of duplicated elements:                     ";
  report_text(list_title, "", static_cast<int32_t>(list_title.size()));
  // Eight IDs go on a row, so 20 IDs give rows of 8, 8 and 4.
  for (size_t at = 0; at < ids.size(); at += 8) {
    const size_t n = std::min<size_t>(8, ids.size() - at);
    report_id_ranges(std::span<const int32_t>(ids.data() + at, n), 1, static_cast<int32_t>(n), 0);
  }
  const int32_t code = family_keyword_code[family];
  const std::string name(trim_right(reported_name(code)));
  const std::vector<std::string> lines = {
      "", "", "Error in command *" + name,
      "The model contains duplicated element ID's (see kestova.info)", ""};
  write_screen_lines(lines, false);
  set_error_context(code, entry, 1, 1);
  append_input_error_record(code, "The model contains duplicated element ID's");
  exit_program(1);
}

}  // namespace

void find_max_element_user_id() {
  int32_t largest = 0;
  auto take = [&largest](int32_t code, int32_t entry, int32_t id) {
    if (id < 1) input_error_value(code, entry, 1, 1, message_invalid_element, 1, id);
    largest = std::max(largest, id);
  };
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t j = 1; j <= entries_of(family_keyword_code[f]); ++j) {
      take(family_keyword_code[f], j, keyword_field(f, j, 1));
    }
  }
  // Shells share the ID maps with the solids, so their IDs count towards the maximum too.
  for (int32_t j = 1; j <= entries_of(shell_keyword_code); ++j) {
    take(shell_keyword_code, j, shell_field(j, 1));
  }
  max_element_uid = largest;
}

int64_t corner_incidence_count() {
  // A shell always counts four corners, and the products are formed in 64 bits: 10 hexahedra and 5
  // shells give 80 + 20 = 100.
  int64_t total = 4 * int64_t{n_shells};
  for (int32_t f = 1; f <= 9; ++f) total += int64_t{corner_node_count[f]} * element_count[f];
  return total;
}

void count_corner_node_elements() {
  // A linear prism written as a hexahedron collapsed along one edge repeats
  // node 5 as node 6: its ridge is nodes 5 and 7. A six-node record whose
  // ridge nodes coincide (a pyramid, as old-style hexahedron cards with a
  // repeated apex become) has no node 7 and stays as it is.
  for (int32_t j = 1; j <= entries_of(lprism_keyword_code); ++j) {
    // Field 7 is node 5, so the next two integers are nodes 6 and 7. Nodes 1 2 3 4 5 5 6 6 get 6
    // as their sixth node. This must precede the count below, which would otherwise count node 5
    // twice and miss the other ridge node.
    const int64_t node5 = keyword_field_slot(lprism_keyword_code, j, 7);
    if (ia[node5] == ia[node5 + 1] && ia[node5 + 2] != 0) ia[node5 + 1] = ia[node5 + 2];
  }
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t j = 1; j <= entries_of(family_keyword_code[f]); ++j) {
      for (int32_t c = 1; c <= corner_node_count[f]; ++c) {
        ++ia[ip_node_ccon1 + checked_corner(f, j, c) - 1];
      }
    }
  }
}

void create_element_id_map_segments() {
  int64_t entries = n_shells;
  for (int32_t f = 1; f <= 9; ++f) entries += entries_of(family_keyword_code[f]);
  if (direct_id_map(max_element_uid, entries)) {
    create_segment("ip_element_u2i", "i", 3 * int64_t{max_element_uid});
    create_segment("ip_element_u2k", "i", 2 * int64_t{max_element_uid});
    return;
  }
  std::vector<int32_t> ids;
  ids.reserve(static_cast<size_t>(entries));
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t j = 1; j <= entries_of(family_keyword_code[f]); ++j) ids.push_back(keyword_field(f, j, 1));
  }
  for (int32_t j = 1; j <= entries_of(shell_keyword_code); ++j) ids.push_back(shell_field(j, 1));
  std::sort(ids.begin(), ids.end());
  // Entries that repeat an ID are left with one common slot, which is how build_element_id_maps
  // detects them.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  const auto slots = static_cast<int64_t>(ids.size());
  // The fourth integer per slot holds the sorted IDs, stored after all the three-integer records:
  // with 100 slots the records fill offsets 0 to 299 and the IDs 300 to 399.
  create_segment("ip_element_u2i", "i", 4 * slots);
  create_segment("ip_element_u2k", "i", 2 * slots);
  std::copy(ids.begin(), ids.end(), ia + ip_element_u2i + 3 * slots);
}

void build_element_id_maps() {
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t j = 1; j <= entries_of(family_keyword_code[f]); ++j) {
      const auto id = static_cast<int32_t>(element_slot(keyword_field(f, j, 1)));
      for (int32_t c = 1; c <= corner_node_count[f]; ++c) {
        const int32_t node = node_u2i(keyword_field(f, j, 2 + c), 0);
        // An index of 0 would reach in front of the node's range in ip_node_ccon1 below.
        if (node == 0) exit_program(1);
        // A reference into ip_node_ccon1, so the decrement moves the node's fill position. If it
        // starts at 12 and three solid corners meet at the node, pairs 12, 11 and 10 are filled
        // and 9 remains. Only the first integer of each pair is written, and it is the slot, not
        // the user ID.
        int32_t& last = ia[ip_node_ccon1 + node - 1];
        ia[ip_node_ccon2 + 2 * (static_cast<int64_t>(last) - 1)] = id;
        --last;
      }
    }
  }
  const int64_t slots = element_map_slots();
  std::vector<uint8_t> duplicated(static_cast<size_t>(slots) + 1, 0);
  int32_t first_family = 0, first_entry = 0;
  for (int32_t f = 1; f <= 9; ++f) {
    // Internal indices start again at 1 in each family and follow the order of the keyword's
    // entries.
    int32_t seen = 0;
    for (int32_t j = 1; j <= entries_of(family_keyword_code[f]); ++j) {
      const int64_t slot = element_slot(keyword_field(f, j, 1));
      const int64_t at = element_u2i_record(slot);
      // A nonzero index means an earlier entry has taken the slot, which requires the map to be
      // zero at the start. The first entry keeps the slot; the scan goes on so that all repeated
      // solid IDs are listed together.
      if (ia[at] != 0) {
        duplicated[static_cast<size_t>(slot)] = 1;
        if (first_family == 0) first_family = f, first_entry = j;
        continue;
      }
      ia[at] = ++seen;
      ia[at + 1] = f;
      // The requested family starts equal to the current one, so recount_family_elements moves
      // nothing unless this integer is changed in between.
      ia[at + 2] = f;
      const int64_t k = element_u2k_record(slot);
      ia[k] = j;
      ia[k + 1] = f;
    }
  }
  if (first_family == 0) return;
  std::vector<int32_t> ids;
  // Going by slot lists an ID once, however often it is repeated.
  for (int64_t slot = 1; slot <= slots; ++slot) {
    if (duplicated[static_cast<size_t>(slot)] != 0) ids.push_back(element_slot_user_id(slot));
  }
  stop_on_duplicates(ids, first_family, first_entry);
}

void recount_family_elements() {
  const int64_t slots = element_map_slots();
  for (int64_t slot = 1; slot <= slots; ++slot) {
    const int64_t at = element_u2i_record(slot);
    const int32_t current = ia[at + 1];
    // Family 0 marks a slot that no element has filled, such as a gap between the IDs of a direct
    // map.
    if (current == 0 || current == family_shell) continue;
    // With 10 elements in family 2, 3 of them requested as family 4, the counts become 7 and 3
    // more. The map keeps its current family, so a second call would move them again.
    --element_count[current];
    ++element_count[ia[at + 2]];
  }
}
