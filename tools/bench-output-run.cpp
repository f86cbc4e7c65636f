// The solver as the output benchmark runs it (make bench): a normal run of
// the deck, after whose end the model as it stands is written again and
// timed, outside the run's own output:
//   output-bench: nodes N elements E
//   output-bench: result state plain S s per state, B bytes per state
//   output-bench: result state compressed S s per state, B bytes per state
//   output-bench: restart dump S s, B bytes
// Each result state goes through the result writer's own state routine
// into a database of its own in the output folder ("bench_plain.kes",
// "bench_compressed.kes"), STATES states each (the mean is printed); the
// restart dump is the run's dump of cycle digit 9 with its input archive.
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/model_counts.h"
#include "model/run_controls.h"
#include "report/output_file_names.h"
#include "output/result_output.h"
#include "output/result_state.h"
#include "restart/database_dump.h"
#include "run/main_program.h"
#include "state/run_control.h"
#include "state/step_state.h"

namespace {

constexpr int32_t states = 5;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

uintmax_t size_of(const std::string& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// Writes STATES states of the model into a database of its own and prints
// the mean time and size of one state.
void time_result_states(const char* label, int32_t compress) {
  ResultWriterSettings settings;
  settings.compress = compress;
  settings.point_setting = result_output_option;
  settings.state_output_level = result_output_mode[0];
  settings.element_result_set = result_output_mode[1];
  const std::string path = output_file_names.folder + "bench_" + label + ".kes";
  ResultWriter writer(path, settings, result_run_information());
  write_mesh_section(writer, true);
  uintmax_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int32_t k = 0; k < states; ++k)
    write_state(writer, static_cast<float>(sim_time), static_cast<float>(time_step), k);
  const double elapsed = seconds_since(start) / states;
  for (int32_t k = 0; k < states; ++k) bytes += size_of(make_state_file_name(path, k));
  std::printf("output-bench: result state %s %.4f s per state, %ju bytes per state\n", label, elapsed,
              bytes / states);
}

void time_outputs(int32_t code) {
  if (code != 0) return;
  int64_t elements = 0;
  for (int32_t f = 1; f <= 9; ++f) elements += element_count[f];
  std::printf("output-bench: nodes %d elements %" PRId64 "\n", n_nodes, elements);
  time_result_states("plain", 0);
  time_result_states("compressed", 1);
  const auto start = std::chrono::steady_clock::now();
  write_database_dump(9);
  const double elapsed = seconds_since(start);
  std::printf("output-bench: restart dump %.4f s, %ju bytes\n", elapsed, size_of(dump_path(9)));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  exit_program_hook = time_outputs;
  main_program(std::vector<std::string>(argv + 1, argv + argc));
  exit_program(0);
}
