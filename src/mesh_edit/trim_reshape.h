// Re-placement of the higher-order nodes of a cubic hexahedron whose
// corners a trim has moved (node numbering as in higher_order_nodes.h:
// corners 1-8, edge pairs 9-32, four nodes per face 33-56, interior 57-64).
#pragma once

#include <cstdint>

// Straight-sided positions from the eight corners: the two nodes of every
// edge with a flagged corner at its thirds, the four nodes of every face
// with a flagged corner at the bilinear thirds (4/9 the nearest corner,
// 2/9 each neighbour, 1/9 the opposite), and always the eight interior
// nodes at the trilinear thirds; each placed node's flag becomes 1. Only
// corner positions are read. x: 64 positions; flags: 64 integers.
void hexc_place_straight_nodes(double (*x)[3], int32_t* flags);

// Straightening along trim axis b (1 from face 1 to face 2, 2 from face 3
// to face 4, 3 from face 5 to face 6): on each of the sixteen lines of
// nodes along that axis, an inner node whose flag is 1 goes to its third
// between the line's two end nodes.
void hexc_straighten_lines(double (*x)[3], const int32_t* flags, int32_t axis);

// The trim axis of a cubic hexahedron: the last of the face pairs (1, 2),
// (3, 4), (5, 6) whose faces are both exterior (face_exterior, six flags
// in the element's face order); without one, the axis whose corner-based
// direction (x: the eight corners' current coordinates) lies nearest the
// trim direction n, the last of equals.
int32_t hexc_trim_axis(const int32_t face_exterior[6], const double (*x)[3], const double n[3]);

// The model arrays the re-placement of one trimmed element reads and writes
// (nodes and faces 1-based; node k's three reals at 3 (k - 1), face f's
// at 3 (f - 1)).
struct TrimReshapeArrays {
  const int32_t* projected;       // per node: 1 when the trim placed it
  double* x;                      // trial positions (read and written)
  const int32_t* face_ext;        // per face: not 0 on the exterior surface
  const double* face_norm;        // unit face normals
  const double* face_area;        // per face
  const int32_t* face_table;      // six integers per face: corners, type, unused
  int32_t* marks;                 // per face: the element that last took it
  const double* coord;            // current coordinates
  const double* node_norm;        // node normals
  const int32_t* node_ext;        // per node: not 0 on the exterior surface
  const int32_t* node_face_ptr;   // nodes + 1
  const int32_t* node_face_list;  // faces around each node
};

// The higher-order nodes of cubic hexahedron `element` (its 64 nodes and its
// six faces in the element's face order) follow its corners that the trim
// placed: straight-sided positions, nodes on the exterior surface pulled
// onto the nearest acceptable exterior face around the element's corners
// (projected along the node normals), then the lines along the trim axis
// straightened. Nothing changes when no corner was placed. n: the trim
// direction as given; its angle test uses its unit vector.
void trim_reshape_hexc(int32_t element, const int32_t nodes[64], const int32_t faces[6],
                       const double n[3], const TrimReshapeArrays& a);

// The same for cubic prism `element` (40 nodes): straight-sided positions
// from its corners, surface nodes moved onto the first exterior face around
// its corners that takes them along the trim direction, then the ten lines
// from triangle to triangle straightened.
void trim_reshape_pric(int32_t element, const int32_t nodes[40], const double n[3],
                       const TrimReshapeArrays& a);
