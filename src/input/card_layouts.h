// Card layouts of the deck keywords: which fields the data cards of a keyword
// hold, in which columns, and how the card reader treats them (titles, the
// ID line, ID offsets, subtype and transform numbers, repeated cards). The
// layouts themselves are data, in card_layouts.def.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

enum class FieldKind : int32_t { integer = 1, real = 2, text = 3, list = 4 };

struct CardField {
  FieldKind kind = FieldKind::integer;
  int32_t card = 1;   // card of the entry, 1-based
  int32_t width = 1;  // columns in fixed format
};

// ID offset classes of fields: the offsets of a transformation entry are
// kept in this order. id_class_entity_type takes the class from the entity
// type read in the integer field before.
inline constexpr int32_t id_class_none = 0;
inline constexpr int32_t id_class_node = 1;
inline constexpr int32_t id_class_element = 2;
inline constexpr int32_t id_class_part = 3;
inline constexpr int32_t id_class_material = 4;
inline constexpr int32_t id_class_definition = 5;
inline constexpr int32_t id_class_entity_type = -1;

inline constexpr int32_t max_entry_fields = 1000;

struct KeywordLayout {
  int32_t command_code = 0;
  std::string_view keyword;       // a keyword card word that gives the code
  std::vector<CardField> fields;  // field X at fields[X - 1]
  int32_t card_count = 0;
  int32_t title_width = 0;        // 0, 80 or 160 characters
  int32_t id_line = 0;            // 1: an entry may begin with a card holding only its ID
  int32_t function_data = 0;      // 1: expression references go to ip_ifcn / ip_rfcn
  int32_t subtype_field = 0;
  int32_t transform_field = 0;
  int32_t repeated_card = 0;
  // Class by position: position 1 is the ID line when id_line is 1, and field
  // X stands at position id_line + X.
  std::array<int32_t, max_entry_fields + 2> id_class{};
};

// Layout of a keyword by its command code, with the ID classes of the family
// member family_code where they differ from the family's. False when the code
// has no layout.
bool find_keyword_layout(int32_t command_code, int32_t family_code, KeywordLayout& layout);

// Every layout row in table order (the tests read them all).
std::vector<KeywordLayout> all_keyword_layouts();

// The ID class of an entity type code (0 node, 1 node set, 2 material,
// 3 face set, 4 element, 5 element set, 6 part, 7 part set, 8 geometry);
// id_class_none for any other value.
int32_t entity_type_id_class(int32_t entity_type);
