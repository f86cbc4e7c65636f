/*
 * Keeps the table of named parameters that expressions refer to. A *PARAMETER line is split into
 * name, optional element index, expression and quoted description; the expression is compiled into
 * the scratch slot, evaluated at once and its values stored, so definitions take effect in input
 * order. References look a name up, mark it and return its first value. reset_parameter_table has
 * to run before the others, because the seed must be parameter 1, and the listing belongs after
 * the references, because it warns of names still unmarked.
 */
#include "numerics/expression/parameters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "report/attention.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "numerics/expression/function_slots.h"
#include "state/run_control.h"

namespace {


// A name of full length has no terminating null in the table, so the scan is bounded by the field
// length.
std::string parameter_name(int32_t n) {
  const char* name = parameter_table.name[n];
  return std::string(name, strnlen(name, parameter_name_length));
}

// Does not return, so a check that calls it needs no way out of its own: append_parameter relies
// on this to keep from writing a 201st entry.
[[noreturn]] void stop_lines(std::vector<std::string> lines, bool also_run_report) {
  write_screen_lines(lines, also_run_report);
  exit_program(1);
}

[[noreturn]] void bad_parameter_line(std::string_view line) {
  stop_lines({"Error in command *PARAMETER", std::string(line.substr(0, 80))}, false);
}

// Appends a name; the table holds 200.
int32_t append_parameter(std::string_view name) {
  if (parameter_table.count == max_parameters) {
    stop_lines({"Error in command *PARAMETER",
                "More than 200 parameters: " + std::string(name)}, true);
  }
  // Entries count from 1. The field is cleared first so that a shorter name ends in a null, which
  // find_parameter tests for. The copy is not bounded here: name must fit parameter_name_length.
  const int32_t n = ++parameter_table.count;
  std::memset(parameter_table.name[n], 0, parameter_name_length);
  std::memcpy(parameter_table.name[n], name.data(), name.size());
  parameter_table.referenced[n] = 0;
  return n;
}

// Grows the segment until record n fits, then returns its start. Records lie one after another
// from n = 1, so with 80 characters each, record 3 needs 240 characters and starts at offset 160.
// The address is formed after the resize so that it refers to the enlarged segment.
char* description(int32_t n) {
  const int64_t wanted = static_cast<int64_t>(parameter_description_length) * n;
  const int64_t room = segment_room("ip_parameter_name", db_kind_c);
  if (room < wanted) db_resize_by("ip_parameter_name", 1, wanted - room, "c");
  return &ca[ip_parameter_name + static_cast<int64_t>(parameter_description_length) * (n - 1)];
}

}  // namespace

void reset_parameter_table() {
  parameter_table = ParameterTable{};
  // register_parameter writes a value but no length or row count, so the seed gets them here; the
  // listing skips an entry of length below 1.
  parameter_table.length[1] = 1;
  parameter_table.rows[1] = 1;
  register_parameter("seed", 1.0);
}

int32_t find_parameter(std::string_view name) {
  if (name.empty() || name.size() > static_cast<size_t>(parameter_name_length)) return 0;
  for (int32_t n = 1; n <= parameter_table.count; ++n) {
    const char* stored = parameter_table.name[n];
    // Equal leading bytes are not enough, as "ab" would then match a stored "abc": the stored name
    // must also end there. A full-length name has no room for a null and matches on its bytes
    // alone.
    if (std::memcmp(stored, name.data(), name.size()) != 0) continue;
    if (name.size() == static_cast<size_t>(parameter_name_length) || stored[name.size()] == 0) return n;
  }
  return 0;
}

void mark_parameter_referenced(int32_t n) {
  if (n < 1 || n > max_parameters) return;
  // Several threads may mark the same parameter at once. The flag is only ever set to 1 here, so
  // the store must be atomic but needs no ordering.
  std::atomic_ref<int32_t>(parameter_table.referenced[n]).store(1, std::memory_order_relaxed);
}

