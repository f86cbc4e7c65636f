// Run control: the exit routine and the run-state variables that the other
// areas read. The main program and the time loop own and set these values.
#pragma once

#include <cstdint>
#include <string>

// Ends the process with the given exit code after flushing standard output.
// Every fatal stop of the solver goes through here.
[[noreturn]] void exit_program(int32_t code);

// Value of the "o=" command-line option (everything after "o="), blank when
// absent. Set while the command line is read, before the work arrays are
// first allocated; output files of the model database are named with it.
inline std::string output_prefix;

// 1 when the "bm=" (benchmark test) option is given.
inline int32_t benchmark_mode = 0;

// Integration points per element, indexed by element family code 1 to 9
// (entry 0 unused): tetl, hexl, tetq, hexq, tetc, hexc, pril, priq, pric.
inline constexpr int32_t points_per_element[10] = {0, 1, 8, 4, 27, 10, 64, 6, 9, 28};

// 1 when the stress update runs on the GPU.
inline int32_t gpu_run = 0;

// Nonzero when selective mass scaling is on.
inline int32_t sms_active = 0;

// Run clock and output state read by the set-up and output routines.
inline int32_t output_enabled = 1;
inline double sim_time = 0.0;
inline double end_time = 0.0;
inline double history_elapsed = 0.0;
inline double history_interval = 0.0;
inline int32_t springback_active = 0;
