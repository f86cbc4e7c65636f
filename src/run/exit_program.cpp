/*
 * Flushes C++ and C output, then ends the process.
 */
#include "run/run_control.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

[[noreturn]] void exit_program(int32_t code) {
  std::cout.flush();
  std::fflush(nullptr);
  std::exit(code);
}
