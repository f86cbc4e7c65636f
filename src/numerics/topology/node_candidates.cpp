#include "numerics/topology/node_candidates.h"

#include "database/work_arrays.h"

void NodeCandidates::gather(const int32_t* nodes, int32_t m, int32_t element, int32_t family) {
  // The list starts are taken once: the writes to entry could otherwise make
  // the compiler read them again for every element listed.
  const int32_t* starts = ia + ip_node_ccon1;  // starts[node - 1] .. starts[node] - 1
  const int32_t* pairs = ia + ip_node_ccon2;   // (element, family) at pairs[2 (p - 1)]
  size = 0;
  const int32_t first = nodes[0];
  for (int32_t p = starts[first - 1]; p < starts[first]; ++p) {
    const int32_t e = pairs[2 * int64_t{p - 1}];
    const int32_t f = pairs[2 * int64_t{p - 1} + 1];
    if (e == element && f == family) continue;
    bool listed = false;
    for (int32_t c = 0; c < size && !listed; ++c) listed = entry[c].element == e && entry[c].family == f;
    if (listed) continue;
    if (size == max_node_elements) report_node_valence(first);
    entry[size++] = NodeCandidate{e, f, 1, 0};
  }
  for (int32_t k = 1; k < m; ++k) {
    const int32_t node = nodes[k];
    for (int32_t p = starts[node - 1]; p < starts[node]; ++p) {
      const int32_t e = pairs[2 * int64_t{p - 1}];
      const int32_t f = pairs[2 * int64_t{p - 1} + 1];
      // Each element stands in the list once: the search ends at its entry.
      for (int32_t c = 0; c < size; ++c) {
        if (entry[c].element != e || entry[c].family != f) continue;
        if (entry[c].last != k) {
          ++entry[c].count;
          entry[c].last = k;
        }
        break;
      }
    }
  }
}
