/*
 * Collects the nodes and elements named by the output commands into flat lists. Pass 1 only counts
 * and pass 2 resolves the entries again to fill the list, so the list has to be sized in between.
 * Nodes go through one flag each and come out ascending without repeats, whereas elements are
 * appended entry by entry, so one named twice is listed twice.
 */
#include "model/sets/output_lists.h"

#include <algorithm>
#include <vector>

#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "input/transforms.h"
#include "model/sets/set_records.h"
#include "state/setup_counts.h"
#include "report/input_errors.h"

namespace {

constexpr int32_t entry_ints = 4;
constexpr int32_t entity_node = 0;
constexpr int32_t entity_node_set = 1;
constexpr int32_t entity_element = 4;
constexpr int32_t entity_element_set = 5;

struct OutputEntry {
  int32_t type;
  int32_t id;
  int32_t node_offset = 0;
  int32_t element_offset = 0;
};

OutputEntry output_entry(int32_t code, int32_t e) {
  const int64_t at = ip_ikey[code] + static_cast<int64_t>(e - 1) * entry_ints;
  OutputEntry entry{ia[at], ia[at + 1]};
  int32_t part_offset = 0;
  // The fourth integer is the transform number; with 0 both offsets stay 0.
  if (ia[at + 3] != 0) {
    transform_get_idata(entry.node_offset, entry.element_offset, part_offset, ia[at + 3]);
  }
  return entry;
}

}  // namespace

void build_output_node_list(int32_t pass) {
  // After any input error the second pass leaves an empty list instead of filling it.
  if (pass == 2 && input_error_state != 0) {
    output_node_count = 0;
    return;
  }
  std::vector<int32_t> flags(static_cast<size_t>(n_nodes), 0);
  for (int32_t e = 1; e <= command_count[command_output_node]; ++e) {
    set_error_context(command_output_node, e, 1, 1);
    const OutputEntry entry = output_entry(command_output_node, e);
    if (entry.type == entity_node) {
      const int32_t node = node_u2i(entry.id + entry.node_offset, 0);
      if (node == 0) {
        input_error(command_output_node, e, 1, 2, message_invalid_node, 1);
        continue;
      }
      flags[node - 1] = 1;
    } else if (entry.type == entity_node_set) {
      // A local copy is passed because an ID of -1 after the call signals an unknown set.
      int32_t id = entry.id;
      node_set_nodes(id, command_set_node, flags, command_output_node);
      if (id == -1) input_error(command_output_node, e, 1, 1, message_invalid_node_set, 1);
    } else {
      input_error(command_output_node, e, 1, 1, message_invalid_entity_type, 1);
    }
  }
  output_node_count = 0;
  // Entries resolving to nodes 7, 3 and 7 give the list 3, 7 and a count of 2.
  for (int32_t n = 1; n <= n_nodes; ++n) {
    if (flags[n - 1] == 0) continue;
    ++output_node_count;
    if (pass == 2) ia[ip_output_inode + output_node_count - 1] = n;
  }
}

void build_output_element_list(int32_t pass) {
  output_element_count = 0;
  if (pass == 2 && input_error_state != 0) return;
  // Holds index and family pairs for one entry, with a spare zero pair so that a set of all
  // elements still has an end mark.
  std::vector<int32_t> pairs(2 * static_cast<size_t>(n_elements_total + 1), 0);
  for (int32_t e = 1; e <= command_count[command_output_element]; ++e) {
    // Without clearing, a short entry would be followed by the tail of a longer one before it.
    std::fill(pairs.begin(), pairs.end(), 0);
    const OutputEntry entry = output_entry(command_output_element, e);
    if (entry.type == entity_element) {
      const int32_t user_id = entry.id + entry.element_offset;
      int32_t index = 0;
      int32_t family = 0;
      // The ID is tested before the offset is added, so an ID below 1 is reported as invalid even
      // if the offset would make it positive.
      if (entry.id >= 1) element_u2i(user_id, index, family);
      if (index == 0) {
        input_error(command_output_element, e, 1, 1, message_invalid_element, 1);
        continue;
      }
      pairs[0] = index;
      pairs[1] = family;
    } else if (entry.type == entity_element_set) {
      set_error_context(command_output_element, e, 1, 1);
      int32_t id = entry.id;
      node_set_nodes(id, command_set_element, pairs, command_output_element);
      if (id == -1) input_error(command_output_element, e, 1, 1, message_invalid_element_set, 1);
    } else {
      input_error(command_output_element, e, 1, 1, message_invalid_entity_type, 1);
    }
    // The first index of 0 ends the entry.
    for (size_t k = 0; k + 1 < pairs.size() && pairs[k] != 0; k += 2) {
      ++output_element_count;
      if (pass == 2) {
        // The third element of the list goes to offsets 4 and 5.
        ia[ip_output_element + 2 * static_cast<int64_t>(output_element_count) - 2] = pairs[k];
        ia[ip_output_element + 2 * static_cast<int64_t>(output_element_count) - 1] = pairs[k + 1];
      }
    }
  }
}
