// The kestova executable.
#include <string>
#include <vector>

#include "run/main_program.h"
#include "state/run_control.h"

int main(int argc, char** argv) {
  main_program(std::vector<std::string>(argv + 1, argv + argc));
  exit_program(0);
}
