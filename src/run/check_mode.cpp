#include "input/input_errors.h"
#include "run/run_control.h"

void set_check_mode_flags(int32_t mode_value) {
  for (int32_t k = 0; k <= 8; ++k) check_mode_flags[k] = (mode_value >> k) & 1;
  check_mode_flags[9] = 1;
}

void end_preprocessing_run() { exit_program(input_error_state >= 1 ? 2 : 0); }
