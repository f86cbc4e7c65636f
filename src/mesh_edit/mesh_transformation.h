// Set-up mesh transformation: *TRANSFORM_MESH_CYLINDRICAL and
// *TRANSFORM_MESH_CARTESIAN move the nodes of an entity by displacements
// that curves or functions of the node's position give, in a cylindrical
// frame (radial by the side of the surface the node lies on, axial, a turn
// about the axis) or along the three axes of a Cartesian frame.
//
// Both keywords run as one sequence in ascending transformation ID, each
// on the coordinates the one before left, after the face table exists and
// before the higher-order nodes are placed from the corners.
#pragma once

#include <cstdint>

// Moves ip_node_coord by every transformation entry and writes the
// "[ TRANSFORM MESH ]" section. Input errors stop the run.
void transform_mesh();
