// Writers of the report files. The set-up routines describe the model in the
// run report "kestova.info" through these: a bracketed section title, then
// label lines (a label in a field of label_width columns, the value directly
// behind it), integer tables and compacted ID lists. A few integer and real
// arrays go to the binary report "kestova.bnfo", and the checks of
// suspicious input write to the attention file "kestova.att".
//
// A label shorter than its field is preceded by blanks, a longer one is cut.
// When a number's text begins with a minus sign the label field is one
// column narrower, so the first digit stays in column label_width + 1.
// Nothing is written while output_enabled is 0.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// While 1, the label writers of the run report (report_int, report_real,
// report_text) write nothing; set around parts of the material report.
inline int32_t report_suppress = 0;

// ---- run report -----------------------------------------------------------

void report_blank_line();

// value_width not 0: label and the integer; value_width 0: the label alone
// in its field (a section title), or an empty line when label_width is 0 too.
void report_int(std::string_view label, int32_t value, int32_t label_width, int32_t value_width);

// Label and the real written by its magnitude (real_text_by_magnitude).
void report_real(std::string_view label, double value, int32_t label_width);

// Label and the values in scientific form, each in a field of 12 columns,
// the first left-adjusted.
void report_real_list(std::string_view label, std::span<const double> values,
                      int32_t label_width);

// Label and the text without surrounding blanks (at most 160 characters); a
// blank text writes the label alone. The run report is flushed afterwards.
void report_text(std::string_view label, std::string_view text, int32_t label_width);

// values(first) to values(last) (1-based; backwards when first > last),
// eight to a row, each right-adjusted in 10 columns. mode 1 writes the user
// ID of each node index; a mode other than 0 or 1, or last 0, writes nothing.
void report_int_table(std::span<const int32_t> values, int32_t first, int32_t last, int32_t mode);

// values(first) to values(last) as compacted ranges ("1..3, 7"), lines of
// about 70 characters; as_node_ids 1 writes node user IDs for node indices.
void report_id_ranges(std::span<const int32_t> values, int32_t first, int32_t last,
                      int32_t as_node_ids);

// Text of a real by its magnitude: fixed with 1 to 8 decimals (trailing
// zeros removed, one kept) for 1e-5 < |value| < 10000 and 0, scientific
// (1.2346E+04) otherwise. Used by report_real.
std::string real_text_by_magnitude(double value);

// Writes text lines to the screen (standard output, flushed) and, when
// also_run_report is set and output is on, to the run report. A text line
// gets one leading blank; an empty line stays empty.
void write_screen_lines(std::span<const std::string> lines, bool also_run_report);

// ---- binary report --------------------------------------------------------

// One sequential record: byte count, key, id, the values, byte count (all
// little-endian). An empty span writes key and id only.
void report_bin_ints(int32_t key, int32_t id, std::span<const int32_t> values);
void report_bin_doubles(int32_t key, int32_t id, std::span<const double> values);
void report_bin_floats(int32_t key, int32_t id, std::span<const float> values);
// The same record of count integers, filled a piece at a time: fill(first,
// piece) puts values first .. first + size - 1 (0-based) into piece. A long
// record so needs no array of its own. Nothing is filled while the binary
// report is not written.
void report_bin_ints_in_pieces(int32_t key, int32_t id, int64_t count,
                               const std::function<void(int64_t, std::span<int32_t>)>& fill);

// ---- attention file -------------------------------------------------------
// The value is written in a field of value_width columns (cut, or followed
// by blanks). report_suppress does not apply.

void attention_blank_line();

// value_width 0: as report_int.
void attention_int(std::string_view label, int32_t value, int32_t label_width,
                   int32_t value_width);

// Fixed with 8 decimals for 1e-5 <= value < 1 and for 0, scientific otherwise.
void attention_real(std::string_view label, double value, int32_t label_width,
                    int32_t value_width);

// The text as passed; the label field is never narrowed.
void attention_text(std::string_view label, std::string_view text, int32_t label_width,
                    int32_t value_width);

// Writes the date stamp of the current local time (date_stamp_line) to the
// run report.
void write_date_stamp();
