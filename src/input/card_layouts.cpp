/*
 * Turns the keyword table, whose rows describe cards in short text, into KeywordLayout objects.
 * The table is included twice under different macro definitions, once for the layout rows and once
 * for the ID class overrides. A lookup finds the row by command code, picks the ID class text for
 * the family member, and parses both texts into a fresh layout. Nothing is cached, so each lookup
 * parses again.
 */
#include "input/card_layouts.h"

#include <cctype>
#include <string>

#include "report/command_codes.h"

namespace {

// One table row, its texts still unparsed. The macro below fills it by position, so the order of
// these members must match the order of the macro's arguments.
struct LayoutRow {
  int32_t code;
  std::string_view keyword;
  std::string_view cards;
  int32_t title;
  int32_t id_line;
  std::string_view id_line_class;
  int32_t function_data;
  int32_t subtype_field;
  int32_t transform_field;
  int32_t repeated_card;
  std::string_view id_classes;
};

// Replaces a row's whole ID class text for one family member; the two texts are not merged.
struct ClassOverride {
  int32_t family_code;
  std::string_view id_classes;
};

// Here the layout entries become array elements and the override entries expand to nothing. The
// second inclusion swaps the roles, so the .def file must not carry an include guard.
#define KEYWORD_LAYOUT(code, keyword, cards, title, id_line, id_line_class, function_data, \
                       subtype_field, transform_field, repeated_card, id_classes)          \
  LayoutRow{code,          keyword,       cards,           title,         id_line,           \
            id_line_class, function_data, subtype_field, transform_field, repeated_card, \
            id_classes},
#define ID_CLASS_OVERRIDE(family_code, id_classes)
constexpr LayoutRow layout_rows[] = {
#include "input/card_layouts.def"
};
#undef KEYWORD_LAYOUT
#undef ID_CLASS_OVERRIDE

#define KEYWORD_LAYOUT(...)
#define ID_CLASS_OVERRIDE(family_code, id_classes) ClassOverride{family_code, id_classes},
constexpr ClassOverride class_overrides[] = {
#include "input/card_layouts.def"
};
#undef KEYWORD_LAYOUT
#undef ID_CLASS_OVERRIDE

// Reads a decimal number at text[pos], advancing pos; fallback when there is
// no digit.
int32_t read_number(std::string_view text, size_t& pos, int32_t fallback) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  // Leading blanks stay consumed even when the fallback is returned, so the caller finds pos at
  // the next letter or separator. The cast is needed because isdigit is undefined for negative
  // char values.
  if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) return fallback;
  int32_t value = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return value;
}

// Any letter other than R, A or L counts as integer, so an unknown letter in the table raises no
// error.
FieldKind kind_of_letter(char letter) {
  switch (letter) {
    case 'R':
      return FieldKind::real;
    case 'A':
      return FieldKind::text;
    case 'L':
      return FieldKind::list;
    default:
      return FieldKind::integer;
  }
}

// "I8, 3 R16; A80": groups separated by "," within a card, cards by ";".
void parse_cards(std::string_view cards, KeywordLayout& layout) {
  // For "I8, 3 R16; A80" the loop yields an 8-column integer and three 16-column reals on card 1,
  // then an 80-column text on card 2, five fields in all. An empty text gives no fields but still
  // a card count of 1.
  int32_t card = 1;
  size_t pos = 0;
  while (pos < cards.size()) {
    // A missing repeat count means one field, and a missing width below means one column.
    const int32_t repeat = read_number(cards, pos, 1);
    while (pos < cards.size() && cards[pos] == ' ') ++pos;
    if (pos >= cards.size()) break;
    const FieldKind kind = kind_of_letter(cards[pos++]);
    const int32_t width = read_number(cards, pos, 1);
    for (int32_t k = 0; k < repeat; ++k) layout.fields.push_back({kind, card, width});
    while (pos < cards.size() && cards[pos] == ' ') ++pos;
    // The card number rises at the semicolon itself, so one at the very end of the text would
    // count a further card without fields.
    if (pos < cards.size() && cards[pos] == ';') ++card;
    if (pos < cards.size()) ++pos;
  }
  layout.card_count = card;
}

