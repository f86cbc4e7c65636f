// The values of the command-line options that the areas read: the input
// decks, the restart dump, the run label and flags. The command-line reader
// of the run area (run/command_line.h) sets them; they are declared here, at
// the ground, so that the areas below it can read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Input decks of the "i=" options, read in this order. Writers: the command
// line; the main program (start values, the benchmark deck).
inline std::vector<std::string> input_files;
inline constexpr int32_t max_input_decks = 25;

// Restart dump of "d=", and 1 when one is given. Writers: the command line;
// the main program's start values (restart_run).
inline std::string dump_file_name;
inline int32_t restart_run = 0;

// The text of "l=" between double quotes; kept, read by nothing. Writer:
// the command line.
inline std::string run_label;

// 1 when "x=1" is given; kept in the restart dump only. Writer: the command
// line.
inline int32_t x_flag = 0;

// 1 when "--list-out" asks for the list of open output files. Writer: the
// command line.
inline int32_t list_out_requested = 0;

// The generated deck of benchmark mode ("bm="), read as the only deck and
// deleted once read. Writers: the command line; the main program removes
// it.
inline std::string benchmark_deck;
