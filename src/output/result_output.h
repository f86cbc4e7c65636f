// The result output scheduler: at the end of every step (and once before
// the first) decides whether a result state (with its damage list) and the
// history-time gathers are due, and writes them; and whether the state
// files with the restart dump are due, which the time loop then writes.
//
// Its three clocks are the time loop's: result_elapsed against
// result_interval (result states), history_elapsed against history_interval
// (history rows), dump_elapsed against dump_interval (state files and dump).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/result_mesh_section.h"

// Result states written so far (numbers the damage lists), and the digit 1
// to 9 of the state files and dump of the latest state output (0 before
// the first). Both start at 0 in a fresh run.
inline int32_t result_output_count = 0;
inline int32_t state_cycle_index = 0;

// True when a result state is due: the result clock has reached its
// interval, the time is past the end time (no springback relaxation
// running), or a result output or termination is requested. Comparisons
// with a NaN count as false.
bool result_state_due();

// The run information rows of the result database: "Solver Version" and
// "Simulation Date".
std::vector<RunInformationRow> result_run_information();

// One call: initial_state before the first step (and on the set-up error
// paths), step_end at the end of every step. A benchmark run without an output
// folder writes nothing. A due result state: counts it, writes its damage
// list when asked for, and appends it to the result database (after input
// errors the database gets the mesh only and the run ends with exit code
// 2). The state files and restart dump of the step are the time loop's
// (state_output_step, run/time_loop.h), after this call.
enum class ResultOutput : int32_t { step_end = 0, initial_state = 1 };
void result_output_step(ResultOutput when);

// True at the end of a step when the state files and the restart dump are
// due: the state clock has reached its interval or a dump or termination is
// requested. Never in a benchmark run without an output folder, after input
// errors, or when dumps are switched off (a dump interval beyond the end
// time) unless a terminate signal asks for the dump.
bool state_output_due();
