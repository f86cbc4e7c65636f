// The surface set-up of every model: per-node smoothing settings from the
// *SMOOTH_MESH entries and the parts' smoothing angles (with the
// "[ SMOOTH MESH ]" section of the run report), the unit normal and the
// tributary area of every surface node, the unit normal of every external
// face at each of its corners, the curving of the generated higher-order
// surface nodes, and the sharpness of every edge.
//
// Reads the face and edge tables with ip_face_ext and ip_node_ext, the
// node-to-element lists and the part records. Writes ip_node_norm,
// ip_node_area, ip_cnorm_val (ip_cnorm_ptr, as count_node_faces leaves it,
// becomes the start of each node's slots), ip_edge_sharp (degrees between
// the two boundary faces of the edge; an edge with fewer than two keeps its
// value), and the curved positions; on return the initial coordinates equal
// the current ones for every node.
#pragma once

#include <cstdint>

// input_node_count: the node count before the connectivity check created
// the missing higher-order nodes; only nodes above it are curved.
void smooth_mesh(int32_t input_node_count);
