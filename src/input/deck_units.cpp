#include "input/deck_units.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "database/work_arrays.h"

namespace {

// Fields first..last of an entry of code hold quantity q.
struct FieldRange {
  int32_t code;
  int32_t first;
  int32_t last;
  int32_t quantity;
};

// General keywords, by command code. Field numbers are those of the card
// layouts: the particle radius of *PART is field 10, a point of *PATH
// fields 3 to 5, the point, time and range of *PARTICLE_DETONATION fields 3
// to 7 (the integer fields before them hold no quantity); the spot weld's
// card 3 starts with the weld radius and the sheet thickness (fields 8 and
// 9), then the mass, stiffness, failure forces and energies.
constexpr FieldRange key_ranges[] = {
    {1, 2, 4, 2},      {10, 4, 4, 2},     {10, 6, 6, 3},     {10, 10, 10, 2},
    {20, 7, 8, 3},     {21, 1, 1, 3},     {21, 3, 4, 3},
    {24, 3, 5, 7},     {24, 6, 8, 12},    {24, 9, 11, 2},    {24, 12, 14, 12},
    {25, 6, 6, 15},    {25, 7, 8, 3},     {25, 13, 14, 2},   {32, 7, 8, 3},
    {33, 6, 7, 3},     {35, 5, 5, 2},     {36, 1, 3, 3},     {41, 4, 4, 3},
    {41, 10, 12, 2},   {46, 4, 5, 3},     {49, 16, 16, 2},   {49, 18, 18, 13},
    {49, 22, 24, 6},   {55, 8, 9, 2},     {55, 10, 10, 1},   {55, 11, 12, 10},
    {55, 13, 14, 2},   {56, 5, 5, 2},     {59, 6, 7, 3},     {62, 3, 5, 2},
    {64, 4, 4, 1},     {64, 5, 5, 13},    {64, 7, 7, 10},    {65, 4, 4, 11},
    {65, 5, 5, 3},     {66, 4, 4, 2},     {67, 2, 2, 1},     {67, 3, 5, 2},
    {67, 6, 11, 20},   {69, 5, 6, 3},     {71, 6, 9, 2},     {74, 10, 15, 2},
    {80, 2, 2, 17},    {80, 3, 3, 18},    {80, 4, 4, 19},    {80, 6, 6, 8},
    {93, 5, 5, 2},     {100, 3, 5, 2},    {104, 2, 2, 2},    {110, 7, 7, 15},
    {110, 8, 9, 3},    {110, 14, 15, 2},  {113, 4, 4, 1},    {116, 8, 11, 2},
    {117, 9, 15, 2},   {120, 9, 12, 2},   {120, 13, 13, 8},  {122, 2, 5, 2},
    {124, 6, 8, 2},    {124, 9, 11, 7},   {124, 12, 12, 2},  {124, 13, 13, 6},
    {124, 14, 14, 1},  {124, 15, 15, 2},  {132, 5, 5, 15},   {132, 6, 6, 3},
    {132, 9, 14, 2},   {134, 3, 5, 2},    {134, 6, 6, 3},    {134, 7, 7, 2},
    {139, 5, 6, 3},    {144, 7, 10, 2},   {144, 11, 11, 4},  {144, 12, 12, 5},
    {144, 14, 15, 5},  {144, 16, 17, 13}, {146, 5, 9, 2},    {146, 10, 10, 1},
    {146, 11, 11, 13}, {146, 12, 13, 10}, {146, 14, 15, 6},  {147, 6, 7, 2},
    {147, 8, 8, 4},    {147, 9, 9, 5},    {147, 11, 12, 5},  {147, 13, 14, 13},
    {148, 5, 7, 2},    {153, 8, 10, 2},
};

constexpr FieldRange comp_ranges[] = {
    {2001, 9, 14, 2}, {2002, 9, 13, 2}, {2003, 9, 12, 2}, {2004, 9, 18, 2}, {2005, 9, 16, 2},
};

constexpr FieldRange geo_ranges[] = {
    {3001, 10, 15, 2}, {3002, 10, 13, 2}, {3003, 10, 17, 2}, {3008, 10, 12, 2},
};

constexpr FieldRange csys_ranges[] = {{4001, 2, 4, 2}, {4003, 2, 4, 2}};

// History variables, by material type.
constexpr FieldRange his_ranges[] = {
    {1, 1, 6, 12},  {1, 7, 7, 8},   {2, 2, 2, 12},  {2, 3, 3, 8},   {2, 6, 7, 5},
    {3, 2, 2, 8},   {3, 5, 12, 5},  {3, 14, 15, 5}, {3, 17, 17, 12}, {4, 1, 1, 8},
    {9, 1, 6, 12},  {20, 2, 3, 5},  {22, 1, 6, 5},  {24, 3, 3, 5},  {24, 4, 4, 8},
    {33, 2, 2, 5},  {33, 14, 19, 5}, {34, 7, 7, 12}, {34, 11, 11, 5}, {34, 12, 12, 2},
};

template <size_t N>
void fill_ranges(int32_t* table, int32_t first_code, const FieldRange (&ranges)[N]) {
  for (const FieldRange& range : ranges) {
    for (int32_t field = range.first; field <= range.last; ++field) {
      table[(range.code - first_code) * 100 + field - 1] = range.quantity;
    }
  }
}

// One of the seven quantity tables: its first command code, size and start.
struct QuantityTable {
  int32_t first_code;
  int32_t entries;
  int64_t start;
};

// Which table holds the fields of a command code.
QuantityTable table_of(int32_t code) {
  if (code < 1000) return {1, key_unit_entries, ip_key_unit};
  if (code < 2000) return {1001, mat_unit_entries, ip_mat_unit};
  if (code < 3000) return {2001, comp_unit_entries, ip_comp_unit};
  if (code < 4000) return {3001, geo_unit_entries, ip_geo_unit};
  if (code < 5000) return {4001, csys_unit_entries, ip_csys_unit};
  if (code < 6000) return {5001, idir_unit_entries, ip_idir_unit};
  return {6001, dmg_unit_entries, ip_dmg_unit};
}

// A word and the code written over its columns.
struct UnitWord {
  std::string_view word;      // compared text, a trailing blank included
  int32_t columns;            // columns written
  std::string_view code;      // written blank-padded
};

constexpr UnitWord system_words[] = {
    {"SI ", 2, " 1"},      {"MMTONS ", 6, " 2"}, {"CMGUS ", 5, " 3"},
    {"IPS ", 3, " 4"},     {"MMKGMS ", 6, " 5"}, {"CMGS ", 4, " 6"},
};

constexpr UnitWord deck_quantity_words[] = {
    {"MASS", 4, " 1"},      {"LENGTH", 6, " 2"},    {"DISP", 4, " 2"},
    {"TIME", 4, " 3"},      {"DENSITY", 7, " 4"},   {"STRESS", 6, " 5"},
    {"PRESSURE", 8, " 5"},  {"ENERGY", 6, " 6"},    {"VELO", 4, " 7"},
    {"TEMP", 4, " 8"},      {"ACC", 3, " 9"},       {"FORCE", 5, " 10"},
    {"VISCOSITY", 9, " 11"}, {"RATE", 4, " 12"},    {"ROTATION", 8, " 13"},
    {"SPIN", 4, " 14"},     {"HCAP", 4, " 18"},     {"STRAIN", 6, " 28"},
    {"MOMENT", 6, " 30"},
};

constexpr UnitWord library_quantity_words[] = {
    {"STRAIN", 6, " 0"},    {"MASS", 4, " 1"},      {"LENGTH", 6, " 2"},
    {"DISP", 4, " 2"},      {"TIME", 4, " 3"},      {"DENSITY", 7, " 4"},
    {"STRESS", 6, " 5"},    {"PRESSURE", 8, " 5"},  {"ENERGY", 6, " 6"},
    {"VELO", 4, " 7"},      {"TEMP", 4, " 8"},      {"ACC", 3, " 9"},
    {"FORCE", 5, " 10"},    {"VISCOSITY ", 10, " 11"}, {"RATE", 4, " 12"},
    {"HCAP", 4, " 18"},     {"MOMENT", 6, " 30"},
};

// A word matches only as a whole field: a field boundary before it, and
// after its letters (a compared trailing blank is that boundary itself).
bool whole_word_at(std::string_view text, int column, std::string_view word) {
  if (!columns_read(text, column, word) || !field_starts_at(text, column)) return false;
  std::string_view letters = word;
  while (!letters.empty() && letters.back() == ' ') letters.remove_suffix(1);
  return field_ends_at(text, column + static_cast<int>(letters.size()) - 1);
}

void write_code(std::string& line, int column, const UnitWord& word) {
  for (int k = 0; k < word.columns; ++k) {
    const size_t at = static_cast<size_t>(column - 1 + k);
    if (at >= line.size()) break;
    line[at] = k < static_cast<int>(word.code.size()) ? word.code[k] : ' ';
  }
}

// The shared rule of both replacers: at each start column 1-80 the words are
// compared with `seen` and written into line.
template <size_t N>
bool replace_at(std::string& line, std::string_view seen, int column,
                const UnitWord (&words)[N], const LineMask* mask) {
  for (const UnitWord& word : words) {
    if (!whole_word_at(seen, column, word.word)) continue;
    if (mask != nullptr && !columns_unmasked(*mask, column, column + word.columns - 1)) continue;
    write_code(line, column, word);
    return true;
  }
  return false;
}

}  // namespace

