// Central-difference update of the nodal velocities and positions, the last
// nodal phase of a step. On entry ip_node_velo holds v at t - dt_old/2; on
// exit it holds v at t + dt/2 and ip_node_coord x at t + dt.
#pragma once

#include <cstdint>

// Velocity multipliers (x, y, z) of the *NODE boundary codes 0..7: code 1
// fixes x, 2 y, 3 z, 4 x and y, 5 y and z, 6 z and x, 7 all three.
inline constexpr double bc_direction_mask[8][3] = {{1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0},
                                                   {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};

// The phase of the time loop: velocities, speed cap, then the positions.
void update_nodal_velocities();

// Positions level by level, interior nodes of cubic faces and hexahedra,
// prescribed coordinates, symmetry planes, speeds, work totals, and the
// clearing of the per-step force arrays.
void update_nodal_positions();

void update_face_interior_positions();
void update_hexc_interior_positions();

// True when symmetry_plane_code lists plane k (1..3).
bool symmetry_code_lists_plane(int32_t code, int32_t plane);
