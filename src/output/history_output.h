// The per-step driver of the time-history rows: at every history output
// time the row writers without a phase of their own write, in a fixed order.
#pragma once

#include <cstdint>

#include "state/run_control.h"

// History output times of the run so far.
inline int32_t history_output_count = 0;

// history_output_due, the test of the history clock, is in
// state/run_control.h beside the clock.

// Called by the time loop once per step after the contact threads are
// joined (and by the result output of the static analyses). With output
// off only the sensors are updated (without rows). Otherwise, timed in the
// output slot: the contact history and the sensors every step; at a history
// output time the part and energy rows, the particle rows when the particle
// domain is active, the rebar rows, the user curves, the function
// tabulations, "element.out", "node.out" and the sections; at other steps
// the particle sensors, and the part and energy sums when an expression
// reads them.
void history_output_step();
