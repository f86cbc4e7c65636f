#include "mesh_edit/refine_interface_flags.h"

#include "database/identifier_maps.h"
#include "model/split_groups.h"
#include "database/work_arrays.h"
#include "state/mesh_counts.h"

void flag_refine_interface_faces(const int32_t* face_list, int32_t face_count) {
  for (int32_t f = 0; f < n_faces; ++f) ia[ip_face_refine + f] = 0;
  for (int32_t k = 0; k < face_count; ++k) {
    const int32_t* ids = face_list + 4 * int64_t{k};
    int32_t nodes[4];
    bool known = true;
    for (int32_t c = 0; c < 4; ++c) {
      nodes[c] = ids[c] == 0 ? 0 : node_u2i(ids[c], 0);
      // An ID that names no node would shorten the face to a triangle (or
      // start the search at node 0): the face is not found.
      known = known && (ids[c] == 0 ? c == 3 : nodes[c] != 0);
    }
    if (!known) continue;
    const int32_t face = face_find_by_nodes(nodes);
    if (face != 0) ia[ip_face_refine + face - 1] = 1;
  }
}
