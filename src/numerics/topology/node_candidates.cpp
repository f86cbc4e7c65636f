#include "numerics/topology/node_candidates.h"

#include "database/work_arrays.h"

void NodeCandidates::gather(const int32_t* nodes, int32_t m, int32_t element, int32_t family) {
  size = 0;
  const int32_t first = nodes[0];
  for (int32_t p = ia[ip_node_ccon1 + first - 1]; p < ia[ip_node_ccon1 + first]; ++p) {
    const int32_t e = ia[ip_node_ccon2 + 2 * int64_t{p - 1}];
    const int32_t f = ia[ip_node_ccon2 + 2 * int64_t{p - 1} + 1];
    if (e == element && f == family) continue;
    bool listed = false;
    for (int32_t c = 0; c < size && !listed; ++c) listed = entry[c].element == e && entry[c].family == f;
    if (listed) continue;
    if (size == max_node_elements) report_node_valence(first);
    entry[size++] = NodeCandidate{e, f, 1, 0};
  }
  for (int32_t k = 1; k < m; ++k) {
    const int32_t node = nodes[k];
    for (int32_t p = ia[ip_node_ccon1 + node - 1]; p < ia[ip_node_ccon1 + node]; ++p) {
      const int32_t e = ia[ip_node_ccon2 + 2 * int64_t{p - 1}];
      const int32_t f = ia[ip_node_ccon2 + 2 * int64_t{p - 1} + 1];
      for (int32_t c = 0; c < size; ++c) {
        if (entry[c].element != e || entry[c].family != f || entry[c].last == k) continue;
        ++entry[c].count;
        entry[c].last = k;
      }
    }
  }
}
