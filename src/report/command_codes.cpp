/*
 * Turns the keyword card of a deck entry into a command code, and codes back into names for
 * messages. One constant table, candidates, drives both directions: match_keyword walks it through
 * try_candidate and takes the first row that fits, while reported_name, keyword_word and
 * known_keywords read the rows back. identify_keyword adds the reporting and hands refused cards
 * to the input error functions, with a suggestion that nearest_keyword picks from the list of
 * known_keywords. Because the first fit wins, the order of the rows and the match rule of each row
 * together decide what a card means.
 */
#include "report/command_codes.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <string>
#include <vector>

#include "report/input_errors.h"

namespace {

// How strictly the text behind a table word is examined. The choice matters where one word begins
// another: PARAMETER is whole, so *PARAMETER_RANGE_BOOL passes it by and reaches code 137. PBLAST
// wants one blank, so *PBLAST_DETONATION goes on to code 57, while other text may still follow
// behind the blank.
enum class Match : uint8_t {
  whole,        // followed by blanks up to column 80
  prefix,       // anything may follow
  blank_after,  // followed by one blank
};

// One subtype word of a subtype command; it starts in the column after the
// command word and its separator.
struct SubtypeWord {
  // Must be upper case: word_matches folds the card to upper case but compares this word as it
  // stands.
  std::string_view word;
  Match match;
  // Two words may share a subtype, as HJC_CONCRETE and JHC_CONCRETE share 21; a name looked up
  // from the code is then that of the first.
  int32_t subtype;
};

// What a command with subtype words does when its word is not in its list.
enum class OtherWord : uint8_t {
  refuse,           // the card is no keyword of this command
  plain_or_refuse,  // nothing behind the command word: no subtype; else refuse
  accept_as_zero,   // any text behind the command word: subtype 0
};

// One row of the keyword table. Rows and helper functions fill the fields by position and leave
// the rest to the defaults, so a field inserted in the middle would shift the values of existing
// rows. Without a words list, word and match alone decide. With a list, match is not consulted and
// the subtype comes from the list or from other_word.
struct Candidate {
  int32_t code;
  std::string_view word;
  Match match = Match::whole;
  int32_t subtype = -1;
  int32_t family_base = 0;  // 0: the family code is the command code
  KeywordKind kind = KeywordKind::command;
  int32_t message_code = 0;
  std::span<const SubtypeWord> words = {};  // set for commands with subtype words
  OtherWord other_word = OtherWord::refuse;
  // The skipped column may hold any character, so *MAT_METAL and *MAT METAL both give subtype 3.
  bool skip_separator = true;  // one unexamined column between command and subtype word
};

constexpr Match W = Match::whole;
constexpr Match P = Match::prefix;

// Tried from top to bottom. A short word that begins a later one is whole: *MAT_ORTHOTROPIC_2
// fails at ORTHOTROPIC (9) because of the text behind it and goes on to its own entry (25). As a
// prefix, the short word would take that card first.
constexpr SubtypeWord material_words[] = {
    {"ELASTIC", W, 1},           {"JC", W, 2},
    {"METAL", W, 3},             {"RIGID", W, 4},
    {"FORMING", W, 6},           {"GRANULAR", W, 7},
    {"FLUID", P, 8},             {"ORTHOTROPIC", W, 9},
    {"USER_1", W, 10},           {"USER_2", P, 11},
    {"USER_3", P, 12},           {"USER_4", P, 13},
    {"USER_5", P, 14},           {"USER_6", P, 15},
    {"USER_7", P, 16},           {"USER_8", P, 17},
    {"USER_9", P, 18},           {"USER_JS", P, 19},
    {"JH_CERAMIC", P, 20},       {"HJC_CONCRETE", P, 21},
    {"JHC_CONCRETE", P, 21},     {"FOAM", P, 22},
    {"COMPOSITE_DAMAGE", P, 23}, {"CREEP", P, 24},
    {"ORTHOTROPIC_2", P, 25},    {"MULTILAYER_ORTHOTROPIC", P, 26},
    {"GRANULAR_CAP", P, 27},     {"MOONEY_RIVLIN", P, 28},
    {"JC_FIELD", P, 29},         {"TISSUE_DISPERSED", P, 30},
    {"CERAMIC", P, 31},          {"VISCO_PLASTIC", P, 32},
    {"FORMING_R", P, 33},        {"CONCRETE", W, 34},
    {"CABLE", P, 35},            {"COMPOSITE", W, 36},
    {"COMPOSITE_WOVEN", W, 37},  {"REBAR", W, 38},
    {"POWDER_BURN", W, 39},      {"BERGSTROM_BOYCE", W, 40},
    {"ZA", W, 41},               {"HOEK_BROWN", W, 42},
    {"HYBRIX", W, 43},           {"FABRIC", W, 44},
    {"VISCOUS_FOAM", W, 45},     {"LEE_TARVER", W, 46},
    {"GLASS", W, 47},            {"TRIP", W, 48},
    {"MCC", W, 49},              {"HSS", W, 50},
    {"CONCRETE_2018", W, 51},    {"TERVANE", W, 52},
};

// Subtypes start at 0 here, so the family base is 4001 and not 4000: FIXED gives 4001 and POINT
// 4004. A family code of 4000 would not be mapped back to command 38, since position_code leaves
// multiples of 1000 as they are.
constexpr SubtypeWord coordinate_system_words[] = {
    {"FIXED", P, 0}, {"VECTOR", P, 0}, {"NODE", P, 1}, {"CYLINDRICAL", P, 2}, {"POINT", P, 3},
};

// CYLINDER and PIPE share subtype 3, so a *GEOMETRY_PIPE card has family code 3003 and is reported
// as GEOMETRY_CYLINDER, the first word with that subtype.
constexpr SubtypeWord geometry_words[] = {
    {"BOX", P, 1},       {"SPHERE", P, 2},     {"CYLINDER", P, 3},        {"PIPE", P, 3},
    {"EFP", P, 4},       {"SEED_NODE", P, 5},  {"PART", P, 6},            {"SPECIMEN", P, 7},
    {"SEED_COORDINATE", P, 8}, {"PLANE", P, 9}, {"COMBINE", P, 10},
};

constexpr SubtypeWord eos_words[] = {
    {"GRUNEISEN", P, 1}, {"POLYNOMIAL", P, 2}, {"TAIT", P, 3}, {"JWL", P, 4}, {"TILLOTSON", P, 5},
};

// STATIC gives subtype 1; through accept_as_zero any other text behind FUNCTION, or none, gives 0.
constexpr SubtypeWord function_words[] = {{"STATIC", P, 1}};

// CL and KES are whole because longer words begin with them: *PROP_DAMAGE_CL_ANISOTROPIC must pass
// subtype 2 to reach 9.
constexpr SubtypeWord damage_words[] = {
    {"JC", P, 1},           {"CL", W, 2},
    {"KES_ISO", P, 3},      {"KES_GENERAL", P, 4},
    {"STRAIN", P, 5},       {"KES", W, 6},
    {"MTSB", P, 7},         {"BRITTLE", P, 8},
    {"CL_ANISOTROPIC", W, 9}, {"CL_0_45_90", W, 10},
    {"ADIABATIC_SHEAR_BAND", W, 11}, {"HC", W, 12},
    {"XW", W, 13},
};

constexpr SubtypeWord merge_failure_words[] = {
    {"COHESIVE", P, 1}, {"FORCE", P, 2}, {"FUNCTION", W, 3},
};

// The family base of this command is 0, so both words keep 85 as family code and differ only in
// the subtype.
constexpr SubtypeWord detonation_words[] = {{"NODE", P, 1}, {"COORDINATE", P, 2}};

// *COMPONENT_REBAR is not a component kind: it has a code of its own (117).
constexpr SubtypeWord component_words[] = {
    {"BOX", W, 1}, {"SPHERE", P, 2}, {"BOLT", P, 3}, {"PIPE", P, 4}, {"CYLINDER", P, 5},
    {"BOX_IRREGULAR", P, 6},
};

// The command word of this family ends in the underscore itself, so no separator is skipped: its
// 27 characters fill columns 2 to 28 and WRAP is looked for at column 29. The keyword without the
// last underscore is a row of its own, code 96.
constexpr SubtypeWord material_direction_words[] = {{"WRAP", W, 1}, {"VECTOR", W, 2}};

// Makes a row that is recognised only to be refused. Its code serves the table; the match itself
// carries code_invalid_command, and message_code selects the text that identify_keyword reports.
constexpr Candidate obsolete(int32_t code, std::string_view word, Match match,
                             int32_t message_code) {
  return {code, word, match, -1, 0, KeywordKind::obsolete, message_code};
}

// Makes a row whose subtype is read from a word list. plain_or_refuse can yield subtype -1, so it
// goes together with family_base 0; with another base the family code would come out as base minus
// 1.
constexpr Candidate with_words(int32_t code, std::string_view word, int32_t family_base,
                               std::span<const SubtypeWord> words,
                               OtherWord other_word = OtherWord::refuse,
                               bool skip_separator = true) {
  return {code, word, Match::prefix, -1, family_base, KeywordKind::command, 0,
          words, other_word, skip_separator};
}

// Makes a row for a card without data. Its code is 0, so the caller has to go by the kind and not
// by the command code.
constexpr Candidate special(std::string_view word, Match match, KeywordKind kind) {
  return {0, word, match, -1, 0, kind};
}

// Every keyword in the order it is tried: ascending codes, then the cards
// that carry no data.
constexpr Candidate candidates[] = {
    special("PARAMETER", W, KeywordKind::parameter),
    {1, "NODE"},
    {2, "ELEMENT_LTET", P},
    {3, "ELEMENT_LHEX", P},
    {3, "ELEMENT_SOLID", P},
    {4, "ELEMENT_QTET", P},
    {5, "ELEMENT_QHEX", P},
    {6, "ELEMENT_CTET", P},
    {7, "ELEMENT_CHEX", P},
    {8, "CHANGE_P-ORDER", P},
    with_words(9, "MAT", 1000, material_words),
    {10, "PART"},
    {11, "SET_PART"},
    {12, "SET_NODE", P},
    {13, "SET_FACE", P},
    {14, "SET_ELEMENT", P},
    {20, "BC_MOTION", P},
    {21, "TIME", P},
    {22, "INITIAL_DISPLACEMENT", P},
    {23, "CURVE"},
    {24, "INITIAL_VELOCITY", P},
    {25, "CONTACT_LEGACY"},
    {26, "ELEMENT_SHELL", P},
    {27, "LOAD_PRESSURE", P},
    {28, "OUTPUT_ELEMENT", P},
    {29, "OUTPUT_NODE", P},
    {30, "GPU"},
    {31, "SMOOTH_MESH", P},
    {32, "LOAD_FORCE", P},
    {33, "LOAD_THERMAL_SURFACE", P},
    {34, "ELEMENT_LPRISM", P},
    {35, "MERGE"},
    {36, "OUTPUT"},
    {37, "SMS"},
    with_words(38, "COORDINATE_SYSTEM", 4001, coordinate_system_words),
    {39, "SCALE_MASS", P},
    {40, "SPRINGBACK", P},
    {41, "TRIM", P},
    {42, "DEBUG", P},
    {43, "SMP", P},
    {44, "RIGID_BODY_DAMPING", P},
    {45, "FORMING", P},
    {45, "OUTPUT_FORMING", P},
    {46, "ACTIVATE_ELEMENT", P},
    {47, "SPH_FLUID", P},
    obsolete(48, "PBLAST", Match::blank_after, 241),
    {49, "RIGID_BODY_JOINT", P},
    {50, "ELEMENT_CPRISM", P},
    {51, "WRAP_UP", P},
    {52, "LOAD_GRAVITY", P},
    {53, "ELEMENT_QPRISM", P},
    with_words(54, "GEOMETRY", 3000, geometry_words),
    {55, "CONNECTOR_SPR"},
    {56, "BC_SYMMETRY", P},
    {56, "SYMMETRY", P},
    {57, "PBLAST_DETONATION", P},
    {58, "CONTACT_PARTICLE", P},
    {59, "LOAD_THERMAL_BODY", P},
    {60, "INITIAL_STATE"},
    with_words(61, "EOS", 0, eos_words),
    {62, "PATH"},
    {64, "CONNECTOR_SPRING", P},
    {64, "SPRING", P},
    {65, "LOAD_DAMPING", P},
    {66, "SMS_CLUSTER", P},
    {67, "RIGID_BODY_INERTIA", P},
    {68, "OUTPUT_STATE", P},
    {69, "LOAD_CENTRIFUGAL", P},
    {70, "CONNECTOR_RIGID", P},
    {71, "INITIAL_CONTACT_LEGACY"},
    {72, "WELD", P},
    {73, "RIGID_BODY_MERGE"},
    {74, "TRANSFORM"},
    {75, "INITIAL_STATE_WELDSIM", P},
    with_words(76, "FUNCTION", 0, function_words, OtherWord::accept_as_zero),
    {77, "INITIAL_STRESS_NODE", P},
    {77, "INITIAL_STRESS_WELDSIM", P},
    with_words(78, "PROP_DAMAGE", 6000, damage_words),
    {79, "BC_TEMPERATURE", P},
    {80, "PROP_THERMAL", P, 1},
    {81, "INITIAL_TEMPERATURE", P},
    {82, "UNIT_SYSTEM"},
    with_words(83, "MERGE_FAILURE", 8000, merge_failure_words),
    {84, "PRESTRESS_BOLT", P},
    with_words(85, "DETONATION_POINT", 0, detonation_words, OtherWord::plain_or_refuse),
    {86, "INITIAL_DAMAGE_RANDOM", P},
    {87, "SPH_SENSOR_PRESSURE", P},
    {88, "SPH_SENSOR_WATER_LEVEL", P},
    {89, "INITIAL_STATE_HAZ", P},
    {90, "REFINE"},
    {91, "SET_GEOMETRY", P},
    with_words(92, "COMPONENT", 2000, component_words),
    {93, "MERGE_DUPLICATED_NODES", P},
    {94, "ANALYSIS_EXPLICIT", P, 0},
    {94, "ANALYSIS_TYPE", P, 0},
    {95, "SPH_EMITTER", P},
    {96, "INITIAL_MATERIAL_DIRECTION"},
    {96, "INITIAL_STATE_TEXTURE"},
    {97, "LOAD_SHEAR", P},
    {98, "INITIAL_YIELD_STRESS_RANDOM", P},
    obsolete(99, "PBLAST_AIR", W, 242),
    {100, "OUTPUT_SENSOR", P},
    {101, "GPU_DEVICE", P},
    {102, "INITIAL_DAMAGE_SURFACE_RANDOM", P},
    {103, "GPU_PRIORITY", P},
    {104, "INITIAL_THICKNESS", P},
    {105, "INITIAL_STRESS_FUNCTION", P},
    {106, "TRANSFORM_MESH_CYLINDRICAL", P},
    obsolete(107, "PSOIL", W, 243),
    {108, "INCLUDE_BINARY", P, 0},
    {109, "TRANSFORM_MESH_CARTESIAN", P},
    {110, "CONTACT"},
    {110, "CONTACT_SUPER"},
    with_words(111, "INITIAL_MATERIAL_DIRECTION_", 5000, material_direction_words,
               OtherWord::refuse, false),
    {112, "SPH_WATER_ENTRY_LAB", P},
    {113, "ADD_MASS"},
    {114, "INITIAL_DAMAGE_FUNCTION", P},
    {115, "BETA", P},
    {116, "INITIAL_CONTACT", P},
    {117, "COMPONENT_REBAR"},
    {118, "ELEMENT_REBAR"},
    {119, "SPEED", P},
    {120, "POWDER_BURN", P},
    {121, "CONTACT_REBAR", P},
    {122, "SPH_SENSOR_FLOW", P},
    {123, "SPH_SENSOR_STATE", P},
    {124, "INITIAL_STATE_PBLAST", P},
    {125, "REFINE_INTERFACE"},
    {126, "MERGE_NODE_TO_FACE"},
    {127, "PERODE"},
    {128, "EXPORT_PRESSURE"},
    {129, "REGULARIZE"},
    {130, "VELOCITY_CAP"},
    {131, "SMS_LINEAR"},
    {132, "PARTICLE_DOMAIN"},
    {133, "PARTICLE_AIR", W, 1, 7000},
    {133, "PARTICLE_HE", W, 2, 7000},
    {133, "PARTICLE_SOIL", W, 3, 7000},
    {133, "PARTICLE_SPH", W, 4, 7000},
    {134, "PARTICLE_DETONATION"},
    {135, "PARAMETER_RANGE_CONTINUOUS"},
    {136, "PARAMETER_RANGE_DISCRETE"},
    {137, "PARAMETER_RANGE_BOOL"},
    {138, "KWIL"},
    {139, "PRESTRESS_BLIND_HOLE_BOLT"},
    {141, "OUTPUT_USER", P},
    {142, "TRANSFORM_END"},
    {143, "RIGID_BODY_ADD_NODES"},
    {144, "CONNECTOR_GLUE_LINE"},
    {145, "TABLE"},
    {146, "CONNECTOR_SPOT_WELD"},
    {147, "CONNECTOR_GLUE_SURFACE"},
    {148, "LOAD_AIR_BLAST"},
    {149, "MAP"},
    {150, "GPU_ADVANCED"},
    {151, "REMAP"},
    {152, "INITIAL_FLAW_SURFACE_RANDOM"},
    {153, "REDISTRIBUTE_MESH_CARTESIAN"},
    {154, "VORTEQ"},
    {155, "SPECIMEN"},
    {156, "SPH_DOMAIN"},
    {code_orlu_temba, "ORLU_TEMBA"},
    {157, "OUTPUT_SECTION"},
    special("KEYWORD", P, KeywordKind::keyword),
    special("INCLUDE", Match::blank_after, KeywordKind::include),
    special("END", Match::blank_after, KeywordKind::end),
    special("REPEAT_CYCLE", P, KeywordKind::repeat_cycle),
};

struct CodeName {
  int32_t code;
  // An empty name does not end the lookup: reported_name then falls back to the keyword table, so
  // code 68 is printed as OUTPUT_STATE.
  std::string_view name;
};

// Names printed in error reports where they are not the code's first
// keyword; an empty name prints nothing.
constexpr CodeName printed_names[] = {
    {9, "MAT"},
    {33, "LOAD_SURFACE_THERMAL"},
    {38, "COORDINATE_SYSTEM"},
    {47, "SPH_FLUID"},
    {48, ""},
    {54, "GEOMETRY"},
    {57, "MAP_RESULTS"},
    {61, "EOS"},
    {67, "LOGICAL_EXPRESSION"},
    {68, ""},
    {71, "INITIAL_CONTACT"},
    {74, "INCLUDE"},
    {78, "PROP_DAMAGE"},
    {83, ""},
    {92, ""},
    {94, "ANALYSIS"},
    {99, ""},
    {107, ""},
    {111, "INITIAL_MATERIAL_DIRECTION_WRAP"},
    {114, ""}, {115, ""}, {116, ""}, {119, ""},
    {121, ""}, {122, ""}, {123, ""}, {124, ""}, {125, ""}, {126, ""}, {127, ""},
    {128, ""}, {129, ""}, {130, ""}, {133, ""},
    {135, ""}, {136, ""}, {137, ""}, {138, ""}, {139, ""}, {142, ""}, {143, ""},
    {149, ""}, {150, ""}, {151, ""}, {152, ""},
    {153, "REDISTRIBUTE_MESH"},
    {154, ""}, {155, ""}, {156, ""}, {157, ""}, {code_orlu_temba, ""},
    {1025, "MAT_OTHOTROPIC_2"},
    {1026, "MAT_MULTILAYER_OTHOTROPIC"},
    {1049, ""}, {1050, ""}, {1051, ""}, {1052, ""},
    {2006, ""}, {4004, ""}, {6011, ""}, {6013, ""},
    {code_parameter, "PARAMETER"},
    {code_include, "INCLUDE"},
    {code_mat_library, "MAT_LIBRARY"},
    {code_element_solid, "ELEMENT_SOLID"},
    {code_mat_object, "MAT_OBJECT"},
};

// Column `column` (1-based) of the card, upper case; a blank beyond its end.
char column_char(std::string_view card, size_t column) {
  // Columns count from 1, so 0 is turned away before the subtraction below could wrap. Reading
  // past the end as blanks lets short and padded cards match alike.
  if (column < 1 || column > card.size()) return ' ';
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char outside ASCII can have.
  return static_cast<char>(std::toupper(static_cast<unsigned char>(card[column - 1])));
}

// Both ends of the range are included; a range that starts behind last_column is empty and counts
// as blank.
bool blank_from(std::string_view card, size_t column, size_t last_column) {
  for (size_t c = column; c <= last_column; ++c) {
    if (column_char(card, c) != ' ') return false;
  }
  return true;
}

// Text from column 81 on does not stop a whole keyword from matching.
constexpr size_t last_keyword_column = 80;

// Whether word stands at column on the card, matched as match says.
bool word_matches(std::string_view card, size_t column, std::string_view word, Match match) {
  for (size_t i = 0; i < word.size(); ++i) {
    if (column_char(card, column + i) != word[i]) return false;
  }
  // For *NODE the word fills columns 2 to 5, so after is 6 and a whole match wants columns 6 to 80
  // blank; *NODES fails on the S.
  const size_t after = column + word.size();
  switch (match) {
    case Match::whole:
      return blank_from(card, after, last_keyword_column);
    case Match::prefix:
      return true;
    case Match::blank_after:
      return column_char(card, after) == ' ';
  }
  return false;
}

// Builds the result for a data-carrying keyword. *MAT_METAL has base 1000 and subtype 3, which
// gives family code 1003 under command code 9; *NODE has no base and keeps 1 for both.
KeywordMatch command_match(const Candidate& candidate, int32_t subtype) {
  KeywordMatch match;
  match.kind = KeywordKind::command;
  match.command_code = candidate.code;
  match.subtype = subtype;
  match.family_code = candidate.family_base != 0 ? candidate.family_base + subtype : candidate.code;
  return match;
}

// Tries one candidate; true with the match filled when the card is it.
bool try_candidate(std::string_view card, const Candidate& candidate, KeywordMatch& match) {
  // Rows without a word list are decided by one comparison. match is written only when the row
  // fits, so a failed try leaves it as it was for the next row.
  if (candidate.words.empty()) {
    if (!word_matches(card, 2, candidate.word, candidate.match)) return false;
    if (candidate.kind == KeywordKind::command) {
      match = command_match(candidate, candidate.subtype);
    } else {
      match.kind = candidate.kind;
      // Obsolete rows hand out code_invalid_command in place of their table code, so the caller
      // cannot store data under a refused keyword's number; the other kinds get 0.
      match.command_code = candidate.kind == KeywordKind::obsolete ? code_invalid_command : 0;
      match.family_code = match.command_code;
      match.message_code = candidate.message_code;
    }
    return true;
  }
  // Only the start is tested here; what follows the command word is judged by the list and by
  // other_word.
  if (!word_matches(card, 2, candidate.word, Match::prefix)) return false;
  const size_t after_command = 2 + candidate.word.size();
  // For *MAT_METAL the command word fills columns 2 to 4, the separator is column 5 and the
  // subtype word starts at column 6.
  const size_t word_column = after_command + (candidate.skip_separator ? 1 : 0);
  for (const SubtypeWord& word : candidate.words) {
    if (word_matches(card, word_column, word.word, word.match)) {
      match = command_match(candidate, word.subtype);
      return true;
    }
  }
  switch (candidate.other_word) {
    case OtherWord::refuse:
      // Refusing passes the card on to later rows: *COMPONENT_REBAR fits no component word and is
      // found further down as code 117.
      return false;
    case OtherWord::plain_or_refuse:
      // Checked from the column directly behind the command word, so a separator with an unknown
      // word after it is refused too. *DETONATION_POINT alone passes and gets subtype -1.
      if (!blank_from(card, after_command, last_keyword_column)) return false;
      match = command_match(candidate, -1);
      return true;
    case OtherWord::accept_as_zero:
      match = command_match(candidate, 0);
      return true;
  }
  return false;
}

std::string joined_family_name(const Candidate& candidate, const SubtypeWord& word) {
  std::string name(candidate.word);
  // back() needs a non-empty command word. The test avoids a double underscore for the command
  // word that brings its own.
  if (name.back() != '_') name += '_';
  name += word.word;
  return name;
}

}  // namespace

