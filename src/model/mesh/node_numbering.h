// Node numbering: the user node IDs of the *NODE entries become internal
// node indices 1..n_nodes in ascending user-ID order, with direct maps in
// both directions, and the coordinates and boundary codes of the entries are
// stored per internal node.
#pragma once

#include <cstdint>

// Moves the coordinates of every *NODE entry by the transformation it was
// read under (its fifth real, the composed entry of the *TRANSFORM or
// *INCLUDE in force): x becomes translation + matrix x. Runs once, before
// anything reads node coordinates; entries without one stay as they are.
void apply_node_transforms();

// Every user node ID must be positive (message 16 at the entry); sets
// max_node_uid to the largest (0 without nodes).
void check_node_ids();

// Fills ip_node_u2k (entry of each ID), ip_node_u2i, ip_node_i2u,
// ip_node_coord and ip_node_bc, all created zero-filled by the caller from
// n_nodes and max_node_uid. A repeated ID is message 29 at the entry that
// first used it; a boundary code outside 0..7 is message 136 at the entry.
void build_node_id_maps();

// The nodes that the set-up generates (added of them) take the user IDs
// above max_node_uid; IDs that would pass 2147483647 stop the run with
// message 16 and the largest ID at the *NODE entry that holds it.
void check_generated_node_ids(int64_t added);

// Boundary codes: the translational directions held, by code 0..7.
inline constexpr int32_t max_node_bc = 7;
