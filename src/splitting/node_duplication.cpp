#include "splitting/node_duplication.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "database/command_codes.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/point_accessors.h"
#include "database/work_arrays.h"
#include "database/segment_resize.h"
#include "model/mesh/element_keywords.h"
#include "model/setup_support.h"
#include "report/input_errors.h"
#include "database/model_counts.h"
#include "state/family_codes.h"
#include "state/material_slots.h"
#include "state/setup_counts.h"
#include "state/split_counts.h"

namespace {

constexpr int32_t parameter_failure_type = slot_erosion_flag;
constexpr int32_t parameter_interface_flag = slot_damage_interface;

// Signed failure type of a part's material: 0 for a part that does not
// split.
int32_t signed_failure_type(int32_t part) {
  if (part <= 0) return 0;
  const int32_t material = ia[ip_part_matid + part - 1];
  if (material <= 0) return 0;
  const int32_t type = round_half_away(material_parameter(material, parameter_failure_type));
  if (type < 2) return 0;
  return round_half_away(material_parameter(material, parameter_interface_flag)) == 1 ? -type : type;
}

// One element record of the keyword data.
struct ElementRecord {
  int32_t family = 0, entry = 0, user_id = 0, part_id = 0, part = 0, type = 0;
  int32_t nodes[max_element_nodes] = {};  // *NODE entries (0-based) of its nodes
};

// The *NODE entry (0-based) of each user ID, by binary search over the
// sorted IDs; -1 when no entry defines it.
class NodeEntries {
 public:
  NodeEntries() {
    const int32_t n = entries_of(command_node);
    sorted_.reserve(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) sorted_.emplace_back(entry_int(command_node, i, 1), i - 1);
    std::sort(sorted_.begin(), sorted_.end());
  }
  int32_t find(int32_t user_id) const {
    if (user_id <= 0 || user_id > max_node_uid) return -1;
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::pair{user_id, -1});
    return it != sorted_.end() && it->first == user_id ? it->second : -1;
  }

 private:
  std::vector<std::pair<int32_t, int32_t>> sorted_;
};

// Every element record of the nine solid keyword families in family-code
// order, entries in order, its nodes checked and turned into *NODE entries.
std::vector<ElementRecord> read_elements(const NodeEntries& entries) {
  std::vector<ElementRecord> elements;
  for (int32_t f = 1; f <= 9; ++f) {
    const int32_t code = family_keyword_code[f];
    for (int32_t k = 1; k <= entries_of(code); ++k) {
      ElementRecord e;
      e.family = f;
      e.entry = k;
      int32_t ids[max_element_nodes] = {};
      locate_keyword_record(k, f, e.user_id, e.part_id, ids);
      for (int32_t j = 0; j < nodes_per_element[f]; ++j) {
        // A higher-order place left 0 gets its node when the mesh is built
        // (one per element here, since the corners are copies): nothing to
        // duplicate.
        if (ids[j] == 0 && j >= corner_node_count[f]) {
          e.nodes[j] = -1;
          continue;
        }
        e.nodes[j] = entries.find(ids[j]);
        if (e.nodes[j] < 0)
          input_error_value(code, k, 1, j + 3, message_bad_connectivity, 1, ids[j]);
      }
      e.part = part_u2i(e.part_id, 0);
      e.type = signed_failure_type(e.part);
      elements.push_back(e);
    }
  }
  return elements;
}

// Whether the elements around a node are joined through faces: from the
// first, an element joins when it shares more than two corner nodes with
// one already joined.
bool face_connected(const std::vector<int32_t>& around, const std::vector<ElementRecord>& elements) {
  const auto shared = [&](const ElementRecord& a, const ElementRecord& b) {
    int32_t count = 0;
    const int32_t na = corner_node_count[a.family], nb = corner_node_count[b.family];
    for (int32_t i = 0; i < na; ++i) {
      bool repeated = false;
      for (int32_t j = 0; j < i; ++j) repeated = repeated || a.nodes[j] == a.nodes[i];
      if (repeated) continue;
      for (int32_t j = 0; j < nb; ++j)
        if (b.nodes[j] == a.nodes[i]) {
          ++count;
          break;
        }
    }
    return count;
  };
  std::vector<char> joined(around.size(), 0);
  joined[0] = 1;
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t i = 0; i < around.size(); ++i) {
      if (joined[i]) continue;
      for (size_t j = 0; j < around.size() && !joined[i]; ++j)
        if (joined[j] && shared(elements[static_cast<size_t>(around[i])], elements[static_cast<size_t>(around[j])]) > 2)
          joined[i] = grew = 1;
    }
  }
  return std::all_of(joined.begin(), joined.end(), [](char c) { return c != 0; });
}

}  // namespace

