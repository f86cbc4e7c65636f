/*
 * Formats labels, numbers, tables and ID lists into lines of the run report and the attention
 * file, and arrays into length-framed records of the binary report. The writers turn a value into
 * text first, because its sign decides the width of the label field, and then send label and text
 * out as one line. They reach the files through the shared handles in report_files and write
 * nothing to a handle that is null, so callers need no test of their own. Node lists are
 * translated through the work array ia, which must be filled before node IDs are requested.
 */
#include "report/report_writers.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "database/work_arrays.h"
#include "report/report_files.h"
#include "report/text_fields.h"
#include "state/run_control.h"
#include "state/timers.h"

static_assert(std::endian::native == std::endian::little,
              "binary report records are written in the host byte order");

namespace {

// 1e-5 as the single-precision constant the limits have always used.
const double small_limit = static_cast<double>(1e-5f);

// Ten columns hold 2147483647, but a negative value of ten digits needs eleven and comes out as
// asterisks.
constexpr int integer_columns = 10;
// The longest scientific text, such as -1.2346E+04, has 11 characters, so neighbours in a list of
// reals keep at least one blank between them.
constexpr int real_columns = 12;

bool writes(std::FILE* file) { return output_enabled != 0 && file != nullptr; }

// Only the label writers ask this; tables, ID ranges and real lists ask writes alone and so ignore
// report_suppress.
bool writes_labels() { return report_suppress == 0 && writes(report_files.run_report); }

void write_line(std::FILE* file, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), file);
  std::fputc('\n', file);
}

// The label in its field, one column narrower when the value is negative.
std::string label_field(std::string_view label, int32_t label_width, std::string_view value) {
  // With a label_width of 20, the text -5 gets a label of 19 columns: the minus sign lands in
  // column 20 and the 5 in column 21, where an unsigned 5 would stand.
  const bool negative = !value.empty() && value.front() == '-';
  return pad_left(label, label_width - (negative ? 1 : 0));
}

std::string fixed_text(double value, int decimals) {
  char text[64];
  // A value too long for the buffer is cut to 63 characters, which still exceeds the column limit
  // and so ends as asterisks, not as a wrong number.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  if (std::strlen(text) > real_columns) return std::string(real_columns, '*');
  return text;
}

// One digit before the point, four after, a two-digit exponent with E or a
// three-digit exponent in place of the E: 1.2346E+04, 1.2346+100.
std::string scientific_text(double value) {
  // NaN and infinity are handled first because their printed forms hold no exponent for the search
  // below to find.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  char text[64];
  std::snprintf(text, sizeof text, "%.4E", value);
  std::string result = text;
  const size_t e = result.find('E');
  // The size less the position of E, less 2 for the E and the sign, is the number of exponent
  // digits: for 1.2346E+100 that is 11 - 6 - 2 = 3, so the E goes.
  if (result.size() - e - 2 > 2) result.erase(e, 1);
  return result;
}

// Labels alone in their field (value_width 0), or an empty line.
void write_label_only(std::FILE* file, std::string_view label, int32_t label_width) {
  write_line(file, label_width != 0 ? pad_left(label, label_width) : std::string());
}

// User ID of a node index; 0 for index 0.
int32_t node_user_id(int32_t node_index) {
  if (node_index == 0) return 0;
  // Node indices count from 1, so index 1 reads the element at ip_node_i2u itself.
  return ia[ip_node_i2u + node_index - 1];
}

// The 1-based entries first..last of values, backwards when first > last;
// node indices become node user IDs when as_node_ids is set.
std::vector<int32_t> listed_entries(std::span<const int32_t> values, int32_t first, int32_t last,
                                    bool as_node_ids) {
  std::vector<int32_t> entries;
  const int32_t step = first <= last ? 1 : -1;
  // The end is tested after the entry is added, so both ends are included in either direction and
  // first equal to last gives one entry. Both must lie within 1 to the size of values, or the walk
  // leaves the span.
  for (int32_t i = first;; i += step) {
    assert(i >= 1 && static_cast<size_t>(i) <= values.size());
    entries.push_back(as_node_ids ? node_user_id(values[i - 1]) : values[i - 1]);
    if (i == last) break;
  }
  return entries;
}

// Frames the values with a byte count on both sides that covers key, id and values but not the
// counts themselves. Three 4-byte integers give a count of 8 + 12 = 20 and take 28 bytes in the
// file.
template <typename Value>
void write_binary_record(int32_t key, int32_t id, std::span<const Value> values) {
  std::FILE* file = report_files.binary_report;
  if (!writes(file)) return;
  const int32_t bytes = static_cast<int32_t>(2 * sizeof(int32_t) + values.size_bytes());
  std::fwrite(&bytes, sizeof bytes, 1, file);
  std::fwrite(&key, sizeof key, 1, file);
  std::fwrite(&id, sizeof id, 1, file);
  if (!values.empty()) std::fwrite(values.data(), sizeof(Value), values.size(), file);
  std::fwrite(&bytes, sizeof bytes, 1, file);
}

}  // namespace

