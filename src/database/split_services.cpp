/*
 * Follows split nodes and faces through the integer tables: a node leads to its group, the group
 * to a range of 12-integer records, and a record to its node and three face fields. Each public
 * function tests for splitting first, so these tables are not read while there are no groups.
 */
#include "database/split_services.h"

#include <algorithm>

#include "database/face_queries.h"
#include "database/work_arrays.h"
#include "state/split_counts.h"

int32_t split_group_root_node(int32_t node) {
  if (n_split_groups <= 0 || node <= 0) return node;
  const int32_t group = ia[ip_split_n2g + 2 * int64_t{node} - 1];
  // A group that has split into several copies no longer stands for one
  // position.
  if (group == 0 || ia[ip_split_idata + 10 * int64_t{group - 1}] > 1) return node;
  return ia[ip_split_list + 12 * int64_t{ia[ip_split_ptr + group - 1] - 1}];
}

int32_t split_face_neighbor(int32_t face) {
  if (n_split_groups == 0) return 0;
  return ia[ip_split_face_neigh + face - 1];
}

namespace {

int32_t node_group(int32_t node) { return node > 0 ? ia[ip_split_n2g + 2 * int64_t{node} - 1] : 0; }

int32_t record_face(int64_t record, int32_t k) { return ia[ip_split_list + 12 * (record - 1) + 5 + k]; }

}  // namespace

// lower and upper must already hold a range: shared faces only widen it, and the early returns
// leave it unchanged.
void split_shared_face_range(int32_t a, int32_t b, int32_t& lower, int32_t& upper) {
  if (n_split_groups <= 0) return;
  const int32_t ga = node_group(a), gb = node_group(b);
  if (ga == 0 || gb == 0) return;
  for (int64_t i = ia[ip_split_ptr + ga - 1]; i < ia[ip_split_ptr + ga]; ++i) {
    if (ia[ip_split_list + 12 * (i - 1)] == a) continue;
    for (int32_t u = 1; u <= 3; ++u) {
      const int32_t face = record_face(i, u);
      // Without this skip, a 0 in both records would count as a shared face.
      if (face == 0) continue;
      for (int64_t j = ia[ip_split_ptr + gb - 1]; j < ia[ip_split_ptr + gb]; ++j) {
        if (ia[ip_split_list + 12 * (j - 1)] == b) continue;
        if (record_face(j, 1) != face && record_face(j, 2) != face && record_face(j, 3) != face) continue;
        // Integer division pairs the types: 3 and 4 both give 2.
        const int32_t order = (face_type(face) + 1) / 2;
        lower = std::min(lower, order);
        upper = std::max(upper, order);
      }
    }
  }
}
