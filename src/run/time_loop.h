// The explicit time loop: run_time_loop, which advances the model from its
// initial state to the end time calling one routine per phase in a fixed
// order, and the time advance of a step. The run clock, the request flags
// and the output clocks it keeps are in state/step_state.h.
#pragma once

#include <string>

#include "report/text_fields.h"
#include "state/run_control.h"
#include "state/step_state.h"

// Advances the model to the end time. Returns after the termination
// sequence; ends the process itself in pre-processing mode, on the command
// "k" and on a NaN internal energy.
void run_time_loop();

// The writers of the run's clock (state/run_control.h), with advance_time:
// the start of a fresh run (time 0, both step sizes 1e-20), and the step
// size the step control chose for this step, the old one becoming the
// previous step size.
void start_step_clock();
void take_step_size(double step);

// The time advance of one step: moves sim_time by time_step, ending exactly
// on end_time (a last step that would pass it is shortened, one that would
// leave less than 1 % of a step is stretched) and raising terminate_request
// there unless springback relaxation goes on; then the output clocks.
void advance_time();

// The state files and the restart dump at the end of a step, after its
// result state, when they are due (state_output_due): the next cycle digit
// 1 to 9 names them, and the state clock is reduced by one interval.
void state_output_step();

// The line " Time, dt: <sim_time>  <time_step>" (shortest exact renderings).
std::string time_dt_line();
// Prints time_dt_line to the screen and, with output on, the run report.
void print_time_dt_line();
