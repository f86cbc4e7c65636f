/*
 * Ends the run from the SPH set-up; the progress line is cleared first so the message starts on a
 * clean line.
 */
#include "sph/sph_stops.h"

#include <cstdio>

#include "report/input_errors.h"
#include "state/run_control.h"
#include "state/timers.h"

void sph_stop(const std::string& message, int32_t command) {
  if (progress_display == 1) clear_progress_line();
  std::printf("%s\n", message.c_str());
  std::fflush(stdout);
  set_error_context(command, 1, 0, 0);
  append_input_error_record(command, message);
  exit_program(1);
}