int32_t init_split_parts(int32_t pass) {
  n_split_groups = 0;
  bool any_splitting = false;
  for (int32_t p = 1; p <= n_parts && !any_splitting; ++p) any_splitting = signed_failure_type(p) != 0;
  if (!any_splitting) return 0;

  const NodeEntries entries;
  std::vector<ElementRecord> elements = read_elements(entries);
  const int32_t n = entries_of(command_node);
  const size_t nodes = static_cast<size_t>(n);

  // Nodes of non-splitting elements are never split.
  std::vector<char> kept(nodes, 0);
  for (const ElementRecord& e : elements)
    if (e.type == 0)
      for (int32_t j = 0; j < nodes_per_element[e.family]; ++j)
        if (e.nodes[j] >= 0) kept[static_cast<size_t>(e.nodes[j])] = 1;

  // Splitting elements around each corner node: counts, prefix sums, fill.
  std::vector<int32_t> first(nodes + 1, 0), list;
  for (const ElementRecord& e : elements)
    if (e.type != 0)
      for (int32_t j = 0; j < corner_node_count[e.family]; ++j) ++first[static_cast<size_t>(e.nodes[j]) + 1];
  for (size_t i = 0; i < nodes; ++i) first[i + 1] += first[i];
  list.resize(static_cast<size_t>(first[nodes]));
  std::vector<int32_t> fill(first.begin(), first.end() - 1);
  for (size_t k = 0; k < elements.size(); ++k) {
    const ElementRecord& e = elements[k];
    if (e.type == 0) continue;
    for (int32_t j = 0; j < corner_node_count[e.family]; ++j) {
      const size_t node = static_cast<size_t>(e.nodes[j]);
      // A degenerate element lists a corner twice: it is around the node once.
      if (fill[node] > first[node] && list[static_cast<size_t>(fill[node]) - 1] == static_cast<int32_t>(k)) continue;
      list[static_cast<size_t>(fill[node]++)] = static_cast<int32_t>(k);
    }
  }
  for (size_t i = 0; i < nodes; ++i) {
    if (kept[i] || fill[i] - first[i] < 2) continue;
    const std::vector<int32_t> around(list.begin() + first[i], list.begin() + fill[i]);
    if (!face_connected(around, elements)) kept[i] = 1;
  }

  // Visit the elements again: the first user of a node keeps it, each later
  // one gets a copy. copied[c] and owner[c] hold the *NODE entry copied and
  // the owning element's user ID of every node entry c in a group.
  std::vector<int32_t> users(nodes, 0), first_owner(nodes, 0), type(nodes, 0);
  std::vector<int32_t> copied, owner;
  if (pass == 2) {
    copied.assign(nodes, -1);
    owner.assign(nodes, 0);
  }
  int32_t added = 0;
  const DbSlot node_ints = db_slot("ip_ikey", command_node, "i");
  const DbSlot node_reals = db_slot("ip_rkey", command_node, "r");
  for (ElementRecord& e : elements) {
    if (e.part == 0)
      input_error_value(family_keyword_code[e.family], e.entry, 1, 2, message_invalid_part, 1, e.part_id);
    if (e.type == 0) continue;
    int32_t ids[max_element_nodes] = {};
    int32_t user_id = 0, part_id = 0;
    locate_keyword_record(e.entry, e.family, user_id, part_id, ids);
    bool rewritten = false;
    for (int32_t j = 0; j < nodes_per_element[e.family]; ++j) {
      if (e.nodes[j] < 0) continue;
      const size_t node = static_cast<size_t>(e.nodes[j]);
      if (kept[node]) continue;
      // A node listed twice by one (degenerate) element takes one copy.
      int32_t earlier = -1;
      for (int32_t i = 0; i < j && earlier < 0; ++i)
        if (e.nodes[i] == e.nodes[j]) earlier = i;
      if (earlier >= 0) {
        ids[j] = ids[earlier];
        continue;
      }
      if (users[node] == 0) {
        users[node] = 1;
        first_owner[node] = e.user_id;
        type[node] = e.type;
        continue;
      }
      ++users[node];
      ++added;
      const int32_t new_id = max_node_uid + added;
      if (pass == 2) {
        const int32_t from = static_cast<int32_t>(node) + 1;
        const double reals[5] = {entry_real(command_node, from, 1), entry_real(command_node, from, 2),
                                 entry_real(command_node, from, 3),
                                 static_cast<double>(round_half_away(entry_real(command_node, from, 4))), 0.0};
        db_append(node_ints, &new_id, 1);
        db_append(node_reals, reals, 5);
        copied.push_back(static_cast<int32_t>(node));
        owner.push_back(e.user_id);
        copied[node] = static_cast<int32_t>(node);
        owner[node] = first_owner[node];
      }
      ids[j] = new_id;
      rewritten = true;
    }
    if (pass == 2 && rewritten) store_keyword_record(e.entry, e.family, user_id, part_id, ids);
  }

  // Groups: the nodes with two or more users, in increasing user-ID order;
  // each group's records are the input node, then its copies in the order
  // they were made.
  std::vector<std::pair<int32_t, int32_t>> grouped;  // (user ID, node entry)
  for (size_t i = 0; i < nodes; ++i)
    if (users[i] >= 2) grouped.emplace_back(entry_int(command_node, static_cast<int32_t>(i) + 1, 1), static_cast<int32_t>(i));
  std::sort(grouped.begin(), grouped.end());
  n_split_groups = static_cast<int32_t>(grouped.size());
  if (pass != 2) return added;

  std::vector<int32_t> group_of(nodes, 0);
  for (size_t g = 0; g < grouped.size(); ++g) group_of[static_cast<size_t>(grouped[g].second)] = static_cast<int32_t>(g) + 1;
  std::vector<std::vector<int32_t>> members(grouped.size());
  for (size_t c = 0; c < copied.size(); ++c) {
    if (copied[c] < 0) continue;
    members[static_cast<size_t>(group_of[static_cast<size_t>(copied[c])]) - 1].push_back(static_cast<int32_t>(c));
  }
  int32_t next = 1;
  for (size_t g = 0; g < grouped.size(); ++g) {
    ia[ip_split_ptr + static_cast<int64_t>(g)] = next;
    ia[ip_split_idata + 10 * static_cast<int64_t>(g) + 1] = type[static_cast<size_t>(grouped[g].second)];
    for (const int32_t c : members[g]) {
      const int64_t record = ip_split_list + 12 * int64_t{next - 1};
      ia[record] = c < n ? entry_int(command_node, c + 1, 1) : max_node_uid + (c - n) + 1;
      ia[record + 3] = owner[static_cast<size_t>(c)];
      ++next;
    }
  }
  ia[ip_split_ptr + static_cast<int64_t>(grouped.size())] = next;
  return added;
}
