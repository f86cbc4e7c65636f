#include "state/run_control.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

[[noreturn]] void exit_program(int32_t code) {
  std::cout.flush();
  std::fflush(nullptr);
  if (exit_program_hook != nullptr) exit_program_hook(code);
  std::exit(code);
}
