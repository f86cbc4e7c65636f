// Weight tables of the interior nodes of cubic hexahedra and of their
// geometry-free exterior faces. Such interior nodes carry no motion of their
// own: their forces are spread over all nodes of the face or element, and
// they move with the weighted average of those nodes' velocities.
//
// Along one axis the nodes sit at -1, -1/3, 1/3, 1; the factor of a node at
// p for an interior node at s is a (p the end on the side of s), b (the far
// end), c (p = s) or d (p = -s). A weight is the product of the factors over
// the axes, stored as the fixed single-precision value of its pattern; every
// column sums to 1, so spreading a force keeps the total.
#pragma once

#include <cstdint>

struct InteriorWeightTables {
  // face[j][k]: face node j (0..15: corners, edge nodes, interior nodes) for
  // the face's interior node k (0..3, extra nodes 9..12).
  float face[16][4];
  // hexc[a][k]: element node a (0..63) for interior node k (0..7, nodes 57..64).
  float hexc[64][8];
};

// Built once on first use.
const InteriorWeightTables& interior_weight_tables();

// The sixteen nodes of a geometry-free exterior face in weight-table order:
// its four corners, then the twelve extra nodes of its list (edge nodes,
// then the interior nodes 9..12).
void geofree_face_nodes(int32_t face, int32_t nodes[16]);
