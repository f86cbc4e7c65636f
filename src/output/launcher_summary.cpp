/*
 * Composes the model size, memory and end time as labelled text lines and writes them to one small
 * file; the text is built apart from the file, so it can be had without writing anything.
 */
#include "output/launcher_summary.h"

#include <cstdio>

#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/setup_counts.h"
#include "report/exponent_field.h"
#include "report/output_file_names.h"
#include "state/particle_counts.h"
#include "state/run_control.h"
#include "state/sph_counts.h"

std::vector<std::string> launcher_lines(int32_t gpu_memory) {
  int64_t solids = 0;
  // Families 1 to 9 together make the solids; shells have a count of their own.
  for (int32_t f = 1; f <= 9; ++f) solids += element_count[f];
  const auto count = [](const char* label, int64_t value) {
    return std::string(label) + integer_to_text10(static_cast<int32_t>(value));
  };
  return {
      "[model_info]",
      count(" nodes  = ", n_nodes),
      count(" solids = ", solids),
      count(" shells = ", n_shells),
      count(" blast  = ", n_domain_particles),
      count(" sph    = ", n_sph_particles),
      "[memory]    ",
      count(" cpu    = ", static_cast<int32_t>(cpu_memory_mb())),
      count(" gpu    = ", gpu_memory),
      "[time]      ",
      "  tt     = " + exponent_field(end_time, 10, 3),
  };
}

void write_launcher_info(int32_t gpu_memory) {
  if (output_enabled == 0) return;
  const std::string& path = output_file_path(file_launcher);
  std::FILE* file = std::fopen(path.c_str(), "w");
  bool written = file != nullptr;
  if (written) {
    for (const std::string& line : launcher_lines(gpu_memory)) std::fprintf(file, "%s\n", line.c_str());
    // Buffered text may reach the disk only in fclose, so its result also decides whether the
    // summary counts as written.
    written = std::fclose(file) == 0;
  }
  if (!written) {
    std::printf(" Error: cannot write the launcher summary %s\n", path.c_str());
    exit_program(1);
  }
}