void fill_unit_tables(int32_t* key_unit, int32_t* mat_unit, int32_t* comp_unit,
                      int32_t* geo_unit, int32_t* csys_unit, int32_t* dmg_unit,
                      int32_t* his_unit) {
  if (material_quantity_writer == nullptr) {
    // A program that reads decks without installing the material tables
    // would read every material field unconverted: a fault of the program.
    std::fprintf(stderr, "kestova: the material field tables are not installed\n");
    std::abort();
  }
  fill_ranges(key_unit, 1, key_ranges);
  material_quantity_writer(mat_unit, dmg_unit);
  fill_ranges(comp_unit, 2001, comp_ranges);
  fill_ranges(geo_unit, 3001, geo_ranges);
  fill_ranges(csys_unit, 4001, csys_ranges);
  fill_ranges(his_unit, 1, his_ranges);
}

int32_t field_quantity_code(int32_t command_code, int32_t field) {
  if (ia == nullptr || command_code < 1 || field < 1 || field > 100) return 0;
  const QuantityTable table = table_of(command_code);
  if (command_code < table.first_code) return 0;  // 1000, 2000, ... and 5000
  const int64_t entry = static_cast<int64_t>(command_code - table.first_code) * 100 + field;
  if (entry > table.entries) return 0;             // past the table's room
  const int64_t at = table.start + entry - 1;
  if (db_position(at) < 1 || db_position(at) > ia_size) return 0;
  return ia[at];
}

