// The solver's entry routine: start-up, command line, report files, the
// model built from the input decks, the memory report and the table of GPU
// use, then the time loop and shut-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Planned GPU memory of the run in MB (0 without a GPU solver).
inline int32_t gpu_memory_mb = 0;

// The start values of the run's module state, before the command line is
// read: output on, GPU stress update assumed, no warnings, empty database
// tables, the unit systems and the timers, no options. The database's
// arrays are given back (a run), or their storage stays for the next run in
// the same process (db_clear_segments), or the database is left as it is
// for a caller that puts it back itself (the deck fuzzer, from an image).
enum class WorkArrayStart { released, cleared, left };
void set_module_start_values(WorkArrayStart arrays = WorkArrayStart::released);

// Runs the solver with the command-line arguments (program name excluded).
// Returns after an orderly shut-down; every other end goes through
// exit_program.
void main_program(const std::vector<std::string>& arguments);

// Fills the services that the device side declares (gpu/gpu_services.h):
// the worker-thread stop record of the input error reporter and the last
// result output. Called at the start of main_program.
void install_device_services();

// The "Used CPU memory:" report on the screen and "[ MEMORY USAGE ]" in the
// run report, with the GPU line when gpu_memory_mb is at least 1.
void write_memory_report();

// The "[ GPU ACCELERATION ]" table of the run report.
void write_gpu_acceleration_table();
