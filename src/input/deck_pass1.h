// Deck pass 1: reads the input files named on the command line, follows
// their *INCLUDE files, drops comments and brace blocks, applies the "~"
// directives and *PARAMETER lines, rewrites symbolic words and legacy
// element cards, and stores what remains as the pre-processed deck with
// the file and line of every card. Lists the files read in the run report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TopLevelFile {
  std::string name;    // as written on the command line
  std::string folder;  // the name up to and including its last "/" or "\"
};

// The folder part of a command-line file name.
std::string top_level_folder(std::string_view name);

inline constexpr int32_t max_include_levels = 79;

// How the last top-level deck ended when it ended at the end of its file
// (no *END) while a keyword's data cards were being read, as a deck cut off
// would: that keyword and the file index and line of its last data card.
// The keyword is empty when the deck ended otherwise.
struct DeckCutOff {
  std::string keyword;
  int32_t file_index = 0;
  int32_t line = 0;
};
inline DeckCutOff deck_cut_off;

void deck_preprocess(const std::vector<TopLevelFile>& files);

// Creates the segments the deck readers write (the scratch function slot,
// the parameter descriptions, the transformation entries, ...) and fills the
// quantity tables of the unit blocks. Pass 1 calls it at its start.
void size_deck_segments();

// What pass 1 calls at its start to size its segments: size_deck_segments.
// A caller that reads one deck after another in one process (the deck
// fuzzer) may put back the database as the first sizing left it instead, as
// long as the result is the same.
inline void (*deck_segment_sizing)() = size_deck_segments;

// The "[ INPUT FILES ]" entries: each distinct file name once, followed by
// " [N]" when it was read N > 1 times.
std::vector<std::string> input_files_entries();