// Looks in three places, in this order: the printed names, the plain keywords for codes below
// 1000, then the family codes. The first hit wins, so 57 is printed as MAP_RESULTS although its
// keyword is PBLAST_DETONATION.
std::string reported_name(int32_t code) {
  // A code printed without a name in the table is named by its keyword:
  // "Error in command *" alone names nothing.
  for (const CodeName& entry : printed_names) {
    if (entry.code == code && !entry.name.empty()) return std::string(entry.name);
  }
  if (code >= 1 && code < 1000) {
    for (const Candidate& candidate : candidates) {
      // The kind test leaves out the obsolete rows, so codes 48, 99 and 107 come back empty.
      if (candidate.code == code && candidate.kind == KeywordKind::command) {
        return std::string(candidate.word);
      }
    }
    return {};
  }
  // Family codes: the command word joined to the first subtype word that
  // gives the subtype.
  for (const Candidate& candidate : candidates) {
    if (candidate.family_base == 0) continue;
    // A family can also be spread over rows of its own, each with a fixed subtype: 7002 is 7000
    // plus 2 and gives PARTICLE_HE.
    if (candidate.words.empty()) {
      if (candidate.family_base + candidate.subtype == code) return std::string(candidate.word);
      continue;
    }
    for (const SubtypeWord& word : candidate.words) {
      if (candidate.family_base + word.subtype == code) {
        return joined_family_name(candidate, word);
      }
    }
  }
  return {};
}

