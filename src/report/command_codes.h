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

// Codes of error reports that name no keyword of their own.
inline constexpr int32_t code_parameter = 10000;        // expression or *PARAMETER line
inline constexpr int32_t code_silent = 20000;           // reports nothing
inline constexpr int32_t code_invalid_command = 30000;  // a card that is no keyword
inline constexpr int32_t code_include = 40000;          // deck pass 1: *INCLUDE
inline constexpr int32_t code_mat_library = 40001;      // deck pass 1: *MAT_LIBRARY
inline constexpr int32_t code_element_solid = 40002;    // deck pass 1: *ELEMENT_SOLID
inline constexpr int32_t code_mat_object = 40003;       // deck pass 1: *MAT_OBJECT

// Command codes of the keywords that several files name.
inline constexpr int32_t command_node = 1;
inline constexpr int32_t command_material = 9;
inline constexpr int32_t command_part = 10;
inline constexpr int32_t command_set_part = 11;
inline constexpr int32_t command_time = 21;
inline constexpr int32_t command_curve = 23;
inline constexpr int32_t command_contact_legacy = 25;
inline constexpr int32_t command_gpu = 30;
inline constexpr int32_t command_output = 36;
inline constexpr int32_t command_coordinate_system = 38;
inline constexpr int32_t command_debug = 42;
inline constexpr int32_t command_smp = 43;
inline constexpr int32_t command_sph_fluid = 47;
inline constexpr int32_t command_path = 62;
inline constexpr int32_t command_output_state = 68;
inline constexpr int32_t command_transform = 74;
inline constexpr int32_t command_function = 76;
inline constexpr int32_t command_unit_system = 82;
inline constexpr int32_t command_analysis_type = 94;  // also *ANALYSIS_EXPLICIT
inline constexpr int32_t command_gpu_device = 101;
inline constexpr int32_t command_gpu_priority = 103;
inline constexpr int32_t command_contact = 110;
inline constexpr int32_t command_add_mass = 113;
inline constexpr int32_t command_beta = 115;
inline constexpr int32_t command_speed = 119;
inline constexpr int32_t command_contact_rebar = 121;
inline constexpr int32_t command_velocity_cap = 130;
inline constexpr int32_t command_kwil = 138;
inline constexpr int32_t command_output_user = 141;
inline constexpr int32_t command_transform_end = 142;
inline constexpr int32_t command_table = 145;
inline constexpr int32_t command_map = 149;
inline constexpr int32_t command_gpu_advanced = 150;
inline constexpr int32_t command_vorteq = 154;
inline constexpr int32_t command_specimen = 155;

// *OUTPUT_SECTION and *ORLU_TEMBA share the number 157 in the deck's code
// table, with different card layouts. *OUTPUT_SECTION keeps 157 (the section
// output set-up reads it); *ORLU_TEMBA is stored under this free slot so the
// two never mix their entries. Error reports name each by its keyword.
inline constexpr int32_t code_orlu_temba = 158;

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

// As match_keyword, and reports an unknown or obsolete keyword as an input
// error under code 30000 at the card's file and line; such a report ends the
// run (also in pre-processing mode).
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
