// The local topology of the element families: which nodes form each local
// face and edge, how the edges run around each face, where the higher-order
// nodes of an edge or face stand in the node list, and where each family's
// node, face and edge maps start in the model database.
//
// An element is addressed by (index within its family, family code): codes
// 1 to 9 are tetl, hexl, tetq, hexq, tetc, hexc, pril, priq, pric, code 100
// is the four-node shell. Local numbers (nodes, faces, edges, corners) are
// 1-based throughout.
#pragma once

#include <cstdint>

#include "database/element_families.h"
#include "database/work_arrays.h"


// Family order of the face table and of the corner-order pass that
// completes it: by degree, then tetrahedra, hexahedra, prisms.
inline constexpr int32_t face_family_order[9] = {1, 2, 7, 3, 4, 8, 5, 6, 9};

// Shape of a family: tetrahedron, hexahedron, prism, shell, or none.
enum class ElementShape { none, tet, hex, prism, shell };

ElementShape family_shape(int32_t family);
// Nodes per element (4, 8, 10, 27, 20, 64, 6, 18, 40; 4 for shells); 0 else.
int32_t family_node_count(int32_t family);
// Corner nodes: 4 tetrahedra and shells, 8 hexahedra, 6 prisms; 0 else.
int32_t family_corner_count(int32_t family);
// Local faces: 4, 6, 5, and 1 for shells; 0 else.
int32_t family_face_count(int32_t family);
// Local edges: 6, 12, 9, and 4 for shells; 0 else.
int32_t family_edge_count(int32_t family);
// Polynomial degree: 1 linear families and shells, 2 quadratic, 3 cubic.
int32_t family_degree(int32_t family);
// Elements of the family (element_count, or n_shells for shells).
int32_t family_element_count(int32_t family);
// Deck command that defines elements of the family (for error reports).
int32_t family_command_code(int32_t family);

// Cached starts of the family's local face map, local edge map and
// external-surface flags, from the family table (shells: their face and edge
// maps); 0 for codes that have no such segment. The node lists' start is
// family_node_start (database/element_families.h).
int64_t family_face_start(int32_t family);
int64_t family_edge_start(int32_t family);
int64_t family_ext_start(int32_t family);

// Node k (1-based) of element e of the family, read from its node list.
// Inline: the face, edge and node tables call it for every corner.
inline int32_t element_node(int32_t element, int32_t family, int32_t k) {
  return ia[element_node_slot(element, family, k)];
}

// Local face j: number of corners (3 or 4) and the local node numbers of its
// corners in face order (corner 4 is 0 for a triangle). Shell face 1 is
// 1 2 3 4 (the caller decides whether the shell is a triangle).
int32_t local_face_corner_count(int32_t family, int32_t face);
const int32_t* local_face_corners(int32_t family, int32_t face);
// Face type of a local face: 2 degree - 1 for a triangle, 2 degree for a
// quadrilateral.
int32_t local_face_type(int32_t family, int32_t face);
// Face type of a face of the family with m corners (3 or 4).
int32_t corner_face_type(int32_t family, int32_t m);

// Degenerate elements: an element may list one node at two of its corners,
// as old-style hexahedron cards do for the lower shapes (a linear prism
// whose two ridge nodes coincide is a pyramid). A side whose corners repeat
// is taken with each node once: a quadrilateral with one collapsed edge is a
// triangle, and a side left with fewer than three nodes is no face at all.
//
// The corners of local face j of the element as nodes in face order, each
// node once (the fourth entry 0 for a triangle); returns their number: 3 or
// 4 for a face, fewer for a side that has collapsed to an edge or a point.
int32_t element_face_corners(int32_t element, int32_t family, int32_t j, int32_t nodes[4]);
// The same from the element's node row and the face's local corners
// (local_face_corners: a fourth entry 0 marks a triangle), for loops that
// hold the row already.
inline int32_t row_face_corners(const int32_t* row, const int32_t local[4], int32_t nodes[4]) {
  const int32_t m = local[3] == 0 ? 3 : 4;
  // The corners are all read before nodes is written: the writes cannot
  // make the compiler read the row again.
  int32_t read[4] = {0, 0, 0, 0};
  for (int32_t k = 0; k < m; ++k) read[k] = row[local[k] - 1];
  int32_t count = 0;
  nodes[0] = nodes[1] = nodes[2] = nodes[3] = 0;
  for (int32_t k = 0; k < m; ++k) {
    const int32_t node = read[k];
    bool seen = false;
    for (int32_t c = 0; c < count; ++c) seen = seen || nodes[c] == node;
    if (!seen) nodes[count++] = node;
  }
  return count;
}
// Whether two corners of the element are the same node.
bool element_has_repeated_corners(int32_t element, int32_t family);
// Whether the element's corners enclose a volume. An element with distinct
// corners does. One with repeated corners does only when it is linear,
// every repeated pair is the two ends of one of its edges, at least four
// corners and four faces remain, and no two remaining faces share three
// corners (two faces through three common corners lie in one plane).
bool element_encloses_volume(int32_t element, int32_t family);

// Local edge k: the two local node numbers of its ends.
const int32_t* local_edge_nodes(int32_t family, int32_t edge);

// Edge cycle of a local face: entry i is +k when face edge i (corner i to
// corner i + 1) runs along local edge k from its first to its second node,
// -k when it runs the other way.
const int32_t* local_face_edge_cycle(int32_t family, int32_t face);

// Higher-order node places (local node numbers) of a family: the inner nodes
// of local edge k (one for quadratic, two for cubic families, the first next
// to the edge's first node), the interior nodes of local face j (0 to 4
// places) and the body nodes. Each returns the count and fills places.
int32_t edge_inner_places(int32_t family, int32_t edge, int32_t places[2]);
int32_t face_interior_places(int32_t family, int32_t face, int32_t places[4]);
int32_t body_node_places(int32_t family, int32_t places[8]);

// Number of non-corner nodes of a face of a face type: 0, 0, 3, 5, 7, 12.
int32_t face_type_extra_node_count(int32_t face_type);
// Number of nodes of a face of a face type: 3, 4, 6, 9, 10, 16.
int32_t face_type_node_count(int32_t face_type);

// The local face of element e whose corners (each node once, see
// element_face_corners) are exactly corners[0 .. m-1] in any order (m = 3 or
// 4); 0 when none. Shells have none.
int32_t element_local_face(int32_t element, int32_t family, const int32_t corners[4], int32_t m);

// How cycle b lines up with cycle a (four entries each, a fourth 0 marks a
// triangle): position is where b's first corner stands in a (1 to 4) and
// orientation +1 when b runs the same way round, -1 the other way; both 0
// when b is not a rotation or reversal of a.
void match_face_corners(const int32_t a[4], const int32_t b[4], int32_t& position,
                        int32_t& orientation);

// 1 when the nodes a and b are the two ends of a local edge of the element.
int32_t element_has_edge(int32_t element, int32_t family, int32_t a, int32_t b);
