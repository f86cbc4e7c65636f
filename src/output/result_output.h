// The result output scheduler: at the end of every step (and once before
// the first) decides whether a result state (with its damage list), the
// history-time gathers and the state files with the restart dump are due,
// and writes them.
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
// 2). Unless it is the initial state or dumps are switched off (a dump interval
// beyond the end time): state files and restart dump when the state clock
// has reached its interval or a dump or termination is requested, with the
// next cycle digit; the state clock is then reduced by one interval.
enum class ResultOutput : int32_t { step_end = 0, initial_state = 1 };
void result_output_step(ResultOutput when);
