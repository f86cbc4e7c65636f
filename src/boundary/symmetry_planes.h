// Symmetry planes: the one *BC_SYMMETRY command of a deck becomes up to
// three planes. Nodes within the tolerance of a plane are moved exactly
// onto it and get a symmetry code (0 none; 1, 2, 3 on plane 1, 2, 3; 4
// planes 1 and 2; 5 planes 2 and 3; 6 planes 1 and 3; 7 all three); faces
// whose corners share a plane are marked. The second phase of prescribed
// motion then holds the nodes on their planes.
//
// Records: ip_symm_plane_dir (18 doubles: the unit normals of planes 1 to
// 3, then the unit directions of the lines n1 x n2, n2 x n3, n3 x n1, so
// that reals 3(s-1)+1..3 belong to symmetry code s), ip_symm_plane_coord (a
// point on each plane), ip_symm_plane_node (one code per node),
// ip_symm_plane_face (1 for a face lying in one plane), and
// symmetry_plane_active / symmetry_tolerance (boundary_state.h).
#pragma once

#include <cstdint>

// Reads entry 1 of *BC_SYMMETRY and builds the planes (the segments must
// exist: 18 and 9 doubles, one integer per node and per face), writes
// "[ SYMMETRY PLANES ]", the binary records 5001 and the attention notes.
// Errors: 90 for a plane ID that is neither a coordinate system nor a node
// (fatal), 140 for a Cartesian type with a plane ID (a warning: the run goes
// on without symmetry planes), 150 for an element collapsed onto a plane.
void init_bc_symmetry();

// The set-up for a fresh run: with one *BC_SYMMETRY command, creates the
// record segments and runs init_bc_symmetry; more than one is input error
// 20, fatal; none leaves every plane unused.
void setup_bc_symmetry();