void register_parameter(std::string_view name_text, double value) {
  // The name is sought in the first 40 characters and ends at a blank or before the 40th: "%seed "
  // gives "seed". A name already in the table has its first value overwritten.
  const std::string_view field = name_text.substr(0, std::min<size_t>(name_text.size(), 40));
  size_t start = 0;
  while (start < field.size() && (field[start] == '%' || field[start] == ' ')) ++start;
  size_t end = start;
  while (end < field.size() && end < 39 && field[end] != ' ') ++end;
  const std::string_view name = field.substr(start, end - start);
  int32_t n = find_parameter(name);
  if (n == 0) n = append_parameter(name);
  parameter_table.value[parameter_position(n, 1)] = value;
}

void parameter_reference_value(std::string_view text, int32_t& position, int32_t expression_start,
                               int32_t last, double& value, int32_t mode) {
  std::string name;
  // position is 1-based and enters on the character before the name; it leaves on the last
  // character of the name. In "2*%ab+1" it goes from 3 to 5. If no name character follows, it
  // stays and the empty name counts as undefined.
  int32_t p = position + 1;
  while (p <= last && p <= static_cast<int32_t>(text.size()) && is_parameter_name_character(text[p - 1])) {
    name.push_back(text[p - 1]);
    ++p;
  }
  position = p - 1;
  const auto expression = [&] {
    const int32_t from = std::max(expression_start, 1);
    const int32_t to = std::min<int32_t>(last, static_cast<int32_t>(text.size()));
    return "       Expression " + std::string(text.substr(from - 1, std::max(to - from + 1, 0)));
  };
  // Tested before the look-up, which returns 0 for an overlong name as well and would let it pass
  // as merely undefined.
  if (name.size() > static_cast<size_t>(parameter_name_length)) {
    stop_lines({"", "", "Error: Invalid parameter in expression", expression()}, true);
  }
  const int32_t n = find_parameter(name);
  // Mode 1 stops and quotes the expression, mode 2 stops with the name alone, and other modes
  // carry on with the value 0.
  if (n == 0) {
    if (mode == 1) {
      stop_lines({"", "", "Error: Undefined parameter in expression", expression(),
                  "       Parameter  " + name}, true);
    }
    if (mode == 2) stop_lines({"", "", "Error: Undefined parameter", "       Parameter  " + name}, true);
    value = 0.0;
    return;
  }
  mark_parameter_referenced(n);
  // A reference yields element 1, also when the parameter holds a list.
  value = parameter_table.value[parameter_position(n, 1)];
}

void parameter_name_store(int32_t n, std::string_view line, int32_t first_quote,
                          int32_t last_quote) {
  char* text = description(n);
  // Both quote positions are 1-based and excluded: quotes at 10 and 14 store positions 11 to 13.
  for (int32_t p = first_quote + 1, k = 0; p < last_quote && k < parameter_description_length; ++p, ++k) {
    text[k] = line[p - 1];
  }
}

std::string parameter_name_fetch(int32_t n) {
  // Returns the whole record, padding included, so the caller has to trim it.
  return std::string(description(n), parameter_description_length);
}

