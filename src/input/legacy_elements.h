// Old-style solid element cards (*ELEMENT_SOLID with eight node fields and
// repeated nodes for the lower shapes) turned into the system's own
// tetrahedron, prism and hexahedron keywords.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Element ID, part ID and nodes N1-N8.
using LegacySolidValues = std::array<int32_t, 10>;

// Reads up to count integers of the card into values (missing ones 0), in
// fields of 8 columns when format_kind is 1, else blank- or comma-separated.
// False when a field is not an integer.
bool read_card_integers(std::string_view card, int32_t format_kind, int32_t* values, int count);

enum class LegacyShape : int32_t { none = 0, tetrahedron = 1, hexahedron = 2, prism = 7 };

struct ConvertedSolid {
  LegacyShape shape = LegacyShape::none;
  std::string keyword;  // the element keyword of the shape
  std::string card;     // the converted data card
  int32_t wide_flag = 0;
};

// A converted card as its values: element ID, part ID and the nodes of its
// shape (6 for a tetrahedron, 8 for a prism, 10 for a hexahedron).
struct LegacySolidCard {
  LegacyShape shape = LegacyShape::none;
  int32_t values[10] = {};
  int32_t count = 0;
};

// Collapses the repeated nodes of a legacy card and classifies the element.
LegacySolidCard classify_legacy_solid(const LegacySolidValues& values);

// The element keyword of a shape ("*ELEMENT_LHEX", say).
std::string_view legacy_shape_keyword(LegacyShape shape);

// The text of a converted card of count values (6, 8 or 10): the values
// right-aligned in fields of 9 columns (8 for the first five of a
// tetrahedron's six), separated by commas.
void legacy_card_text(const int32_t* values, int32_t count, std::string& card);

// Wide flag of a converted card of count values: 1 when its text runs past
// column 80 (the hexahedron's ten values).
inline int32_t legacy_card_wide_flag(int32_t count) { return count == 10 ? 1 : 0; }

// classify_legacy_solid with the card's keyword and text.
ConvertedSolid convert_legacy_solid(const LegacySolidValues& values);