std::string keyword_word(int32_t code) {
  for (const Candidate& candidate : candidates) {
    // Rows for cards without data carry code 0 and are kept out by their kind. Where two keywords
    // share a code the earlier row answers: 45 gives FORMING, not OUTPUT_FORMING.
    if (candidate.code == code && candidate.kind == KeywordKind::command) return std::string(candidate.word);
  }
  return {};
}

int32_t position_code(int32_t code) {
  // Indexed by the thousands digit of the family code: 1003 leads to 9 and 7002 to 133. The
  // entries must agree with the family bases in the keyword table, and a new family needs both.
  static constexpr int32_t family_commands[9] = {0, 9, 92, 54, 38, 111, 78, 133, 83};
  if (code >= 1001 && code <= 8999) {
    const int32_t family = code / 1000;
    // A multiple of 1000 belongs to no subtype and falls through unchanged, as do the plain codes
    // below 1001.
    if (code % 1000 != 0) return family_commands[family];
  }
  return code;
}

KeywordMatch match_keyword(std::string_view card) {
  KeywordMatch match;
  if (column_char(card, 1) == '*') {
    // The first fit ends the search, so a longer keyword has to come before a prefix row that it
    // begins with. *SPRINGBACK is found at code 40; if the prefix row SPRING (64) stood earlier,
    // it would take the card.
    for (const Candidate& candidate : candidates) {
      if (try_candidate(card, candidate, match)) return match;
    }
  }
  // Reached when no row fits and also when column 1 holds no asterisk; the subtype keeps its
  // default of -1.
  match.kind = KeywordKind::unknown;
  match.command_code = code_invalid_command;
  match.family_code = code_invalid_command;
  match.message_code = 133;
  return match;
}

