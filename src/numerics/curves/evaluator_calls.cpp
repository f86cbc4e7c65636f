#include "numerics/curves/evaluator_calls.h"

#include <cstdio>

#include "run/run_control.h"

// The expression evaluator is not part of the build yet: a function record
// stops the run with a message rather than return a made-up value.
void evaluate_record(int32_t slot, double& value) {
  value = 0.0;
  std::printf(" Error: function evaluation is not available (record %d)\n", slot);
  exit_program(1);
}

void set_state_cells(double, double, double, double, double) {}

void set_variable_cell(int32_t, double) {}
