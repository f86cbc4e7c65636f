// The kestova executable.
#include <unistd.h>

#include <string>
#include <vector>

#include "run/main_program.h"
#include "state/run_control.h"
#include "state/timers.h"

int main(int argc, char** argv) {
  // A log file or a pipe gets whole lines, a terminal the redrawn displays.
  screen_is_terminal = ::isatty(STDOUT_FILENO) == 1;
  main_program(std::vector<std::string>(argv + 1, argv + argc));
  exit_program(0);
}
