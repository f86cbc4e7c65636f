// The kestova executable.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "run/main_program.h"
#include "state/run_control.h"

int main(int argc, char** argv) {
  try {
    main_program(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    // Memory the system would not give (a model or a table larger than the
    // machine holds): a clear stop, not an abort.
    std::printf("\n Error: out of memory: the system refused the memory the run asked for\n");
    exit_program(1);
  } catch (const std::length_error&) {
    std::printf("\n Error: out of memory: the run asked for a table larger than any memory\n");
    exit_program(1);
  }
  exit_program(0);
}
