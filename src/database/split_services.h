// What the mesh topology asks of element splitting: the root node of a
// node's split group, the face paired with a face across a crack, and the
// widening of an edge's degree range over a crack. With splitting off
// (n_split_groups 0) every node is its own root, no face has a partner and
// ranges stay as they are.
#pragma once

#include <cstdint>

// The first node of the group's first record while the group has one copy;
// the node itself otherwise (and 0 for node 0).
int32_t split_group_root_node(int32_t node);

// The face paired with the face across a crack; 0 for none.
int32_t split_face_neighbor(int32_t face);

// Widens (lower, upper) by the element orders (face type + 1, halved: 1
// linear, 2 quadratic, 3 cubic) of the faces that a record of the first
// node's group (other than the node itself) shares with a record of the
// second node's group (other than that node): the faces lying across a
// possible crack from the edge. Nothing for nodes outside groups.
void split_shared_face_range(int32_t node1, int32_t node2, int32_t& lower, int32_t& upper);
