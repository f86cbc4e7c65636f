// The command codes of the deck keywords: which code a keyword card gives,
// the family code of the subtype commands, and the name under which error
// reports print a code.
//
// Codes 1 to 157 are the keywords' codes and the slots of the per-command
// records. Eight commands carry a subtype (the material model of *MAT_...,
// the shape of *GEOMETRY_..., ...); their family code, base plus subtype, is
// used only by the error reporter and the unit tables, while their entries
// are stored under the plain code (a *MAT_METAL entry under 9, subtype 3).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/command_codes.h"

// The keyword name printed in error reports for a command, family or pseudo
// code: the table's name where it gives one, else the keyword the code is
// read from; empty for a code no keyword has.
std::string reported_name(int32_t code);

// The keyword word a plain command code is read from ("COMPONENT" for the
// component family); empty for a code no keyword has. For messages about a
// command whose reported name is blank.
std::string keyword_word(int32_t code);

// The code under which deck positions of a code's entries are kept: the
// plain command code for a family code, the code itself otherwise.
int32_t position_code(int32_t code);

enum class KeywordKind {
  command,       // a data-carrying keyword: command_code, family_code, subtype
  parameter,     // *PARAMETER: its lines go to the parameter reader
  keyword,       // *KEYWORD: skipped
  include,       // *INCLUDE: skipped (pass 1 has read the file)
  end,           // *END: ends the deck
  repeat_cycle,  // *REPEAT_CYCLE: sets a repeat-cycle counter
  obsolete,      // a refused old keyword; message_code says which
  unknown,       // no keyword: message_code 133
};

struct KeywordMatch {
  KeywordKind kind = KeywordKind::unknown;
  int32_t command_code = 0;  // code_invalid_command for obsolete and unknown cards
  int32_t family_code = 0;   // base plus subtype, or command_code
  int32_t subtype = -1;      // -1: the keyword sets no subtype
  int32_t message_code = 0;  // 133 or 241 to 243 for refused cards
};

// Matches a keyword card ("*" in column 1, the keyword from column 2, upper
// or lower case) to its command. Candidates are tried in ascending order of
// their codes; a whole keyword must be followed by blanks up to column 80,
// a prefix keyword accepts anything behind it.
KeywordMatch match_keyword(std::string_view card);

// The word a keyword card holds: from column 2 to the first blank or comma,
// upper case.
std::string keyword_card_word(std::string_view card);

// The known keyword nearest to a word: the fewest letters to change, add or
// drop; of equally near ones the first the reader tries.
std::string nearest_keyword(std::string_view word);

// As match_keyword, and reports an unknown keyword (naming its word and the
// nearest known keyword) or an obsolete one as an input error at the card's
// file and line; such a report ends the run (also in pre-processing mode).
KeywordMatch identify_keyword(std::string_view card, int32_t file_index, int32_t line);

// A keyword the deck reader knows, for the keyword reference: every word in
// the order the reader tries them.
struct KnownKeyword {
  std::string name;           // "NODE"; a subtype command with its word: "MAT_ELASTIC"
  KeywordKind kind = KeywordKind::command;
  int32_t command_code = 0;   // 0 for the cards that carry no data
  int32_t family_code = 0;    // base plus subtype, or the command code
  int32_t subtype = -1;       // -1: the keyword sets no subtype
  bool prefix = false;        // a longer word that begins with it is the same keyword
  int32_t message_code = 0;   // the message of an obsolete keyword
};
std::vector<KnownKeyword> known_keywords();
