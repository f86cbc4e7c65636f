// Cost of reading a deck: the main program's start-up up to the end of deck
// pass 2 (file reading, pre-processing, the per-command records), without the
// model set-up that follows, so that the figure is the read alone.
//
//   deck_read_bench DECK OUTPUT_FOLDER [DUMP]   (make bench; never part of make test)
//
// Prints the seconds of pass 1 and pass 2; the whole process is timed from
// outside (elapsed time and peak memory). With DUMP it also writes the
// database as the read left it (the used part of each work array, the slot
// table, the command counts and entry widths, the file table and the
// parameter values) for tools/deck-layout-compare, which checks that two
// builds store a deck alike.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "database/work_arrays.h"
#include "input/deck_cards.h"
#include "input/deck_pass1.h"
#include "input/deck_pass2.h"
#include "numerics/expression/parameters.h"
#include "output/output_file_names.h"
#include "report/input_errors.h"
#include "report/report_files.h"
#include "run/command_line.h"
#include "run/main_program.h"

namespace {

void write_database(const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return;
  const char* const arrays[4] = {reinterpret_cast<const char*>(ia), reinterpret_cast<const char*>(ra),
                                 reinterpret_cast<const char*>(sa), ca};
  const size_t widths[4] = {sizeof(int32_t), sizeof(double), sizeof(float), sizeof(char)};
  for (int kind = 0; kind < 4; ++kind) {
    const int64_t used = db_counters[kind].used;
    std::fwrite(&used, sizeof used, 1, file);
    std::fwrite(db_pointer_table[kind], sizeof(SlotRange), db_max_slots + 2, file);
    if (arrays[kind] != nullptr && used > 0) {
      std::fwrite(arrays[kind] + widths[kind], widths[kind], static_cast<size_t>(used), file);
    }
  }
  std::fwrite(command_count, sizeof command_count, 1, file);
  std::fwrite(entry_width, sizeof entry_width, 1, file);
  for (const std::string& name : input_file_names) std::fwrite(name.data(), 1, name.size(), file);
  std::fwrite(parameter_table.value, sizeof parameter_table.value, 1, file);
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: deck_read_bench DECK OUTPUT_FOLDER [DUMP]\n");
    return 1;
  }
  const std::string folder = std::string(argv[2]) + "/";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  set_module_start_values();
  read_command_line({"i=" + std::string(argv[1]), "m=4", "o=" + folder});
  set_output_file_names();
  open_report_files(false);
  reset_parameter_table();
  db_init();

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::vector<TopLevelFile> files;
  for (const std::string& name : input_files) files.push_back({name, top_level_folder(name)});
  deck_preprocess(files);
  const Clock::time_point between = Clock::now();
  deck_parse_cards();
  const Clock::time_point end = Clock::now();

  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  std::printf("\ndeck read: pass 1 %.2f s, pass 2 %.2f s\n", seconds(between - start),
              seconds(end - between));
  if (argc == 4) write_database(argv[3]);
  close_error_file();
  close_report_files();
  return input_error_state == 0 ? 0 : 2;
}