std::string keyword_card_word(std::string_view card) {
  std::string word;
  // Starts behind the asterisk without testing for it. A card of one character or none gives an
  // empty word, and a tab ends the word as a blank or comma does.
  for (size_t column = 2; column <= std::min<size_t>(card.size(), last_keyword_column); ++column) {
    const char ch = column_char(card, column);
    if (ch == ' ' || ch == ',' || ch == '\t') break;
    word += ch;
  }
  return word;
}

std::string nearest_keyword(std::string_view word) {
  // Levenshtein distance, one row at a time.
  const auto distance = [](std::string_view a, std::string_view b) {
    // row[j] holds the number of edits that turn the letters of a read so far into the first j
    // letters of b. Before any letter is read that is j insertions.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
      size_t diagonal = row[0];
      row[0] = i;
      for (size_t j = 1; j <= b.size(); ++j) {
        // The old value is saved before it is overwritten, because the next column needs it as its
        // diagonal: the cost without the two current letters, to which a substitution adds 1 and
        // an equal letter 0.
        const size_t above = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    return row[b.size()];
  };
  std::string best;
  size_t best_distance = 0;
  for (const KnownKeyword& k : known_keywords()) {
    // An obsolete keyword would be refused in its turn, so it is not suggested.
    if (k.kind == KeywordKind::obsolete || k.kind == KeywordKind::unknown) continue;
    const size_t d = distance(word, k.name);
    // The strict comparison keeps the earliest of equally near keywords. For NODES the result is
    // NODE at distance 1, which only an exact match could beat.
    if (best.empty() || d < best_distance) {
      best = k.name;
      best_distance = d;
    }
  }
  return best;
}

// Both kinds of refusal end the run on the main thread. On a worker thread the stop is only
// recorded, so the refused match does reach the caller, which must look at its kind.
KeywordMatch identify_keyword(std::string_view card, int32_t file_index, int32_t line) {
  const KeywordMatch match = match_keyword(card);
  if (match.kind == KeywordKind::unknown) {
    const std::string word = keyword_card_word(card);
    const std::string nearest = nearest_keyword(word);
    report_card_error("Unknown keyword *" + word, word, file_index, line,
                      "The nearest known keyword is *" + nearest + " (docs/keywords.md lists them all)",
                      "Unknown keyword; the nearest known keyword is *" + nearest);
  } else if (match.kind == KeywordKind::obsolete) {
    // The file index and the line travel in the places of line offset and extra value, which is
    // where lookup_input_position reads them for codes from code_parameter up.
    input_error(code_invalid_command, 1, file_index, line, match.message_code, 1);
  }
  return match;
}

// Expands the table into one entry per accepted word, in the order of trial; nearest_keyword
// relies on that order for its ties. The list is built anew at each call.
std::vector<KnownKeyword> known_keywords() {
  std::vector<KnownKeyword> keywords;
  for (const Candidate& candidate : candidates) {
    KnownKeyword keyword;
    keyword.kind = candidate.kind;
    keyword.command_code = candidate.code;
    keyword.message_code = candidate.message_code;
    if (candidate.words.empty()) {
      keyword.name = std::string(candidate.word);
      keyword.subtype = candidate.subtype;
      keyword.family_code = candidate.family_base != 0 ? candidate.family_base + candidate.subtype : candidate.code;
      keyword.prefix = candidate.match == Match::prefix;
      keywords.push_back(keyword);
      continue;
    }
    // A command that also stands without a word of its list.
    if (candidate.other_word != OtherWord::refuse) {
      // The plain form goes in ahead of the subtype words: FUNCTION with subtype 0,
      // DETONATION_POINT with -1. Its family code is the command code, which holds because both
      // commands have family base 0.
      keyword.name = std::string(candidate.word);
      keyword.subtype = candidate.other_word == OtherWord::accept_as_zero ? 0 : -1;
      keyword.family_code = candidate.code;
      keywords.push_back(keyword);
    }
    for (const SubtypeWord& word : candidate.words) {
      // Without a skipped separator the two words are joined directly, just as they stand on the
      // card.
      keyword.name = candidate.skip_separator ? joined_family_name(candidate, word)
                                              : std::string(candidate.word) + std::string(word.word);
      keyword.subtype = word.subtype;
      keyword.family_code = candidate.family_base != 0 ? candidate.family_base + word.subtype : candidate.code;
      keyword.prefix = word.match == Match::prefix;
      keywords.push_back(keyword);
    }
  }
  return keywords;
}
