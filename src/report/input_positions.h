// Where a deck entry stands: the input file and line that deck pass 2
// recorded for each entry of each command, and the names of the input files
// that deck pass 1 opened.
#pragma once

#include <cstdint>
#include <string>

struct EntryPosition {
  int32_t file_index = 0;  // 0: unknown
  int32_t line = 0;
};

// Recorded position of entry entry_index (1-based) of the command whose
// positions are kept under position_code; zeros when nothing is recorded
// there.
EntryPosition entry_position(int32_t position_code, int32_t entry_index);

// Name of input file file_index (1-based), 100 characters, blank-padded;
// blanks for an index without a file.
std::string input_file_name(int32_t file_index);