int32_t class_of_letter(char letter) {
  switch (letter) {
    case 'N':
      return id_class_node;
    case 'E':
      return id_class_element;
    case 'P':
      return id_class_part;
    case 'M':
      return id_class_material;
    case 'D':
      return id_class_definition;
    case 'T':
      return id_class_entity_type;
    default:
      return id_class_none;
  }
}

// "1 E, 3-10 N": field numbers or ranges with their class.
void parse_id_classes(std::string_view classes, KeywordLayout& layout) {
  // Clears every position, including the ID line's, so layout_of_row must set the ID line's class
  // after this call.
  layout.id_class.fill(id_class_none);
  size_t pos = 0;
  while (pos < classes.size()) {
    const int32_t first = read_number(classes, pos, 0);
    int32_t last = first;
    // The dash must follow the first number directly: after a blank it would be taken as the class
    // letter. A single number is a range of one field.
    if (pos < classes.size() && classes[pos] == '-') {
      ++pos;
      last = read_number(classes, pos, first);
    }
    while (pos < classes.size() && classes[pos] == ' ') ++pos;
    if (pos >= classes.size()) break;
    const int32_t id_class = class_of_letter(classes[pos++]);
    for (int32_t field = first; field <= last; ++field) {
      // With id_line 1, "3-10 N" marks positions 4 to 11; with id_line 0 it marks 3 to 10.
      // Positions outside 1 to max_entry_fields are dropped, which keeps the write inside the
      // array.
      const int32_t position = layout.id_line + field;
      if (position >= 1 && position <= max_entry_fields) layout.id_class[position] = id_class;
    }
    while (pos < classes.size() && (classes[pos] == ' ' || classes[pos] == ',')) ++pos;
  }
}

// The order matters: id_line must be set before parse_id_classes, which shifts field numbers by
// it.
KeywordLayout layout_of_row(const LayoutRow& row, std::string_view id_classes) {
  KeywordLayout layout;
  layout.command_code = row.code;
  layout.keyword = row.keyword;
  parse_cards(row.cards, layout);
  layout.title_width = row.title;
  layout.id_line = row.id_line;
  layout.function_data = row.function_data;
  layout.subtype_field = row.subtype_field;
  layout.transform_field = row.transform_field;
  layout.repeated_card = row.repeated_card;
  parse_id_classes(id_classes, layout);
  // Position 1 belongs to the ID line only when the row has one; otherwise it is field 1 and keeps
  // the class parsed above.
  if (row.id_line != 0 && !row.id_line_class.empty()) {
    layout.id_class[1] = class_of_letter(row.id_line_class[0]);
  }
  return layout;
}

}  // namespace

// The first row with the code wins. The caller's layout is replaced as a whole on success and left
// untouched when the code has no row.
bool find_keyword_layout(int32_t command_code, int32_t family_code, KeywordLayout& layout) {
  for (const LayoutRow& row : layout_rows) {
    if (row.code != command_code) continue;
    std::string_view id_classes = row.id_classes;
    for (const ClassOverride& entry : class_overrides) {
      // The search does not stop at a match, so the last override for a family code applies.
      if (entry.family_code == family_code) id_classes = entry.id_classes;
    }
    layout = layout_of_row(row, id_classes);
    return true;
  }
  return false;
}

// Uses each row's own ID classes; the family overrides do not show here.
std::vector<KeywordLayout> all_keyword_layouts() {
  std::vector<KeywordLayout> layouts;
  for (const LayoutRow& row : layout_rows) layouts.push_back(layout_of_row(row, row.id_classes));
  return layouts;
}

// The card reader passes every integer it stores, so values outside 0 to 8 are ordinary input: 4
// gives the element class, while 9 or -1 gives none.
int32_t entity_type_id_class(int32_t entity_type) {
  constexpr int32_t classes[9] = {id_class_node,       id_class_definition, id_class_material,
                                  id_class_definition, id_class_element,    id_class_definition,
                                  id_class_part,       id_class_definition, id_class_definition};
  if (entity_type < 0 || entity_type > 8) return id_class_none;
  return classes[entity_type];
}