void read_parameter_line(std::string_view line, int32_t quantity_code, int32_t transform_index,
                         int32_t unit_system) {
  const size_t length = line.size();
  size_t start = 0;
  while (start < length && (line[start] == '%' || line[start] == ' ' || line[start] == '[')) ++start;
  if (start >= length) bad_parameter_line(line);
  size_t end = start;
  while (end < length && line[end] != ' ' && line[end] != '=' && line[end] != '\t') ++end;
  // The name must be followed by a blank, "=" or tab; a line that ends with the name is refused.
  if (end >= length) bad_parameter_line(line);
  std::string name(line.substr(start, end - start));

  // An element index in brackets: c(3) or c(12).
  int32_t element = 0;
  const size_t open = name.rfind('('), close = name.rfind(')');
  if (open != std::string::npos && close != std::string::npos && open < close) {
    const std::string digits = name.substr(open + 1, close - open - 1);
    // Two digits at most keep std::stoi within range, so c(100) is refused here, while c(51) fails
    // the range test below.
    const bool numeric = !digits.empty() && digits.size() <= 2 &&
                         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!numeric) {
      stop_lines({"Error in command *PARAMETER", "Invalid element index: " + std::string(line.substr(0, 80))}, true);
    }
    element = std::stoi(digits);
    if (element < 1 || element > max_parameter_elements) {
      stop_lines({"Error in command *PARAMETER",
                  "Element index above 50: " + std::string(line.substr(0, 80))}, true);
    }
    // Cuts the index off, so c(12) becomes element 12 of the parameter c.
    name.resize(open);
  }
  if (name.empty() || name.size() > static_cast<size_t>(parameter_name_length)) bad_parameter_line(line);
  int32_t n = find_parameter(name);
  if (n == 0) n = append_parameter(name);

  // The expression: after the first "=", up to the first "#" or double quote.
  const size_t equal = line.find('=');
  std::string text(line);
  int32_t first = 0, last = static_cast<int32_t>(length);
  if (equal != std::string::npos) {
    // The compiler takes 1-based inclusive positions, while find counts from 0. In "a = 5 # x" the
    // "=" has index 2, so first is 4, and "#" has index 6, so last is 6, the position just before
    // it.
    first = static_cast<int32_t>(equal) + 2;
    const size_t stop = line.find_first_of("#\"", equal + 1);
    if (stop != std::string::npos) last = static_cast<int32_t>(stop);
  }
  int32_t level = 0, special = 0;
  compile_function_slot(scratch_slot, text, first, last, level, special, 0, transform_index, 0);
  // These counts are shared with other evaluations and are read below as the number of values and
  // rows, so they are cleared before the call.
  expression_value_count = 0;
  expression_group_count = 0;
  double values[max_tokens] = {};
  EvaluationOutput output{values, {}};
  evaluate_function(scratch_slot, output, 0, 0);

  parameter_table.quantity[n] = quantity_code;
  parameter_table.unit_system[n] = unit_system;
  if (element > 0) {
    // An indexed line stores one value and can only lengthen the list: c(3) followed by c(1)
    // leaves the length at 3.
    parameter_table.value[parameter_position(n, element)] = values[0];
    parameter_table.length[n] = std::max(parameter_table.length[n], element);
  } else {
    // Must precede the copy, since a parameter has room for 50 values.
    if (expression_value_count > max_parameter_elements) {
      stop_lines({"Error in command *PARAMETER",
                  "More than 50 values: " + std::string(line.substr(0, 80))}, true);
    }
    // A plain definition replaces the length, so a shorter list hides values left from a longer
    // one.
    parameter_table.length[n] = expression_value_count;
    parameter_table.rows[n] = expression_group_count;
    for (int32_t k = 1; k <= expression_value_count; ++k)
      parameter_table.value[parameter_position(n, k)] = values[k - 1];
  }
  const size_t q1 = line.find('"'), q2 = line.rfind('"');
  // The outermost quotes delimit the description, so quotes inside it are kept. A single quote
  // gives q1 equal to q2 and no description.
  if (q1 != std::string::npos && q2 != q1) {
    if (q2 - q1 - 1 > static_cast<size_t>(parameter_description_length)) {
      stop_lines({"Error in command *PARAMETER",
                  "Description longer than 80 characters: " + std::string(line.substr(0, 80))}, true);
    }
    parameter_name_store(n, line, static_cast<int32_t>(q1) + 1, static_cast<int32_t>(q2) + 1);
  }
}

void read_parameter_command(ParameterLineSource& source, int32_t transform_index,
                            int32_t unit_system) {
  std::string line;
  while (source.peek(line)) {
    // Also true of an empty line, so line[0] exists below. A blank line or the start of another
    // command is only peeked at and stays in the source for the next reader.
    if (line.find_first_not_of(' ') == std::string::npos) return;
    if (line[0] == '*' || line[0] == '~') return;
    source.consume();
    if (line[0] == '#' || line[0] == '$') continue;
    read_parameter_line(line, source.quantity_code(line), transform_index, unit_system);
  }
}

std::string integer_to_text13(int32_t value) {
  char buffer[32];
  // A blank takes the place of the sign, so digits line up: 7 becomes " 7" and -7 stays "-7", both
  // padded to 13.
  std::snprintf(buffer, sizeof buffer, value < 0 ? "%d" : " %d", value);
  std::string text(buffer);
  text.resize(13, ' ');
  return text;
}

