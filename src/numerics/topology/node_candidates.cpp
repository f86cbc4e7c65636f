#include "numerics/topology/node_candidates.h"

#include "database/work_arrays.h"

void NodeCandidates::gather(int32_t node, int32_t element, int32_t family) {
  // The list starts are taken once: the writes to entry could otherwise make
  // the compiler read them again for every element listed.
  const int32_t* starts = ia + ip_node_ccon1;  // starts[node - 1] .. starts[node] - 1
  const int32_t* pairs = ia + ip_node_ccon2;   // (element, family) at pairs[2 (p - 1)]
  const int32_t own[2] = {element, family};
  const uint64_t self = element_key(own);
  size = 0;
  for (int32_t p = starts[node - 1]; p < starts[node]; ++p) {
    const int32_t* pair = pairs + 2 * int64_t{p - 1};
    const uint64_t key = element_key(pair);
    if (key == self) continue;
    bool listed = false;
    for (int32_t c = 0; c < size && !listed; ++c) listed = element_key(entry[c]) == key;
    if (listed) continue;
    if (size == max_node_elements) report_node_valence(node);
    entry[size++] = NodeCandidate{pair[0], pair[1]};
  }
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
