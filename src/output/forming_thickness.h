// Sheet thickness for forming output. Forming runs model a sheet with one
// or a few layers of hexahedra or prisms; per node the system keeps the
// current thickness, the initial thickness and the thinning in percent
// (ip_forming_thick: three single-precision arrays of n_nodes in a row).
//
// Every hexahedron and prism gets the local direction that crosses the
// sheet (ip_<family>_forming_dir: 0 none, 1 to 3 the local direction, a
// prism always 1): the pair of opposite faces, both on the outside of the
// sheet or on a boundary to another part, whose centroids are closest. The
// thickness at a node is the length, along the sheet normal, of the line of
// element nodes that crosses the element from one of those faces to the
// other. Tetrahedra never contribute.
#pragma once

#include <cstdint>

// Sets the sheet direction of every hexahedron and prism from the face
// table and the current node coordinates. An element without a qualifying
// pair of faces keeps its value.
void element_thin_direction();

// Zeroes the initial-thickness array, then stores the thickness of every
// *INITIAL_THICKNESS entry at its node. An unknown node ID is an input
// error (" Invalid node ID") naming the entry.
void node_values_from_ids();

// Recomputes the current thickness of every node on a sheet line and the
// thinning against the initial thickness. With first = 1 a node without an
// initial thickness takes its current one. A free node (ip_node_free) and a
// node of a rigid body (ip_forming_rigid: the tools) get all three values 0.
void face_node_values(int32_t first);

// The node lines through an element of the family (2, 4, 6 hexahedra; 7, 8,
// 9 prisms) for sheet direction d: local node numbers from the end on the
// first face of the pair to the end on the second, interior nodes between.
// Returns the number of lines; length[l] is the node count of line l.
int32_t forming_node_lines(int32_t family, int32_t d, int32_t lines[16][4], int32_t length[16]);

// Forces a result state of the current host data at once: sets
// output_request and runs the result scheduler. For fatal GPU errors, just
// before the program stops.
void write_results_on_gpu_error();
