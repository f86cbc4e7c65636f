// What the mesh table builders read of each element family for every
// element they visit, looked up once per pass rather than per element or
// face; and where a node stands among an element's corners. Corner sets are
// masks: bit i - 1 stands for local corner i.
#pragma once

#include <cstdint>
#include <utility>

#include "database/element_families.h"
#include "database/work_arrays.h"
#include "database/element_topology.h"

struct FamilyFacts {
  const int32_t* rows = nullptr;  // element e's node list at rows + nodes (e - 1)
  int32_t nodes = 0, corners = 0, faces = 0, edges = 0, degree = 0;
  bool solid = false;
  const int32_t* face_local = nullptr;  // local corners of face j at 4 (j - 1), as local_face_corners
  const int32_t* edge_local = nullptr;  // end nodes of local edge k at 2 (k - 1)
  uint32_t face_mask[6] = {};           // the corners of each local face
  uint32_t edge_neighbours[8] = {};     // the corners joined to each corner by a local edge

  const int32_t* row(int32_t element) const { return rows + int64_t{nodes} * (element - 1); }
};

// Families 1 to 9 at their codes, the shells at 10, anything else at 0 (no
// faces, edges or corners: such an element owns nothing).
struct FamilyTable {
  FamilyFacts facts[11];

  // Reads the node list starts: build the table after the last change of
  // the model database's layout.
  FamilyTable() {
    for (int32_t index = 1; index <= 10; ++index) {
      const int32_t family = index == 10 ? family_shell : index;
      FamilyFacts& f = facts[index];
      f.nodes = family_node_count(family);
      f.corners = family_corner_count(family);
      f.faces = family_face_count(family);
      f.edges = family_edge_count(family);
      f.degree = family_degree(family);
      f.solid = is_solid_family(family);
      f.rows = ia + family_node_start(family);
      f.face_local = local_face_corners(family, 1);
      f.edge_local = local_edge_nodes(family, 1);
      for (int32_t j = 0; j < f.faces; ++j)
        for (int32_t k = 0; k < 4; ++k)
          if (f.face_local[4 * j + k] != 0) f.face_mask[j] |= 1u << (f.face_local[4 * j + k] - 1);
      for (int32_t k = 0; k < f.edges && f.solid; ++k) {
        const int32_t a = f.edge_local[2 * k] - 1, b = f.edge_local[2 * k + 1] - 1;
        f.edge_neighbours[a] |= 1u << b;
        f.edge_neighbours[b] |= 1u << a;
      }
    }
  }

  const FamilyFacts& operator[](int32_t family) const {
    if (is_solid_family(family)) return facts[family];
    return facts[family == family_shell ? 10 : 0];
  }
};

// The corners of an element row that hold node. Each family's corner count
// is a constant here: the comparisons are written out in a row, without a
// loop.
template <int32_t... corner>
inline uint32_t corner_mask_of(const int32_t* row, int32_t node,
                               std::integer_sequence<int32_t, corner...>) {
  return ((uint32_t{row[corner] == node} << corner) | ...);
}

inline uint32_t corner_mask(const int32_t* row, int32_t corners, int32_t node) {
  switch (corners) {
    case 8: return corner_mask_of(row, node, std::make_integer_sequence<int32_t, 8>{});
    case 6: return corner_mask_of(row, node, std::make_integer_sequence<int32_t, 6>{});
    case 4: return corner_mask_of(row, node, std::make_integer_sequence<int32_t, 4>{});
    default: return 0;  // a code without corners
  }
}
