// Run control: the exit routine and the run-state variables that the other
// areas read. The main program and the time loop own and set these values;
// they are declared here, at the ground, so that every area can read them
// without including the run area above it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Ends the process with the given exit code after flushing standard output.
// Every fatal stop of the solver goes through here.
[[noreturn]] void exit_program(int32_t code);

// Stops the run, exit code 1, with " Error: <what> is not available in this
// build": the answer of every feature this build does not have yet.
[[noreturn]] void stop_not_available(const char* what);

// Test hook, null (off) in the program. When a test harness sets it,
// exit_program calls it with the code instead of ending the process; the
// hook must not return (it unwinds back to the harness, e.g. by throwing).
// Should it return, the process ends as usual.
// Writers: test harnesses only.
inline void (*exit_program_hook)(int32_t code) = nullptr;

// Value of the "o=" command-line option (everything after "o="), blank when
// absent. Set while the command line is read, before the work arrays are
// first allocated; output files of the model database are named with it.
// Writers: the command line; the main program's start values.
inline std::string output_prefix;

// 1 when the "bm=" (benchmark test) option is given. Writers: the command
// line; the main program's start values.
inline int32_t benchmark_mode = 0;

// Integration points per element, indexed by element family code 1 to 9
// (entry 0 unused): tetl, hexl, tetq, hexq, tetc, hexc, pril, priq, pric.
inline constexpr int32_t points_per_element[10] = {0, 1, 8, 4, 27, 10, 64, 6, 9, 28};

// 1 when the stress update runs on the GPU. Writers: the main program's
// start values, the GPU solver creation and model upload at set-up, the
// material report.
inline int32_t gpu_run = 0;

// Nonzero when selective mass scaling is on. Writers: the model set-up
// (parts and materials) and the scaling matrix's set-up.
inline int32_t sms_active = 0;

// The run's clock: the simulation time, the size of the current step and
// that of the previous step (both 1e-20 before the first step). Only the
// time loop's clock routines write it (run/time_loop.h: the start of a run,
// the step size the step control chose, the time advance), and the restart
// dump's reader restores it; every other routine reads it through the
// read-only names below, and one that needs another time (tabulating a
// function, writing a state) takes that time as an argument.
struct StepClock {
  double time = 0.0;
  double step = 1e-20;
  double previous_step = 1e-20;
};
// Writers: the time loop's clock routines only (start, step size, time advance); the restart reader.
inline StepClock step_clock;
// Writers: none (a read-only name of step_clock.time); the restart reader.
inline const double& sim_time = step_clock.time;
// Writers: none (a read-only name of step_clock.step); the restart reader.
inline const double& time_step = step_clock.step;
// Writers: none (a read-only name of step_clock.previous_step); the restart reader.
inline const double& previous_time_step = step_clock.previous_step;

// 1 while output files are written. Writers: the main program (start
// values, benchmark mode), the pre-processing mode's end.
inline int32_t output_enabled = 1;
// The end time. Writers: the run controls' set-up (*TIME), the restart
// set-up (a restart deck's *TIME).
inline double end_time = 0.0;
// Steps taken; -1 from the start of the model set-up until the time loop
// zeroes it, so set-up evaluations can tell they run before the first step.
// Writers: the run controls' set-up (-1), the time loop (0 before the first
// step, +1 after every time advance).
inline int32_t step_count = 0;
// The history output clock. Writers: the time loop only (before the first
// step, at every time advance, reduced after a history row); the restart
// reader.
inline double history_elapsed = 0.0;
inline double history_interval = 0.0;
// 1 while springback relaxation is on. Writers: springback relaxation (its
// set-up, its restart set-up, its end); the restart reader.
inline int32_t springback_active = 0;

// True at a history output time: the history clock has reached its
// interval, or the end time is reached and no springback relaxation runs.
// Comparisons with a NaN count as false. The areas that write their own
// history rows (loads, output) ask it.
inline bool history_output_due() {
  return history_elapsed >= history_interval || (sim_time >= end_time && springback_active == 0);
}

// Stage of the model build that curve look-ups and the model set-up consult:
// -1 before the deck is read, 1 once a fresh deck has been read, 0 from the
// start of a restart and once the model set-up runs. Writer: the main
// program.
inline int32_t setup_stage = -1;

// 1 when "--compress" asks for a compressed result database. Writers: the
// command line, the run controls' set-up.
inline int32_t compress_results = 0;

// Ten flags of the "m=" option (pre-processing mode), numbered 0 to 9: flag
// k (0 to 8) is bit k of the option's number, flag 9 is set by any "m="
// option. Flag 9 lets the input error reporter go on past errors, flag 0
// selects the compact screen form of error reports, flag 3 the card echo.
// Writers: the command line (through run/check_mode.cpp); the main
// program's start values.
inline int32_t check_mode_flags[10] = {};

// The version text (25 characters, blank-padded) and the build date text (30
// characters, blank-padded) of this build.
std::string version_text();
std::string build_date_text();

// 1 once the console signal thread (run/command_file.cpp) has taken a
// terminate signal (SIGTERM) after the handler was installed; the next step
// start acts on it as on the command "t" and sets 2. The main program ends
// a run that acted on it with exit code 1 once the termination sequence
// (last rows, dump) is done. A script material call that is running when
// it comes is stopped by its watchdog (a run inside a script never reaches
// the next step start).
// Writers: the signal handler (1); the time loop, when it acts on it (2).
inline std::atomic<int32_t> terminate_signal_received{0};
