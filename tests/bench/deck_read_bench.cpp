// Cost of reading a deck: the main program's start-up up to the end of deck
// pass 2 (file reading, pre-processing, the per-command records), without the
// model set-up that follows, so that the figure is the read alone.
//
//   deck_read_bench DECK OUTPUT_FOLDER [DUMP]   (make bench; never part of make test)
//
// Prints the seconds of pass 1 and pass 2; the whole process is timed from
// outside (elapsed time and peak memory). With DUMP it also writes the
// database as the read left it (the content of every slot, the command
// counts and entry widths, the file table and the parameter values) for
// tools/deck-layout-compare, which checks that two builds store a deck alike.
#include <algorithm>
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
#include "report/output_file_names.h"
#include "report/input_errors.h"
#include "report/report_files.h"
#include "run/command_line.h"
#include "run/main_program.h"
#include "materials/material_tables_install.h"
#include "run/layer_services.h"

namespace {

// Slots of the readers' own card lists (the stored deck and the repeat
// buffer) in ip_ikey / ip_ckey, which earlier builds kept in the database:
// they are left out, so that builds with and without them compare alike.
bool card_list_slot(int kind, int64_t slot) {
  static const char* const names[4] = {"ip_ikey", nullptr, nullptr, "ip_ckey"};
  if (names[kind] == nullptr) return false;
  int64_t first = 0, after = 0;
  db_find_slots(names[kind], first, after, kind == 0 ? "i" : "c");
  return slot == first + 996 || slot == first + 998;
}

// Per kind, the content of each slot in slot order (its entry count, then its
// entries): what the readers stored, whatever the positions of the segments.
void write_database(const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return;
  const char* const arrays[4] = {reinterpret_cast<const char*>(ia), reinterpret_cast<const char*>(ra),
                                 reinterpret_cast<const char*>(sa), ca};
  const size_t widths[4] = {sizeof(int32_t), sizeof(double), sizeof(float), sizeof(char)};
  for (int kind = 0; kind < 4; ++kind) {
    for (int64_t slot = 1; slot <= db_max_slots; ++slot) {
      const SlotRange& range = db_pointer_table[kind][slot];
      const int64_t count = card_list_slot(kind, slot) ? 0 : std::max<int64_t>(range.end - range.start + 1, 0);
      std::fwrite(&count, sizeof count, 1, file);
      if (arrays[kind] != nullptr && count > 0) {
        std::fwrite(arrays[kind] + range.start * static_cast<int64_t>(widths[kind]), widths[kind],
                    static_cast<size_t>(count), file);
      }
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
  install_layer_services();
  install_material_tables();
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
