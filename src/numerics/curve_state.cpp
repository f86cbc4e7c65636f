/*
 * Reports that curve evaluation is not available and asks for the program's exit.
 */
#include "numerics/curve_state.h"

#include <cstdio>

#include "run/run_control.h"

void load_curve_value(int32_t record, double /*x*/, double& value) {
  value = 0.0;
  std::printf(" Error: curve and function evaluation is not available (record %d)\n", record);
  exit_program(1);
}
