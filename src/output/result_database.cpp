#include "output/result_database.h"

#include <cstdio>
#include <filesystem>

#include "database/model_counts.h"
#include "state/setup_counts.h"
#include "output/result_files.h"
#include "state/particle_counts.h"
#include "report/input_errors.h"
#include "state/sph_counts.h"

namespace {

// Nothing to write: no nodes, elements or shells (and, for the states, no
// SPH or discrete particles either).
bool model_is_empty(bool count_particles) {
  int64_t total = static_cast<int64_t>(n_nodes) + n_shells;
  for (int32_t f = 1; f <= 9; ++f) total += element_count[f];
  if (count_particles) total += static_cast<int64_t>(n_sph_particles) + n_domain_particles;
  return total == 0;
}

// The compression and point settings of an existing main file, from its
// header; a file without a whole header cannot be continued.
void continue_in_stored_form(const std::string& path, ResultWriterSettings& settings) {
  uint8_t header[result_header_length] = {};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  const bool read = file != nullptr && std::fread(header, 1, sizeof header, file) == sizeof header;
  if (file != nullptr) std::fclose(file);
  if (!read || header[0] != 'K' || header[1] != 'E')
    report_run_time_failure("Error: The result database file " + path +
                            " has no header of a result database; a restart can not continue it");
  const int32_t flags = static_cast<int32_t>(header[12]) | static_cast<int32_t>(header[13]) << 8 |
                        static_cast<int32_t>(header[14]) << 16 | static_cast<int32_t>(header[15]) << 24;
  settings.compress = (flags & result_flag_compressed) != 0 ? 1 : 0;
  settings.point_setting = (flags & result_flag_reduced_points) != 0 ? 0 : 1;
}

}  // namespace

void reset_result_database() { result_database = ResultDatabaseState{}; }

void write_result_state(const std::string& folder, const std::vector<RunInformationRow>& rows,
                        int32_t result_output_count, int32_t restart_run, double time,
                        double time_step, const ResultWriterSettings& settings,
                        const MaterialDirections& directions) {
  if (model_is_empty(true)) return;
  ResultDatabaseState& state = result_database;
  const int32_t k = result_output_count - 1;
  if (state.main_path.empty()) state.main_path = result_main_file_path(folder, settings.benchmark);
  if (state.first_call) {
    bool fresh = restart_run == 0;
    int32_t extra_state = 0;
    std::error_code error;
    if (!fresh && !std::filesystem::exists(state.main_path, error)) {
      fresh = true;
      extra_state = k;
    }
    if (fresh && settings.benchmark == 0) delete_earlier_result_files(folder);
    // A database continued by a restart keeps its own form: its header says
    // whether its blocks are compressed and its points reduced.
    ResultWriterSettings writer_settings = settings;
    if (!fresh) continue_in_stored_form(state.main_path, writer_settings);
    state.writer = std::make_unique<ResultWriter>(state.main_path, writer_settings, rows);
    write_mesh_section(*state.writer, fresh);
    if (extra_state != 0) write_state(*state.writer, 0.0f, 0.0f, 0);
    state.first_call = false;
  }
  state.writer->directions = directions;
  write_state(*state.writer, static_cast<float>(time), static_cast<float>(time_step), k);
}

void write_result_mesh_only(const std::string& folder, int32_t node_splitting_active) {
  if (model_is_empty(false)) return;
  delete_earlier_result_files(folder);
  write_mesh_only_database(result_main_file_path(folder, 0), node_splitting_active);
}
