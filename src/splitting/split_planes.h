// Two refinements of a split that the crack decision has made: at a node
// inside a structured hexahedral mesh the crack follows the mesh planes
// (the eight octants around the node are never separated along a closed
// face next to the crack), and an opened face of a quadratic or cubic
// element releases its higher-order nodes next to the split corner.
#pragma once

#include <cstdint>

// Group g of exactly eight records (octant k = the k-th record, bits b0,
// b1, b2 of k - 1; octants differing in bit m - 1 lie on either side of
// mesh plane m), copy c split into c_new. May rewrite the octants' copy
// numbers; returns false (after returning c_new's records to c) when no
// consistent assignment exists. Any other group, or a group whose twelve
// inner faces are not all found, keeps the split and returns true.
bool snap_split_to_hex_planes(int32_t g, int32_t c, int32_t c_new);

// Positions (in the face's node list: corners, then higher-order nodes) of
// the higher-order nodes that belong to corner k (1 to 4) of a face of type
// code face_type; count 0 for linear faces.
void face_corner_extra_positions(int32_t face_type, int32_t k, int32_t positions[8], int32_t& count);

// Releases the higher-order nodes of an opened face next to the corner that
// a record of first .. last (the group being split) sits on: each such node
// in a group goes to a new copy (the group's copy count + 1) with every
// record of its group that has a face in faces[0 .. count - 1], and its
// group's nodes are marked external. Linear faces release nothing.
void split_face_extra_nodes(int64_t first, int64_t last, int32_t face, const int32_t* faces, int32_t count);
