#include "numerics/topology/node_candidates.h"

#include "database/work_arrays.h"

void NodeCandidates::gather(int32_t node, int32_t element, int32_t family) {
  // The list bounds and the count are held locally: the writes to entry
  // could otherwise make the compiler read them again for every element.
  const int32_t* pairs = ia + ip_node_ccon2;  // (element, family) at pairs[2 (p - 1)]
  const int32_t first = ia[ip_node_ccon1 + node - 1], after = ia[ip_node_ccon1 + node];
  const int32_t own[2] = {element, family};
  const uint64_t self = element_key(own);
  int32_t count = 0;
  if (after - first <= max_node_elements) {
    // A list that fits is taken as it stands, repeats included.
    for (int32_t p = first; p < after; ++p) {
      const int32_t* pair = pairs + 2 * int64_t{p - 1};
      if (element_key(pair) != self) entry[count++] = NodeCandidate{pair[0], pair[1]};
    }
    size = count;
    return;
  }
  // A longer list is taken each element once: whether the node has too many
  // elements depends on the distinct ones.
  for (int32_t p = first; p < after; ++p) {
    const int32_t* pair = pairs + 2 * int64_t{p - 1};
    const uint64_t key = element_key(pair);
    if (key == self) continue;
    bool listed = false;
    for (int32_t c = 0; c < count; ++c) listed |= element_key(entry[c]) == key;
    if (listed) continue;
    if (count == max_node_elements) report_node_valence(node);
    entry[count++] = NodeCandidate{pair[0], pair[1]};
  }
  size = count;
}

bool node_lists_element(int32_t node, int32_t element, int32_t family) {
  const int32_t* starts = ia + ip_node_ccon1;
  const int32_t* pairs = ia + ip_node_ccon2;
  const int32_t own[2] = {element, family};
  const uint64_t key = element_key(own);
  for (int32_t p = starts[node - 1]; p < starts[node]; ++p)
    if (element_key(pairs + 2 * int64_t{p - 1}) == key) return true;
  return false;
}
