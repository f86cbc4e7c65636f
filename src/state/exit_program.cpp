/*
 * Ends the program through the calling thread's handler if one is set, otherwise through the hook,
 * with std::exit as the fallback.
 */
#include "state/run_control.h"
#include "state/thread_exit.h"
#include "state/timers.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

[[noreturn]] void exit_program(int32_t code) {
  if (exit_program_on_this_thread != nullptr) exit_program_on_this_thread(code);
  std::cout.flush();
  // Null flushes all open output streams, which a hook that ends the process without std::exit
  // could leave unwritten.
  std::fflush(nullptr);
  if (exit_program_hook != nullptr) exit_program_hook(code);
  std::exit(code);
}

[[noreturn]] void stop_not_available(const char* what) {
  if (progress_display == 1) clear_progress_line();
  std::printf(" Error: %s is not available in this build\n", what);
  exit_program(1);
}
