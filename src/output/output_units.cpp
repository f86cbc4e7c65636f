/*
 * Keeps a table of output files indexed by unit number, where a null file pointer marks a free
 * unit that closing, flushing and listing skip.
 */
#include "output/output_units.h"

#include <algorithm>
#include <filesystem>

#include "report/report_files.h"

bool open_output_unit(int32_t unit, const std::string& path, const char* mode) {
  // The unit's earlier file is closed but stays on disk; if the open below fails, the unit is left
  // free.
  close_output_unit(unit, false);
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (!file) return false;
  output_units[unit] = {file, path};
  return true;
}

void close_output_unit(int32_t unit, bool remove) {
  OutputUnit& u = output_units[unit];
  if (!u.file) return;
  std::fclose(u.file);
  if (remove) {
    // With an error code passed in, a failed deletion does not throw.
    std::error_code ignored;
    std::filesystem::remove(u.name, ignored);
  }
  // Frees the unit only now, since the removal above still needs the name.
  u = OutputUnit{};
}

void flush_output_units(int32_t first, int32_t last) {
  for (int32_t unit = std::max(first, 0); unit <= std::min(last, max_output_unit); ++unit)
    if (output_units[unit].file) std::fflush(output_units[unit].file);
}

void flush_output_units(int32_t& flag) {
  if (flag != 1) return;
  if (report_files.attention_file != nullptr) std::fflush(report_files.attention_file);
  flush_output_units(99, 134);
  // Resetting the flag makes one request flush once.
  flag = 0;
}

void list_open_output_files() {
  std::FILE* list = std::fopen("list_out.txt", "w");
  if (!list) return;
  for (int32_t unit = 100; unit <= 199; ++unit) {
    const OutputUnit& u = output_units[unit];
    if (u.file) std::fprintf(list, "%s\n", u.name.substr(0, 40).c_str());
  }
  std::fclose(list);
}
