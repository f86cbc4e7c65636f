#include "restart/state_files.h"

#include <cstdio>

#include "output/output_file_names.h"
#include "report/report_writers.h"
#include "restart/state_binaries.h"
#include "run/run_control.h"
#include "run/timers.h"

std::string state_file_path(std::string_view base_name, int32_t cycle) {
  for (int32_t index = 1; index <= output_file_entries; ++index) {
    if (output_file_base_name(index) != base_name) continue;
    std::string path = output_file_path(index);
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > 0) path[dot - 1] = static_cast<char>('0' + cycle);
    return path;
  }
  return {};
}

void write_state_files(int32_t cycle) {
  write_element_state_file(state_file_path("kestova_state0.bin", cycle));
  write_velocity_file(state_file_path("kestova_state_velo0.bin", cycle));
  static bool said = false;
  if (said) return;
  said = true;
  if (progress_display == 1) clear_progress_line();
  const std::string note =
      "the state deck is not available in this build: only the restart dump and the state binaries are written";
  std::printf(" Warning: %s\n", note.c_str());
  std::fflush(stdout);
  const std::string line = " Warning: " + note;
  attention_text("", line, 0, static_cast<int32_t>(line.size()));
  attention_blank_line();
}
