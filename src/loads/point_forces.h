// Point forces of the step: the node records of *LOAD_FORCE added to the
// nodal external forces along a global axis or an axis of a local system,
// with each entry's force and work and the rows of "load_force.out".
//
// Record layout (ip_node_iload / ip_node_rload, ten values each): integers
// 1 node, 2 curve, 3 direction 1..3, 4 coordinate system (0 global), 5 entry
// ID, 6 entry number (its output row); reals 1 force factor, 2 start time,
// 3 end time.
#pragma once

#include <cstdint>

// Time-history unit of "load_force.out" and its output table entry.
inline constexpr int32_t load_force_unit = 133;
inline constexpr int32_t load_force_table_entry = 57;

void apply_point_forces();

// The rows of "load_force.out", one per *LOAD_FORCE entry.
void write_force_rows();
