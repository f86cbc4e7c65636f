// The state of an earlier welding simulation carried in through nodal
// values, interpolated from the corner nodes to the integration points of
// every solid element whose corners all have values.
#pragma once

#include <cstdint>

#include "database/command_codes.h"

// The integer that closes a node list of these commands.
inline constexpr int32_t weld_list_end = -14378;

// *INITIAL_STRESS_WELDSIM: a nodal stress field (scale, then node and six
// stresses per card) that replaces the stresses of metal points (type 3)
// and sets their volumetric strain (history value 6) to the matching
// elastic value (s11 + s22 + s33) / (3 K).
void init_stress_weldsim();

// *INITIAL_STATE_WELDSIM: per entry a node mark and six scale factors, then
// node cards of six values; the first two values raise a damage-like and
// lower a strength-like history value (update_mapped_history). Cards whose
// scaled values are all 0 are passed over; a node marked 2 or more keeps
// every element around it unmapped.
void init_state_weldsim();

// The history update of one point from its mapped values q1 (lowered value)
// and q2 (raised value) for material types 2, 3 and 33; others unchanged.
void update_mapped_history(int32_t element, int32_t family, int32_t point, double q1, double q2);
