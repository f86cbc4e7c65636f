// Local coordinate systems: one frame (origin and three unit axes) per
// coordinate-system entry of the deck, built at set-up, moved with their
// nodes every step when node-based, looked up by ID or index, listed in the
// run report and written to the time-history file "coordinate_system.out".
//
// Entries are stored under command 38: integers (user ID, type, transform
// entry), nine reals and a 160-character title. Types: 0 fixed (origin, x
// direction, a direction in the xy plane), 1 node-based (three node IDs held
// as reals; nodes 2 and 3 optional), 2 cylindrical (origin, central axis,
// radial direction), 3 by points (origin, a point on the x axis, a point in
// the xy plane).
//
// Records: csys_record_width integers per system in ip_csys_idat and as many
// doubles in ip_csys_rdat, their words named in
// state/coordinate_system_record.h.
#pragma once

#include <cstdint>
#include <cstdio>

#include "state/coordinate_system_record.h"  // csys_record_width, csys_type_*, csys_iword, csys_rword

// Set-up, called for phases 1 (before the node arrays exist: nodes are
// taken from the stored *NODE entries), 2 (from the node arrays) and 3
// (checks, run-report section, file header). Phase 1 opens the file.
void read_coordinate_systems(int32_t phase);

// Moves node-based frames with their nodes; move_and_write also writes a
// row per system when time-history output is due.
enum class FrameUpdate : int32_t { move_and_write = 1, move = 2 };
void update_coordinate_systems(FrameUpdate update);

// Copies the frame of a system given by user ID (by_id 1; an unknown ID is
// a fatal input error under error_command when that is not 0, else the
// outputs are type 0 and zero vectors) or by 1-based index (by_id not 1).
void get_coordinate_system(int32_t id_or_index, int32_t by_id, int32_t error_command,
                           int32_t& type, double origin[3], double x_axis[3], double y_axis[3],
                           double z_axis[3], double origin_velocity[3]);
