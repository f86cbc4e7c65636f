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

// Collapses the repeated nodes of a legacy card and classifies the element.
ConvertedSolid convert_legacy_solid(const LegacySolidValues& values);
