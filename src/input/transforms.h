// Transformations of included files and the small helpers of the deck
// readers.
//
// Each *INCLUDE places its file's commands by a *TRANSFORM entry (code 74);
// includes nest. Deck pass 2 keeps a list of transform events (an entry
// opened: its number; closed: its number negated; a close with nothing open:
// 0) and composes one transformation entry per event, the whole
// transformation in force at that point: translation, 3x3 matrix (column by
// column) and the summed ID offsets of nodes, elements, parts, materials and
// other definitions. An entry read by the card reader carries the number of
// the composed entry in force (its transform number; 0 means none), and
// set-up code applies that entry to what the entry defines
// (numerics/transform_entries.h, which also gives the entry layout).
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/transform_entries.h"

struct TransformEvents {
  std::vector<int32_t> events;  // event p at events[p - 1]
  int32_t composed = 0;         // composed entries written so far
  std::string title_path;       // titles of the open transformations, "A/B/"
};

// Brings the composed entries up to the event count: composes the newest
// event when it has no entry yet, and returns the ID offsets of the entry in
// force (zeros when no event exists). A *TRANSFORM whose two axes are
// parallel is reported as an input error of the entry.
void compose_transform(TransformEvents& state, int32_t offsets[5]);

// The closing event of a *TRANSFORM_END: the negated number of the innermost
// open *TRANSFORM entry, 0 when none is open.
int32_t closing_transform_event(const std::vector<int32_t>& events);

// ---- named material objects --------------------------------------------------

struct MaterialObject {
  int32_t data3 = 0;
  int32_t data4 = 0;
  std::string first_name;   // 80 characters
  std::string second_name;  // 80 characters
};

// Position (1-based, storage order) of the first object with both keys, and
// its data; 0 and object untouched when none has them.
int32_t object_lookup(int32_t key1, int32_t key2, MaterialObject& object);

// Appends an object (10 integers, 160 characters).
void object_add(int32_t key1, int32_t key2, int32_t data3, int32_t data4,
                std::string_view first_name, std::string_view second_name);

// Number of stored objects.
int32_t object_count();

// ---- deck text helpers -----------------------------------------------------

// 1-based position of the first name equal to the field's leading word (its
// first ten characters, up to a blank, comma or "("); 0 for none.
int32_t match_leading_word(std::string_view field, const std::vector<std::string_view>& names);

// The integer between the first "(" and the first ")"; 0 when there is none.
int32_t paren_integer(std::string_view text);

// Letters become lower case up to the first "%" or length characters.
void lowercase_to_percent(std::string& text, int32_t length);

// The next line of the stream (160 columns) without consuming it, left-
// adjusted when its first non-blank is "#", "$", "*" or "~". False at the end.
bool peek_next_line(std::istream& stream, std::string& line);
