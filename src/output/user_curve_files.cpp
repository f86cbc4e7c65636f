/*
 * Turns the deck's user output entries into files whose rows hold an abscissa and one or more
 * curve values. init_user_curve_files works by pass: each pass checks the entries and counts the
 * columns, and pass 2 also creates the files, writes their headers and fills the column records
 * and stored paths. write_user_curve_rows then relies on those records alone to know what to
 * write, and reopen_user_curve_files takes the file names from the stored paths to append after a
 * restart.
 */
#include "output/user_curve_files.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "database/command_codes.h"
#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "numerics/unit_systems.h"
#include "numerics/curves/curve_table.h"
#include "report/exponent_field.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "output/time_history_files.h"
#include "report/command_codes.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "report/unit_labels.h"
#include "state/run_control.h"

namespace {

constexpr int32_t quantity_time = 3;
// Integers per column record. The code here uses two of them: word 1 for the file number and word
// 2 for the curve index.
constexpr int32_t column_record = 10;
constexpr int32_t title_width = 80;
constexpr int32_t label_width = 40;

[[noreturn]] void stop_entry(int32_t entry, const std::string& message) {
  const std::string name(trim_right(reported_name(command_output_user)));
  write_screen_lines(std::vector<std::string>{"", "Error in command *" + name, message, ""}, true);
  set_error_context(command_output_user, entry, 1, 1);
  append_input_error_record(command_output_user, message);
  exit_program(1);
}

// The title names a file in the output folder: no folder separators, no
// "..", nothing absolute.
void check_title(int32_t entry, std::string_view title) {
  if (title.find('/') != std::string_view::npos || title.find('\\') != std::string_view::npos ||
      title.find("..") != std::string_view::npos)
    stop_entry(entry, "The title of a user output file must be a plain file name: " + std::string(title));
}

std::string cut(std::string text, size_t length) {
  if (text.size() > length) text.resize(length);
  return text;
}

// Both arguments count from 1: word 2 of column 3 lies at offset 10 * 2 + 2 - 1 = 21. The product
// is formed in 64 bits.
int64_t column_at(int32_t c, int32_t n) { return ip_output_idat + column_record * int64_t{c - 1} + n - 1; }

std::FILE* unit_file(int32_t entry) { return output_units[user_curve_unit_base + entry].file; }

}  // namespace

std::string user_curve_file_path(std::string_view title, int32_t file_id) {
  return output_file_names.folder + std::string(trim(title)) + "_" + std::string(trim(integer_text(file_id, 8))) +
         ".out";
}