int32_t convertible_quantity_code(int32_t quantity_code) {
  if (quantity_code >= 1 && quantity_code <= 20) return quantity_code;
  if (quantity_code == 30) return quantity_code;
  return 0;
}

void upcase_plain_fields(std::string& line, int n, const LineMask& mask) {
  const int last_column = std::min<int>(n, static_cast<int>(line.size()));
  // The blanks after the last text change nothing: the scans stop there and
  // the field open at that point closes as it would at column 160.
  const int text_end =
      static_cast<int>(text_length(std::string_view(line).substr(0, static_cast<size_t>(last_column))));
  if (!holds_lower_case(std::string_view(line.data(), static_cast<size_t>(text_end)))) {
    return;  // no lower-case letter to change
  }
  const auto upcase_columns = [&line, &mask](int first, int last) {
    for (int k = first; k <= last; ++k) {
      char& letter = line[k - 1];
      if (letter >= 'a' && letter <= 'z' && mask[k - 1] == 0) letter = static_cast<char>(letter - 32);
    }
  };
  // A card without commas (most fixed-column cards) is one field: it is
  // plain when no character marks an expression, tested over the whole text
  // without branching on each character. Upper-casing changes letters only,
  // which mark nothing (an exponent letter stays one), so the test may run
  // before it.
  // Marks count anywhere; an operator or a sign past column 1 (a sign after
  // an exponent letter excepted). The searches run eight characters at a
  // time; only a card with signs is looked at character by character.
  const std::string_view text(line.data(), static_cast<size_t>(text_end));
  const std::string_view past_first = text.substr(text.empty() ? 0 : 1);
  const bool comma = holds_any_of<','>(text);
  bool marked = holds_any_of<'(', '[', '%'>(text) || holds_any_of<'*', '/'>(past_first);
  if (!marked && holds_any_of<'+', '-'>(past_first)) {
    for (size_t c = 1; c < text.size(); ++c) {
      const char ch = text[c];
      const char before = text[c - 1];
      marked |= (ch == '+' || ch == '-') && before != 'e' && before != 'E';
    }
  }
  if (!comma) {
    // The field closes at column 160, or after the last text of a full
    // 160-column line: only then is it upper-cased.
    if (!marked && last_column == line_width) upcase_columns(1, text_end);
    return;
  }
  int field_start = 1;
  bool plain = true;
  for (int c = 1; c <= text_end; ++c) {
    const char ch = line[c - 1];
    if (ch == '(' || ch == '[' || ch == '%') plain = false;
    if ((ch == '*' || ch == '/') && c != 1) plain = false;
    if ((ch == '+' || ch == '-') && c != 1) {
      const char before = line[c - 2];
      if (before != 'e' && before != 'E') plain = false;
    }
    if (ch == ',' || c == line_width) {
      if (plain) upcase_columns(field_start, c);
      field_start = c + 1;
      plain = true;
    }
  }
  if (text_end < last_column && last_column == line_width && plain) {
    upcase_columns(field_start, text_end);
  }
}

