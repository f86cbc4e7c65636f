// The command line of the solver. Arguments are handled in their order, each
// matched on its leading characters against the options ("--version" and
// "-v" only as whole arguments); an argument that matches none is an error:
// its name and the usage text, exit code 1.
// Options act as they are met: "--version" ends the run after the options
// before it have taken effect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Input decks of the "i=" options, read in this order.
inline std::vector<std::string> input_files;
inline constexpr int32_t max_input_decks = 25;

// Restart dump of "d=", and 1 when one is given.
inline std::string dump_file_name;
inline int32_t restart_run = 0;

// The text of "l=" between double quotes; kept, read by nothing.
inline std::string run_label;

// 1 when "x=1" is given; kept in the restart dump only.
inline int32_t x_flag = 0;

// 1 when "--list-out" asks for the list of open output files.
inline int32_t list_out_requested = 0;

// The generated deck of benchmark mode ("bm="), read as the only deck and
// deleted once read.
inline std::string benchmark_deck;

// Sets the run's options from the arguments (program name excluded).
void read_command_line(const std::vector<std::string>& arguments);