int32_t init_user_curve_files(int32_t pass) {
  int32_t columns = 0;
  // Two cursors walk the integers and the texts side by side and must advance in step, also over
  // cards that give no column. An entry with two cards takes 3 + 2 * 2 + 1 = 8 integers and 80 +
  // 40 + 2 * 40 + 1 = 201 characters.
  int64_t word = ip_ikey[command_output_user];
  int64_t text = ip_ckey[command_output_user];
  for (int32_t n = 1; n <= n_user_curve_files; ++n) {
    const int32_t file_id = ia[word];
    const int32_t abscissa_curve = ia[word + 1];
    const int32_t abscissa_quantity = ia[word + 2];
    word += 3;
    const std::string title(trim(std::string_view(&ca[text], title_width)));
    const std::string abscissa_label(trim_right(std::string_view(&ca[text + title_width], label_width)));
    text += title_width + label_width;
    struct Column {
      int32_t curve, quantity;
      std::string label;
      int32_t position;
      int32_t index = 0;
    };
    std::vector<Column> further;
    // A card with a curve ID of 0 or less gives no column but still raises card, so an error names
    // the position in the deck: the third card is reported as 4, the abscissa being 1.
    for (int32_t card = 1; ia[word] != set_end_marker; ++card, word += 2, text += label_width) {
      if (ia[word] > 0)
        further.push_back({ia[word], ia[word + 1],
                           std::string(trim_right(std::string_view(&ca[text], label_width))), card + 1, 0});
    }
    word += 1;  // the end marker
    text += 1;
    check_title(n, title);
    // A file without columns would take the next entry's columns as its
    // own; one with more than the row holds would overrun it.
    if (further.empty()) stop_entry(n, "A user output file needs at least one column besides the abscissa");
    if (static_cast<int32_t>(further.size()) + 1 > user_curve_max_columns)
      stop_entry(n, "A user output file holds at most " + std::to_string(user_curve_max_columns) + " columns");
    if (user_curve_unit_base + n > max_output_unit) stop_entry(n, "Too many user output files");
    const std::string path = user_curve_file_path(title, file_id);
    // The path goes into a slot of fixed width in ca; a longer one would run into the next file's
    // slot.
    if (static_cast<int32_t>(path.size()) > user_curve_path_width)
      stop_entry(n, "The path of the user output file is longer than " + std::to_string(user_curve_path_width) +
                        " characters: " + path);
    // Every curve is looked up before the file is made.
    int32_t index = 0;
    // Curve 0 stands for time as the abscissa and keeps index 0, on which write_user_curve_rows
    // leaves sim_time as the value. For other IDs a lookup result of 0 means that there is no such
    // curve.
    if (abscissa_curve != 0) {
      index = curve_u2i(abscissa_curve, 0);
      if (index == 0) input_error(command_output_user, n, 1, 0, message_invalid_curve, 1);
    }
    for (Column& column : further) {
      column.index = curve_u2i(column.curve, 0);
      if (column.index == 0) input_error(command_output_user, n, column.position, 0, message_invalid_curve, 1);
    }
    columns += 1;
    if (pass == 2) {
      ia[column_at(columns, 1)] = n;
      ia[column_at(columns, 2)] = index;
      std::string_view(path).copy(&ca[ip_output_cdat + user_curve_path_width * int64_t{n - 1}], path.size());
      const int32_t unit = user_curve_unit_base + n;
      if (!open_output_unit(unit, path, "w")) report_run_time_failure("Cannot create the file " + path);
      if (abscissa_curve == 0) {
        write_curve_header(unit, "#.Time*", quantity_time);
      } else {
        write_function_curve_header(unit_file(n), cut("#.{" + abscissa_label + "*", label_width),
                                    abscissa_quantity, model_unit_system);
      }
    }
    for (const Column& column : further) {
      columns += 1;
      if (pass != 2) continue;
      write_curve_header(user_curve_unit_base + n, cut("#!" + column.label + "*", label_width), column.quantity);
      ia[column_at(columns, 1)] = n;
      ia[column_at(columns, 2)] = column.index;
    }
  }
  if (pass == 2) {
    // Leaves the file number only on each file's last column, where it ends the row: 1 1 1 2 2
    // becomes 0 0 1 0 2. The loop must run forward, because each comparison needs the next record
    // still unchanged.
    for (int32_t c = 1; c < columns; ++c)
      if (ia[column_at(c + 1, 1)] == ia[column_at(c, 1)]) ia[column_at(c, 1)] = 0;
  }
  return columns;
}

void reopen_user_curve_files() {
  for (int32_t n = 1; n <= n_user_curve_files; ++n) {
    const std::string stored(
        trim_right(std::string_view(&ca[ip_output_cdat + user_curve_path_width * int64_t{n - 1}], user_curve_path_width)));
    // The file of this run's output folder, where the dump's input archive
    // put it back, whatever folder the dumped run wrote to.
    const size_t slash = stored.find_last_of("/\\");
    // Only the part after the last separator is kept, so "old/force_12.out" is opened as
    // "force_12.out" in the current folder.
    const std::string path = output_file_names.folder + (slash == std::string::npos ? stored : stored.substr(slash + 1));
    if (!open_output_unit(user_curve_unit_base + n, path, "a"))
      report_run_time_failure("Cannot reopen the user output file " + path);
  }
}

void write_user_curve_rows() {
  int32_t c = 1;
  for (int32_t n = 1; n <= n_user_curve_files; ++n) {
    std::string row;
    bool last = false;
    // c runs on across the files, so a file's columns are read through even when its stream is
    // closed; otherwise the next file would start at the wrong record. The abscissa cannot end a
    // row, since last requires a further column.
    for (bool first = true; !last; first = false, ++c) {
      int32_t index = ia[column_at(c, 2)];
      double value = sim_time;
      if (!first || index != 0) load_curve(index, sim_time, value);
      row += exponent_field(value, 13, 5);
      last = !first && ia[column_at(c, 1)] != 0;
    }
    std::FILE* file = unit_file(n);
    if (file == nullptr) continue;
    write_output_line(file, row);
    // Flushing after each row passes it to the system at once, so rows already written do not wait
    // in the stream's buffer.
    if (std::fflush(file) != 0) check_output_units();
  }
}
