// Displacement values of the higher-order nodes after a trimming step.
//
// The nodal update moves a higher-order node by its interpolation list
// (ip_icon1/ip_icon2/ip_rcon2): its point moves by the weighted sum of the
// listed nodes' displacement values, its own value among them. The value of
// such a node is therefore a coefficient, not its own displacement. After a
// trim has moved nodes, every node's value is first set to coordinate minus
// initial coordinate u; these routines then turn the values of the extra
// nodes into coefficients, group by group:
//
//   edges      the extra node of a quadratic edge, the two of a cubic edge
//   faces      the centre of a nine- or ten-node face, the four interior
//              nodes of a sixteen-node face
//   hexahedra  the eight interior nodes of a cubic hexahedron
//
// For a group G the values solve, for each node j of G,
//   sum over G of w(j, g) D(g) = u(j) - sum over the rest of j's list w D,
// with the weights of j's own list, so that the interpolated point of every
// rewritten node is its trimmed position and a rigid translation t keeps
// every value at t. Edges go first, then faces, then hexahedra: each
// group's list reaches only into lower entities already rewritten. A group
// with a node 0, a node without its own list entry or a singular system is
// left as it is.
//
// Nodes and list entries are 1-based; the arrays are C arrays (node k's
// three reals at 3 (k - 1), entry j at j - 1). Nothing here allocates.
#pragma once

#include <cstdint>

struct TrimDisplacementArrays {
  const double* coord;      // current coordinates, 3 per node
  const double* ini_coord;  // initial coordinates, 3 per node
  double* disp;             // displacement values, 3 per node (rewritten)
  const int32_t* icon1;     // nodes + 1: first list entry of node k at icon1[k - 1]
  const int32_t* icon2;     // listed node of each entry
  const double* rcon2;      // weight of each entry
};

// Edge table of six integers per edge: ends, first and second extra node,
// kind (2 quadratic, 3 cubic), unused. Other kinds are passed over.
void edge_node_disp_from_coords(const int32_t* edge_table, int32_t edge_count,
                                const TrimDisplacementArrays& a);

// Face table of six integers per face (corners, type, unused); face_4 the
// first extra-node entry of each face in face_5 (faces + 1 entries). Types
// 4 (centre e5), 5 (centre e7) and 6 (interior e9 to e12) are rewritten.
void face_node_disp_from_coords(const int32_t* face_table, const int32_t* face_4,
                                const int32_t* face_5, int32_t face_count,
                                const TrimDisplacementArrays& a);

// Cubic hexahedra of 64 nodes each: nodes 57 to 64 are rewritten.
void hexc_interior_disp_from_coords(const int32_t* hexc_nodes, int32_t element_count,
                                    const TrimDisplacementArrays& a);

// The three in order on the model database's segments (edge and face
// tables, cubic hexahedra, coordinates, displacements, interpolation lists).
void higher_order_disp_from_coords();
