/*
 * Builds the names, header lines and rows of tabulation files and writes them to disk.
 * write_tabulation_file replaces a file as a whole, and append_tabulation_row adds to it later
 * with the same row format. Both do nothing while output is disabled and return silently if the
 * file cannot be opened.
 */
#include "numerics/curves/tabulation_files.h"

#include "report/text_fields.h"
#include "report/unit_labels.h"
#include "numerics/curves/curve_table.h"
#include "numerics/unit_systems.h"
#include "report/output_file_names.h"
#include "state/run_control.h"

namespace {

void put_line(std::FILE* file, const std::string& line) {
  std::fputs(line.c_str(), file);
  std::fputc('\n', file);
}

}  // namespace

std::string tabulation_file_name(std::string_view stem, int32_t id) {
  std::string name(stem);
  const std::string digits = std::to_string(id);
  // An ID with more digits than the stem has characters keeps only its last digits.
  const size_t n = std::min(digits.size(), name.size());
  name.replace(name.size() - n, n, digits.substr(digits.size() - n));
  return output_file_names.folder + name + ".out";
}

std::string curve_header_line(std::string_view text, int32_t quantity) {
  // Without a "*" find returns npos, and substr then takes the whole text.
  const std::string_view before = text.substr(0, text.find('*'));
  const std::string_view name = quantity_header_name(quantity);
  if (name.empty()) return std::string(trim_right(before));
  std::string label = std::string(trim_right(before)) + " {" + std::string(name) + "*";
  // The run's unit system 0 (none given) is SI.
  const int32_t system = model_unit_system == 0 ? 1 : model_unit_system;
  return std::string(trim_right(unit_label(quantity, system, label)));
}

std::string tabulation_row(double x, double y) {
  char text[64];
  // The longest number, such as -1.234567E+308, has 14 characters, so 15 columns always leave a
  // blank between the two.
  std::snprintf(text, sizeof text, " %15.6E%15.6E", x, y);
  return text;
}

void write_tabulation_file(const std::string& path, std::string_view abscissa_text,
                           int32_t abscissa_quantity, std::string_view ordinate_text,
                           int32_t ordinate_quantity, int32_t first, int32_t last) {
  if (output_enabled == 0) return;
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return;
  put_line(file, curve_header_line(abscissa_text, abscissa_quantity));
  put_line(file, curve_header_line(ordinate_text, ordinate_quantity));
  for (int32_t p = first; p <= last; ++p) put_line(file, tabulation_row(pair_x(p), pair_y(p)));
  std::fclose(file);
}

void append_tabulation_row(const std::string& path, double x, double y) {
  if (output_enabled == 0) return;
  // Mode "a" creates a missing file, which would then lack the header lines; write_tabulation_file
  // must come first.
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) return;
  put_line(file, tabulation_row(x, y));
  std::fclose(file);
}
