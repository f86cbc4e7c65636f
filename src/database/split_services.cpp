#include "database/split_services.h"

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

void split_shared_face_range(int32_t, int32_t, int32_t&, int32_t&) {}
