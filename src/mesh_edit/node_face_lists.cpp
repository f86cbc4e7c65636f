#include "mesh_edit/node_face_lists.h"

#include "database/face_queries.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/mesh_counts.h"

namespace {

// Entry i (1-based) of a pointer segment.
int32_t& entry(int64_t start, int32_t i) { return ia[start + i - 1]; }

void clear_and_total(int64_t start, bool total) {
  if (!total) {
    for (int32_t i = 1; i <= n_nodes + 1; ++i) entry(start, i) = 0;
    return;
  }
  for (int32_t i = 2; i <= n_nodes + 1; ++i) entry(start, i) += entry(start, i - 1);
}

// Calls visit(node) for each nonzero node of the face in face_nodes's order
// (corners, then the extra nodes, at most max_face_nodes in all), reading
// the face tables directly rather than through a cleared list per face.
template <typename Visit>
void for_each_face_node(int32_t f, Visit&& visit) {
  const int32_t* corner = ia + face_record(f);
  for (int32_t k = 0; k < 4; ++k)
    if (corner[k] != 0) visit(corner[k]);
  int32_t slot = corner[3] != 0 ? 4 : 3;
  for (int32_t p = ia[ip_face_4 + f - 1]; p < ia[ip_face_4 + f] && slot < max_face_nodes; ++p, ++slot) {
    const int32_t node = ia[ip_face_5 + p - 1];
    if (node != 0) visit(node);
  }
}

}  // namespace

int32_t count_node_faces() {
  clear_and_total(ip_cnorm_ptr, false);
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (ia[ip_face_2 + f] != ia[ip_face_2 + f - 1] + 1) continue;
    const int64_t record = face_record(f);
    const int32_t c[4] = {ia[record], ia[record + 1], ia[record + 2],
                          ia[record + 3] != 0 ? ia[record + 3] : ia[record + 2]};
    for (int32_t k = 0; k < 3; ++k) ++entry(ip_cnorm_ptr, c[k]);
    if (c[3] != c[2]) ++entry(ip_cnorm_ptr, c[3]);
  }
  clear_and_total(ip_cnorm_ptr, true);
  return entry(ip_cnorm_ptr, n_nodes + 1);
}

int32_t build_node_face_list(int32_t pass) {
  int32_t* pointer = ia + ip_node_face_ptr - 1;  // pointer[node], 1-based
  if (pass == 1) {
    clear_and_total(ip_node_face_ptr, false);
    for (int32_t f = 1; f <= n_faces; ++f) for_each_face_node(f, [&](int32_t node) { ++pointer[node]; });
    clear_and_total(ip_node_face_ptr, true);
    return entry(ip_node_face_ptr, n_nodes + 1);
  }
  // The pointers hold each node's end position: fill every range from its
  // end, faces in increasing order, so each node lists them decreasing.
  int32_t* list = ia + ip_node_face_list - 1;
  for (int32_t f = 1; f <= n_faces; ++f) for_each_face_node(f, [&](int32_t node) { list[pointer[node]--] = f; });
  for (int32_t i = 1; i <= n_nodes + 1; ++i) ++entry(ip_node_face_ptr, i);
  return entry(ip_node_face_ptr, n_nodes + 1);
}
