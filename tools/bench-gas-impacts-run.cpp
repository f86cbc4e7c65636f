// The solver as the gas-impact benchmark runs it (tools/bench-gas-impacts):
// a normal run, after whose end one line gives the gas impacts of the run
// and the time of the particle-contact timer (the binning pass with its
// impacts and the nodal loads):
//   gas-impact-bench: steps S impacts I contact T
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "particles/particle_binning.h"
#include "run/main_program.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

void print_gas_impacts(int32_t code) {
  if (code != 0) return;
  std::printf("gas-impact-bench: steps %d impacts %" PRId64 " contact %.6f\n", step_count, gas_impact_count,
              static_cast<double>(timing_totals[timer_particle_contact]));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  exit_program_hook = print_gas_impacts;
  main_program(std::vector<std::string>(argv + 1, argv + argc));
  exit_program(0);
}
