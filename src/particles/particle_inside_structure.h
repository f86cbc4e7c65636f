// Particles that the lattices placed inside the elements of the structure
// are taken out at set-up: slot state 1, velocity 0, internal energy -1,
// parked at the domain's lower corner; the set-up's particle energy drops
// by what each carried. The search runs through the first contact face
// bucket grid, which it leaves in its segments.
#pragma once

#include <cstdint>

// Runs once after the placement; stops with messages 120, 121, 122 or 207
// when every particle of a kind is taken out (or was never placed).
void flag_particles_inside_structure();

// Box (x min, y min, z min, x max, y max, z max) of the listed nodes (node
// indices); the inverted box of 1e20 bounds for an empty list.
void contact_node_box(const int32_t* nodes, int32_t count, double box[6]);