void unit_names_to_codes(std::string& line, const LineMask& mask) {
  for (int column = 1; column <= 80 && column <= static_cast<int>(line.size()); ++column) {
    // Every word begins with a capital letter at the start of a field: other
    // columns are passed at once.
    const char first = line[column - 1];
    if (first < 'A' || first > 'Z' || !field_starts_at(line, column)) continue;
    // Later words at a column see what earlier replacements left.
    if (!replace_at(line, line, column, system_words, &mask)) {
      replace_at(line, line, column, deck_quantity_words, &mask);
    }
  }
}

void library_unit_names_to_codes(std::string& line) {
  std::string seen = line;
  LineMask none{};
  upcase_plain_fields(seen, line_width, none);
  for (int column = 1; column <= 80 && column <= static_cast<int>(seen.size()); ++column) {
    const char ch = seen[column - 1];
    if (ch == '"' || ch == '#' || ch == '*') return;
    if (replace_at(line, seen, column, system_words, nullptr)) continue;
    if (replace_at(line, seen, column, library_quantity_words, nullptr)) continue;
    // A lone M (a field of its own) is the mass-length-time system word of
    // the library's curves: it reads as 2, as in deck cards.
    if (ch == 'M' && field_starts_at(seen, column) && field_ends_at(seen, column)) {
      line[column - 1] = '2';
    }
  }
}

int32_t quantity_code_of_word(std::string_view line, int column) {
  struct Tag {
    std::string_view word;
    int32_t code;
  };
  static constexpr Tag tags[] = {
      {"MASS", 1},      {"LENGTH", 2},     {"DISP", 2},   {"TIME", 3},    {"DENSITY", 4},
      {"STRESS", 5},    {"PRESSURE", 5},   {"ENERGY", 6}, {"VELO", 7},    {"TEMP", 8},
      {"ACC", 9},       {"FORCE", 10},     {"VISCOSITY", 11}, {"RATE", 12}, {"ROTATION", 13},
      {"SPIN", 14},     {"STRAIN", quantity_strain}, {"MOMENT", 6},
  };
  std::string copy = deck_line(line);
  LineMask none{};
  upcase_plain_fields(copy, line_width, none);
  for (const Tag& tag : tags) {
    if (columns_read(copy, column, tag.word)) return tag.code;
  }
  return 0;
}

std::string_view unit_system_name(int32_t unit_system_code) {
  static constexpr std::string_view names[] = {"", "SI", "MMTONS", "CMGUS", "IPS",
                                               "MMKGMS", "CMGS", "MMGMS"};
  if (unit_system_code < 1 || unit_system_code > 7) return {};
  return names[unit_system_code];
}

int32_t library_unit_system(int32_t unit_index) {
  return unit_index >= 1 && unit_index <= 7 ? unit_index : 0;
}

int32_t unit_block_target_system(int32_t run_unit_system) {
  if (deck_unit_system >= 1 && deck_unit_system <= 7) return deck_unit_system;
  return run_unit_system == 0 ? 1 : run_unit_system;
}
