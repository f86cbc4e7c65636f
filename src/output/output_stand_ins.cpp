#include "output/output_stand_ins.h"

#include <cstdio>
#include <string>

#include "report/report_writers.h"
#include "run/run_control.h"
#include "run/time_loop.h"
#include "run/timers.h"

namespace stand_in {

// Contact, sensors, rebar and user curves: set-up refuses every deck that
// uses one, so there is nothing to write.
void write_contact_history() {}
void update_output_sensors(int32_t) {}
void write_rebar_sensors() {}
void write_rebar_output() {}
void write_user_curve_rows() {}

// The state deck and its binaries are not built yet; the restart dump
// written beside them is. The run goes on and says once what it left out.
void write_state_files(int32_t) {
  if (step_phase_observer != nullptr) return;
  static bool said = false;
  if (said) return;
  said = true;
  if (progress_display == 1) clear_progress_line();
  const std::string note = "state files are not available in this build: only the restart dump is written";
  std::printf(" Warning: %s\n", note.c_str());
  std::fflush(stdout);
  const std::string line = " Warning: " + note;
  attention_text("", line, 0, static_cast<int32_t>(line.size()));
  attention_blank_line();
}

}  // namespace stand_in
