// The tabulation files of curves and functions ("curve_000042.out",
// "function_000042.out" in the output folder).
//
// A file starts with two header lines, "#." and the abscissa's label, "#!"
// and the ordinate's label, each label the quantity's name and unit in the
// run's unit system in braces ("#.x {Time [s]}"); then one row per point:
// a blank and two numbers, each in 15 columns with 6 digits after the point.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Path of the tabulation file: the output folder, then stem ("curve_000000"
// or "function_000000") with the ID's digits written over its last digits,
// then ".out" (ID 42: curve_000042.out; ID 1100001: curve1100001.out).
std::string tabulation_file_name(std::string_view stem, int32_t id);

// Header line: text up to its "*", a blank and the label of the quantity.
// A quantity without a name (0, 11, above 30) gives the text alone.
std::string curve_header_line(std::string_view text, int32_t quantity);

// One row of a tabulation file.
std::string tabulation_row(double x, double y);

// Writes a whole tabulation file (replacing an old one): the two header
// lines and the rows of pairs first..last of ip_lc_val (none when last <
// first). Nothing is written while output is disabled.
void write_tabulation_file(const std::string& path, std::string_view abscissa_text,
                           int32_t abscissa_quantity, std::string_view ordinate_text,
                           int32_t ordinate_quantity, int32_t first, int32_t last);

// Appends one row to an existing tabulation file.
void append_tabulation_row(const std::string& path, double x, double y);
