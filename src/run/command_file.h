// Steering a running job from outside: the command file ".kestova.command"
// in the run's output folder, read at the start of every step, and the
// console interrupt, which asks for a command and writes it into that file.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>

// The command file of this run: ".kestova.command" in the output folder (the
// working folder without "o="), so that runs in separate output folders never
// act on each other's commands.
std::string command_file_path();

// At the start of a step: acts on the first character of the command file,
// which it takes away first (take_command_letter). "t" terminate (with a
// dump), "o" output, "c" timing report, "d" dump, "f" flush, "k" kill at
// once (exit 0); every letter but "k" prints the "Time, dt:" line. A missing
// or empty file does nothing. Also ends the run after the console was
// closed, and acts on a terminate signal as on "t".
void poll_command_file();

// Returned by take_command_letter when there is no command to act on.
inline constexpr int no_command = -2;

// The first byte of the command file, or no_command when the file is missing
// or still empty (an empty file stays for the next step: its writer may not
// have written yet). A file with content is renamed to a name of this
// process's own and read and deleted there, so that a command written while
// it is being read goes into a new file and is never lost or deleted
// unread. The letter counts with or without a line end after it.
int take_command_letter();

// Blocks the console signals (interrupt, quit, hang-up, terminate) in the
// calling thread and starts the one thread that waits for them. Called at start-up
// before any other thread exists, so that every later thread inherits the
// mask and no work ever runs inside an asynchronous signal handler. Until
// the handler is installed a console signal has its usual effect.
void start_console_signal_thread();

// From the first step on: interrupt and quit bring up the command prompt,
// hang-up (console closed) asks the loop to stop at the next step, and
// terminate asks it to end as the command "t" does.
void install_console_handler();

// Set by the handler thread when the console was closed; the loop stops at
// the start of the next step with exit code 1.
inline std::atomic<int32_t> console_closed{0};

// terminate_signal_received: see state/run_control.h.

// Asks " (t=terminate c=clock o=output d=dump f=flush):" on out, reads one
// word from in and writes it into the command file when its first letter is
// a command ("t" only after a "y" to the confirmation question). Returns
// whether a command was written.
bool console_command_prompt(std::istream& in, std::ostream& out);
