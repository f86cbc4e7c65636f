/*
 * Keeps open output streams in a table indexed by unit number and funnels failed writes into one
 * fatal report. Opening fills a slot, flushing and listing look it up, and closing empties it.
 * Streams buffer their output, so a full disk may show only at a later flush or close; the
 * stream's error flag stays set until then, which lets check_output_units find failures of
 * unchecked writes. Callers of open and close must pass a unit from 0 to 1000, as only the range
 * flush clamps its bounds.
 */
#include "report/output_units.h"

#include <algorithm>
#include <filesystem>

#include "report/output_file_names.h"
#include "report/input_errors.h"
#include "report/report_files.h"
#include "report/text_fields.h"

namespace {

[[noreturn]] void stop_on_failed_write(const std::string& path) {
  report_run_time_failure("Error: Can not write the output file " + path);
}

// The name of an open file: its unit's, or the coordinate-system listing's.
std::string name_of(std::FILE* file) {
  for (const OutputUnit& u : output_units)
    if (u.file == file) return u.name;
  if (file != nullptr && file == coordinate_system_file) return output_file_path(file_coordinate_system);
  return "(unnamed)";
}

}  // namespace

bool open_output_unit(int32_t unit, const std::string& path, const char* mode) {
  // Releases a file still held by this unit, which would otherwise leak; a pending write error on
  // it ends the run here.
  close_output_unit(unit, false);
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (!file) return false;
  output_units[unit] = {file, path};
  return true;
}

void close_output_unit(int32_t unit, bool remove) {
  OutputUnit& u = output_units[unit];
  if (!u.file) return;
  // The error flag must be read before fclose, after which the stream is invalid.
  const bool failed = std::ferror(u.file) != 0;
  const bool closed = std::fclose(u.file) == 0;
  // Copied because the reset below clears the slot's name, which both branches still need.
  const std::string name = u.name;
  u = OutputUnit{};
  // Write errors don't matter for a file being deleted, and a failed deletion is ignored.
  if (remove) {
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
  } else if (failed || !closed) {
    stop_on_failed_write(name);
  }
}

void flush_output_units(int32_t first, int32_t last) {
  for (int32_t unit = std::max(first, 0); unit <= std::min(last, max_output_unit); ++unit)
    if (output_units[unit].file && std::fflush(output_units[unit].file) != 0)
      stop_on_failed_write(output_units[unit].name);
}

void flush_output_units(int32_t& flag) {
  if (flag != 1) return;
  if (report_files.attention_file != nullptr) std::fflush(report_files.attention_file);
  flush_output_units(99, 134);
  flag = 0;
}

void write_output_line(std::FILE* file, std::string_view text) {
  if (file == nullptr) return;
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fputc('\n', file) == EOF)
    stop_on_failed_write(name_of(file));
}

void check_output_units() {
  for (const OutputUnit& u : output_units)
    if (u.file != nullptr && std::ferror(u.file) != 0) stop_on_failed_write(u.name);
  if (coordinate_system_file != nullptr && std::ferror(coordinate_system_file) != 0)
    stop_on_failed_write(name_of(coordinate_system_file));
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

void write_title_block(std::FILE* file, int32_t width,
                       const std::vector<std::pair<std::string, int32_t>>& definitions) {
  const std::string dashes = "#" + std::string(width + 2, '-') + "|" + std::string(8, '-') + "|";
  // Columns left beside the five letters of "title"; width must be at least 3. Width 70 leaves 67:
  // 33 blanks before, 34 after.
  const int32_t spare = width + 2 - 5;
  write_output_line(file, dashes);
  write_output_line(file, "#" + std::string(spare / 2, ' ') + "title" + std::string(spare - spare / 2, ' ') +
                       "|   id   |");
  write_output_line(file, dashes);
  for (const auto& [title, id] : definitions)
    write_output_line(file, "#%" + pad_right(std::string_view(title).substr(0, width), width) +
                         pad_left(integer_text(id, 10), 10));
  write_output_line(file, "#");
}
