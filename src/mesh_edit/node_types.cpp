#include "mesh_edit/node_types.h"

#include <cstdint>

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"

namespace {

// Local node ranges of one family's roles, and the codes each role writes
// (type2 of the corners; type and type2 of the others). An empty range has
// first > last.
struct RoleRanges {
  int32_t family;
  int32_t corners, corner_code;
  int32_t edge_first, edge_last, edge_code;
  int32_t face_first, face_last, face_code;
  int32_t interior_first, interior_last;
};

constexpr RoleRanges visiting_order[6] = {
    {3, 4, 2, 5, 10, 3, 1, 0, 0, 1, 0},     // tetq
    {4, 8, 4, 9, 20, 5, 21, 26, 6, 27, 27},  // hexq
    {5, 4, 7, 5, 16, 8, 17, 20, 9, 1, 0},    // tetc
    {6, 8, 10, 9, 32, 11, 33, 56, 12, 57, 64},  // hexc
    {8, 6, 4, 7, 15, 5, 16, 18, 6, 1, 0},    // priq
    {9, 6, 7, 7, 24, 8, 25, 38, 9, 39, 40},  // pric
};

constexpr int32_t interior_code = 13;

}  // namespace

void set_node_types() {
  for (int32_t k = 0; k < n_nodes; ++k) {
    ia[ip_node_type + k] = 1;
    ia[ip_node_type2 + k] = 1;
  }
  for (const RoleRanges& r : visiting_order) {
    for (int32_t e = 1; e <= element_count[r.family]; ++e) {
      const int64_t nodes = element_node_slot(e, r.family);
      auto write = [&](int32_t first, int32_t last, int32_t type, int32_t type2) {
        for (int32_t k = first; k <= last; ++k) {
          const int32_t node = ia[nodes + k - 1];
          if (type != 0) ia[ip_node_type + node - 1] = type;
          ia[ip_node_type2 + node - 1] = type2;
        }
      };
      write(1, r.corners, 0, r.corner_code);
      write(r.edge_first, r.edge_last, 2, r.edge_code);
      write(r.face_first, r.face_last, 3, r.face_code);
      write(r.interior_first, r.interior_last, 4, interior_code);
    }
  }
}
