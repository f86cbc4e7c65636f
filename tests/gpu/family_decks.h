// Decks of the solid families one at a time, cut from
// tests/decks/model/nine_families.k (one element of each of the nine
// families, each in a part of its own, apart from the others).
#pragma once

#include <sstream>
#include <string>

namespace family_decks {

// The card of family `family`'s elements (family codes 1 to 9).
inline const char* element_card(int family) {
  static const char* const cards[] = {"",       "*ELEMENT_LTET", "*ELEMENT_LHEX",   "*ELEMENT_QTET",  "*ELEMENT_QHEX",
                                      "*ELEMENT_CTET", "*ELEMENT_CHEX", "*ELEMENT_LPRISM", "*ELEMENT_QPRISM",
                                      "*ELEMENT_CPRISM"};
  return family >= 1 && family <= 9 ? cards[family] : "";
}

// The name of a family in the device's timing rows ("gpu.info").
inline const char* timing_name(int family) {
  static const char* const names[] = {"", "ltet", "lhex", "qtet", "qhex", "ctet", "chex", "lpri", "qpri", "cpri"};
  return family >= 1 && family <= 9 ? names[family] : "";
}

// The deck `nine` (nine_families.k or a deck made from it) with one
// family alone: its element, its nodes (numbered from 100 times the family
// code) and its element rows; the end time becomes `end`.
inline std::string one_family(const std::string& nine, int family, const std::string& end = "6.0e-3") {
  std::istringstream in(nine);
  std::string line, out, card;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '*') card = line;
    const bool data = !line.empty() && line[0] != '*' && line[0] != '$';
    if (card.rfind("*ELEMENT_", 0) == 0 && card != element_card(family)) continue;
    if (card == "*NODE" && data && std::stoi(line) / 100 != family) continue;
    if (card == "*OUTPUT_ELEMENT" && data) {
      if (std::stoi(line.substr(line.find(',') + 1)) != family) continue;
    }
    if (card == "*TIME" && data) line = end;
    out += line + "\n";
  }
  return out;
}

}  // namespace family_decks
