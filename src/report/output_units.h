// The run's numbered output units: each open output file is kept under a
// unit number with its name, so that it can be flushed with its neighbours,
// closed with or without deletion, and listed ("--list-out").
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct OutputUnit {
  std::FILE* file = nullptr;
  std::string name;
};

inline constexpr int32_t max_output_unit = 1000;

// Units 0..max_output_unit; a unit is open while its file is not null.
inline OutputUnit output_units[max_output_unit + 1];

// The coordinate-system time-history file (written by the local coordinate
// systems), open from set-up phase 1 to the end of the run while output is
// enabled; it has no unit of its own.
inline std::FILE* coordinate_system_file = nullptr;

// Opens the unit on path: "w" creates or replaces, "a" appends. Returns false
// (and leaves the unit closed) when the file cannot be opened.
bool open_output_unit(int32_t unit, const std::string& path, const char* mode);

// Closes the unit; with remove set the file is deleted as well. A close
// that fails to write what the file still held ends the run (see below).
void close_output_unit(int32_t unit, bool remove);

// Flushes the open units first..last.
void flush_output_units(int32_t first, int32_t last);

// The flush request of the run (the command letter "f", the end of the
// run): with flag 1 flushes the attention file and units 99 to 134 and
// clears the flag; any other value leaves the flag and the files alone.
// Units that are not open are passed over.
void flush_output_units(int32_t& flag);

// Every write to an output file is checked: a row that cannot be written
// (a full or failing disk) is reported as "Error: Can not write the output
// file PATH" in the error file and ends the run with exit code 1, so that
// no gap in a time-history file goes unnoticed.
//
// Writes the text and a newline to the file of an output unit.
void write_output_line(std::FILE* file, std::string_view text);
// Stops the run when a write or flush of any open unit (or of the
// coordinate-system listing) has failed since it was opened: the rows that
// the areas write on their own units are checked here, at every history
// output time and when the run ends.
void check_output_units();

// Writes "list_out.txt": the first 40 characters of the name of every open
// unit from 100 to 199, one per line.
void list_open_output_files();

// The title block of a set-up that opens its own file: a dash line, the
// heading "title" centred in width + 2 columns with "|   id   |", the dash
// line, one "#%" line per definition (title in width characters, ID in ten)
// and a closing "#".
void write_title_block(std::FILE* file, int32_t width,
                       const std::vector<std::pair<std::string, int32_t>>& definitions);
