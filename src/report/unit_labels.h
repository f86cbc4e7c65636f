// Unit labels of time-history header lines: the unit of a quantity in a
// unit system, in square brackets and followed by the closing brace of the
// label, joined to a caller's name ("#.{Crush length" + " [mm]}").
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// The text of name before its "*" without trailing blanks, one blank, and
// the unit text of the quantity code (1 to 30) in the unit system (1 to 7),
// at most 80 characters. Quantity 11 and codes outside 1 to 30 have no unit
// text; a unit system outside 1 to 7 gives "}" alone where the unit depends
// on the system.
std::string unit_label(int32_t quantity, int32_t unit_system, std::string_view name);

// The name of a quantity code 1 to 30 in header labels ("Energy", "Moment");
// empty for code 11 and codes outside 1 to 30.
std::string_view quantity_header_name(int32_t quantity);

// The label of a time-history header line: "{", the quantity's name, " [",
// its unit in the unit system, "]}" ("{Energy [mJ]}"); without the unit part
// ("{Energy}") for a unit system outside 1 to 7 unless the unit is the same
// in all of them ("{Rotation [rad]}"). Code 100 is "{Time [s]}" in every
// system. Codes 11, 15, 31 to 99, 0, negative codes and codes above 100
// have no label: the result is empty.
std::string label_for_quantity(int32_t quantity, int32_t unit_system);

// One header line of a time-history file: text up to its first "*" (all of
// it when there is none), a blank and the quantity's label (at most 40
// characters), without trailing blanks: "#! Internal - elastic energy
// {Energy [J]}", or "#$ Node id" for a code without a label.
std::string curve_header_line(std::string_view text, int32_t quantity, int32_t unit_system);

// Writes unit_label of the run's unit system, without trailing blanks, as
// one line to file.
void write_function_curve_header(std::FILE* file, std::string_view name, int32_t quantity,
                                 int32_t run_unit_system);