std::string real_to_text13(double value) {
  const double magnitude = std::fabs(value);
  std::string digits;
  char buffer[64];
  if ((magnitude > 9.999999747378752e-6 && magnitude < 1e5) || value == 0.0) {
    // Fewer decimals are used as the number grows: 123.456 has log10 of about 2.09, which gives 4
    // decimals, "123.4560", and "123.456" once the zeros are stripped. Zero is treated as 1e-5 to
    // keep log10 finite and prints as "0.". At least one decimal guarantees a point, where the
    // stripping stops, so 100 becomes "100." and not "1".
    int32_t d = static_cast<int32_t>(std::trunc(7.0 - std::log10(std::max(magnitude, 1e-5))));
    d = std::clamp(d, 1, 8);
    std::snprintf(buffer, sizeof buffer, "%.*f", d, magnitude);
    digits = buffer;
    while (digits.back() == '0') digits.pop_back();
  } else {
    std::snprintf(buffer, sizeof buffer, "%.3E", magnitude);
    digits = buffer;
  }
  std::string text = (value < 0.0 ? "-" : " ") + digits;
  text.resize(13, ' ');
  return text;
}

void list_command_file_parameters() {
  if (parameter_table.count == 0) return;
  const std::string title = "[ COMMAND FILE PARAMETERS ]";
  const std::string heading = "  PARAMETER                   VALUE       DESCRIPTION";
  report_text(title, "", static_cast<int32_t>(title.size()));
  report_blank_line();
  report_text(heading, "", static_cast<int32_t>(heading.size()));
  bool attention_written = false;
  for (int32_t n = 1; n <= parameter_table.count; ++n) {
    const int32_t length = parameter_table.length[n];
    if (length < 1) continue;
    // One form serves the whole parameter: a single fraction turns the list to reals, so 1 and 2.5
    // print as "1." and "2.5".
    bool integers = true;
    for (int32_t k = 1; k <= length; ++k) {
      const double v = parameter_table.value[parameter_position(n, k)];
      // The magnitude, not the value: a large negative whole number does
      // not fit the integer form.
      if (!(std::fabs(v) < 10000.0) || v != std::trunc(v)) integers = false;
    }
    // A parameter built from indexed lines may have no row count and is then shown as one row.
    const int32_t rows = std::max(parameter_table.rows[n], 1);
    const int32_t columns = std::max(length / rows, 1);
    const std::string name = parameter_name(n);
    std::string text = parameter_name_fetch(n);
    const bool has_text = text.find_first_not_of(' ') != std::string::npos &&
                          text.find_first_not_of(std::string(1, '\0')) != std::string::npos;
    for (int32_t k = 1; k <= length; ++k) {
      const double v = parameter_table.value[parameter_position(n, k)];
      const std::string value_text =
          integers ? integer_to_text13(static_cast<int32_t>(std::lround(v))) : real_to_text13(v);
      std::string label = "  " + name;
      if (n != 1 && length > 1) {
        // Values are numbered row by row: with 6 values in 2 rows there are 3 columns, and k = 5
        // gives r = 2, c = 2, shown as "(2,2)".
        const int32_t r = (k - 1) / columns + 1, c = k - (r - 1) * columns;
        label += rows == 1 ? "(" + std::to_string(c) + ")"
                           : "(" + std::to_string(r) + "," + std::to_string(c) + ")";
      }
      std::string row = label;
      // Pads or cuts the label to 29 characters so that the values line up.
      row.resize(29, ' ');
      row += value_text;
      if (n == 1) {
        row += "seed to random number generator";
      } else if (k == 1 && has_text) {
        row += text;
      }
      while (!row.empty() && (row.back() == ' ' || row.back() == '\0')) row.pop_back();
      report_text(row, "", static_cast<int32_t>(row.size()));
      // The built-in seed (parameter 1) exists in every run; only parameters
      // a deck defines can be left unreferenced by it.
      if (n != 1 && parameter_table.referenced[n] == 0) {
        // The heading is written before the first unreferenced name, so a deck that uses its
        // parameters gets none.
        if (!attention_written) {
          const std::string heading = "List of unreferenced command file parameters:";
          attention_text(heading, "", static_cast<int32_t>(heading.size()), 0);
          attention_written = true;
        }
        attention_text(" ", "  " + name, 1, 40);
        warning_flags[22] = 1;
      }
    }
  }
  report_blank_line();
  if (attention_written) attention_blank_line();
}