std::string real_text_by_magnitude(double value) {
  const double magnitude = std::fabs(value);
  // The test is written as a negation so that NaN, which fails every comparison, takes the
  // scientific branch.
  if (!((magnitude > small_limit && magnitude < 10000.0) || value == 0.0)) {
    return scientific_text(value);
  }
  // Larger numbers get fewer decimals: 1234.5 gives 6 - 3.09 = 2.91, cut to 2, hence 1234.50 and,
  // after stripping, 1234.5. The lower bound keeps the logarithm finite for 0, which gets 8
  // decimals and is stripped to 0.0.
  const double decimals = 6.0 - std::log10(std::max(magnitude, 1e-5));
  const int d = std::clamp(static_cast<int>(decimals), 1, 8);
  std::string text = fixed_text(value, d);
  while (text.size() >= 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

void report_blank_line() {
  if (writes(report_files.run_report)) write_line(report_files.run_report, "");
}

// Only whether value_width is 0 matters here; any other width prints the same line, unlike in
// attention_int.
void report_int(std::string_view label, int32_t value, int32_t label_width, int32_t value_width) {
  if (!writes_labels()) return;
  if (value_width == 0) {
    write_label_only(report_files.run_report, label, label_width);
    return;
  }
  const std::string text = integer_text(value, integer_columns);
  write_line(report_files.run_report, label_field(label, label_width, text) + text);
}

void report_real(std::string_view label, double value, int32_t label_width) {
  if (!writes_labels()) return;
  const std::string text = real_text_by_magnitude(value);
  write_line(report_files.run_report, label_field(label, label_width, text) + text);
}

void report_real_list(std::string_view label, std::span<const double> values,
                      int32_t label_width) {
  if (!writes(report_files.run_report)) return;
  std::string fields;
  // Trimming the joined fields puts the first value directly behind the label: 1 and -2 become
  // 1.0000E+00 -2.0000E+00. Only the sign of the first value can narrow the label.
  for (double value : values) fields += pad_left(scientific_text(value), real_columns);
  const std::string text(trim(fields));
  write_line(report_files.run_report, label_field(label, label_width, text) + text);
}

void report_text(std::string_view label, std::string_view text, int32_t label_width) {
  if (!writes_labels()) return;
  // Blanks are trimmed before the cut, so leading blanks do not use up the 160 characters.
  const std::string_view value = trim(text).substr(0, 160);
  write_line(report_files.run_report, pad_left(label, label_width) + std::string(value));
  std::fflush(report_files.run_report);
}

void report_int_table(std::span<const int32_t> values, int32_t first, int32_t last,
                      int32_t mode) {
  // A last of 0 means an empty list and has to return here, because listed_entries would walk down
  // from first to the invalid index 0.
  if (!writes(report_files.run_report) || last == 0 || (mode != 0 && mode != 1)) return;
  const std::vector<int32_t> entries = listed_entries(values, first, last, mode == 1);
  // Twenty entries give rows of 8, 8 and 4; a short last row is not padded.
  for (size_t row = 0; row < entries.size(); row += 8) {
    std::string line;
    for (size_t i = row; i < std::min(row + 8, entries.size()); ++i) {
      line += pad_left(integer_text(entries[i], integer_columns), integer_columns);
    }
    write_line(report_files.run_report, line);
  }
}

// Joins runs of entries that rise by one: 1, 2, 3, 7, 8, 12 becomes 1..3, 7, 8, 12, since two
// neighbours are listed singly and dots start at three. A falling list such as 3, 2, 1 is not
// joined.
void report_id_ranges(std::span<const int32_t> values, int32_t first, int32_t last,
                      int32_t as_node_ids) {
  if (!writes(report_files.run_report) || last == 0) return;
  const std::vector<int32_t> entries = listed_entries(values, first, last, as_node_ids == 1);
  std::string line;
  auto flush_line = [&line] {
    const int width = std::max(100, static_cast<int>(line.size()));
    write_line(report_files.run_report, "  " + pad_right(line, width));
  };
  size_t start = 0;
  while (start < entries.size()) {
    size_t end = start;  // last entry of the run of consecutive integers
    // The 64-bit comparison keeps the + 1 from overflowing at the largest 32-bit integer.
    while (end + 1 < entries.size() && static_cast<int64_t>(entries[end + 1]) ==
                                           static_cast<int64_t>(entries[end]) + 1) {
      ++end;
    }
    const std::string first_entry = std::to_string(entries[start]);
    // The length is tested before an entry is added, so a line may pass 70 characters by one run,
    // to 96 at most, and a run is not split across lines. That stays within the 100 columns
    // flush_line pads to.
    if (line.empty()) {
      line = first_entry;
    } else if (line.size() > 70) {
      flush_line();
      line = first_entry;
    } else {
      line += ", " + first_entry;
    }
    if (end == start + 1) line += ", " + std::to_string(entries[end]);
    if (end >= start + 2) line += ".." + std::to_string(entries[end]);
    start = end + 1;
  }
  // listed_entries returns at least one entry, so there is always a last line left to write.
  flush_line();
}

void write_screen_lines(std::span<const std::string> lines, bool also_run_report) {
  // The screen gets the lines even when output is off; only the copy to the run report depends on
  // it.
  std::FILE* report = also_run_report && writes(report_files.run_report) ? report_files.run_report
                                                                        : nullptr;
  for (const std::string& line : lines) {
    const std::string text = line.empty() ? "\n" : " " + line + "\n";
    std::fputs(text.c_str(), stdout);
    if (report != nullptr) std::fputs(text.c_str(), report);
  }
  std::fflush(stdout);
  if (report != nullptr) std::fflush(report);
}

void report_bin_ints(int32_t key, int32_t id, std::span<const int32_t> values) {
  write_binary_record(key, id, values);
}

// The leading byte count is written before any value exists, so count must be exact from the
// start. A count of 10000 calls fill with first 0, 4096 and 8192 for 4096, 4096 and 1808 values.
void report_bin_ints_in_pieces(int32_t key, int32_t id, int64_t count,
                               const std::function<void(int64_t, std::span<int32_t>)>& fill) {
  std::FILE* file = report_files.binary_report;
  if (!writes(file)) return;
  const int32_t bytes =
      static_cast<int32_t>(2 * sizeof(int32_t) + static_cast<size_t>(count) * sizeof(int32_t));
  std::fwrite(&bytes, sizeof bytes, 1, file);
  std::fwrite(&key, sizeof key, 1, file);
  std::fwrite(&id, sizeof id, 1, file);
  // The buffer starts uninitialised and is reused, so fill must set every element of the piece it
  // gets.
  int32_t piece[4096];
  for (int64_t first = 0; first < count; first += std::ssize(piece)) {
    const int64_t size = std::min<int64_t>(std::ssize(piece), count - first);
    fill(first, std::span<int32_t>(piece, static_cast<size_t>(size)));
    std::fwrite(piece, sizeof(int32_t), static_cast<size_t>(size), file);
  }
  std::fwrite(&bytes, sizeof bytes, 1, file);
}

void report_bin_doubles(int32_t key, int32_t id, std::span<const double> values) {
  write_binary_record(key, id, values);
}

void report_bin_floats(int32_t key, int32_t id, std::span<const float> values) {
  write_binary_record(key, id, values);
}

void attention_blank_line() {
  if (writes(report_files.attention_file)) write_line(report_files.attention_file, "");
}

void attention_int(std::string_view label, int32_t value, int32_t label_width,
                   int32_t value_width) {
  if (!writes(report_files.attention_file)) return;
  if (value_width == 0) {
    write_label_only(report_files.attention_file, label, label_width);
    return;
  }
  // The number is made first and then fitted to value_width, so a narrow field drops its last
  // digits: 12345 in 3 columns reads 123.
  const std::string text = integer_text(value, integer_columns);
  write_line(report_files.attention_file,
             label_field(label, label_width, text) + pad_right(text, value_width));
}

void attention_real(std::string_view label, double value, int32_t label_width,
                    int32_t value_width) {
  if (!writes(report_files.attention_file)) return;
  // The sign is not removed, so negative values fall to the scientific form: 0.25 prints as
  // 0.25000000 but -0.25 as -2.5000E-01.
  const bool fixed = (value >= small_limit && value < 1.0) || value == 0.0;
  const std::string text = fixed ? fixed_text(value, 8) : scientific_text(value);
  write_line(report_files.attention_file,
             label_field(label, label_width, text) + pad_right(text, value_width));
}

void attention_text(std::string_view label, std::string_view text, int32_t label_width,
                    int32_t value_width) {
  if (!writes(report_files.attention_file)) return;
  write_line(report_files.attention_file,
             pad_left(label, label_width) + pad_right(text, value_width));
}

void write_date_stamp() {
  if (output_enabled != 1 || !report_files.run_report) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0, hence the two corrections.
  const std::string line = date_stamp_line(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                           local.tm_hour, local.tm_min, local.tm_sec);
  std::fprintf(report_files.run_report, "%s\n", line.c_str());
}
