/*
 * Turns the "m=" number into shared check flags and picks the exit code of a checking run.
 */
#include "report/input_errors.h"
#include "run/check_mode.h"
#include "state/run_control.h"
#include "state/timers.h"

void set_check_mode_flags(int32_t mode_value) {
  // 5 (binary 101) sets flags 0 and 2.
  for (int32_t k = 0; k <= 9; ++k)
    if ((mode_value >> k) & 1) check_mode_flags[k] = 1;
  if (mode_value >= 255) {
    for (int32_t& flag : check_mode_flags) flag = 1;
  } else {
    check_mode_flags[9] = 1;
    if (check_mode_flags[2] == 0) output_enabled = 0;
  }
  set_progress_display(0);
}

void end_preprocessing_run() { exit_program(input_error_state >= 1 ? 2 : 0); }
