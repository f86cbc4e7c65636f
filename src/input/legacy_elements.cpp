/*
 * Card text becomes integers in read_card_integers, and ten such integers become a tetrahedron,
 * prism or hexahedron card in convert_legacy_solid. The conversion works out the shape from zero
 * and repeated nodes, then derives keyword, text and wide flag from that shape and its value
 * count. No state is kept between calls.
 */
#include "input/legacy_elements.h"

#include <charconv>

#include "report/text_fields.h"

namespace {

// A field of up to nine digits between blanks, the usual field, read
// directly; false for any other, which read_integer reads in full.
bool read_plain_integer(std::string_view text, int32_t& value) {
  size_t k = 0;
  const size_t n = text.size();
  while (k < n && text[k] == ' ') ++k;
  const size_t first = k;
  int32_t number = 0;
  // Nine digits reach at most 999999999, which fits int32_t, so the sum cannot overflow. A tenth
  // digit, a sign or a tab leaves k short of n and passes the field to the full reader. Blank text
  // gives 0.
  for (; k < n && k - first < 9 && text[k] >= '0' && text[k] <= '9'; ++k) number = number * 10 + (text[k] - '0');
  while (k < n && text[k] == ' ') ++k;
  if (k != n) return false;
  value = number;
  return true;
}

bool read_integer(std::string_view text, int32_t& value) {
  if (read_plain_integer(text, value)) return true;
  const std::string_view field = trim(text);
  if (field.empty()) {
    value = 0;
    return true;
  }
  const char* first = field.data();
  // std::from_chars accepts a minus sign but no plus sign, so a plus is stepped over first.
  if (*first == '+') ++first;
  const auto [end, error] = std::from_chars(first, field.data() + field.size(), value);
  // The whole field must be used up: 12.5 stops at the point and is refused.
  return error == std::errc() && end == field.data() + field.size();
}

}  // namespace

bool read_card_integers(std::string_view card, int32_t format_kind, int32_t* values, int count) {
  for (int k = 0; k < count; ++k) values[k] = 0;
  if (format_kind == 1) {
    for (int k = 0; k < count; ++k) {
      const size_t first = static_cast<size_t>(8 * k);
      if (first >= card.size()) break;
      if (!read_integer(card.substr(first, 8), values[k])) return false;
    }
    return true;
  }
  size_t at = 0;
  for (int k = 0; k < count; ++k) {
    while (at < card.size() && (card[at] == ' ' || card[at] == '\t')) ++at;
    if (at >= card.size()) break;
    size_t end = at;
    while (end < card.size() && card[end] != ' ' && card[end] != ',' && card[end] != '\t') ++end;
    // Two commas in a row leave an empty field, which reads as 0: 5,,7 gives 5, 0, 7.
    if (!read_integer(card.substr(at, end - at), values[k])) return false;
    at = end;
    while (at < card.size() && (card[at] == ' ' || card[at] == '\t')) ++at;
    if (at < card.size() && card[at] == ',') ++at;
  }
  return true;
}

LegacySolidCard classify_legacy_solid(const LegacySolidValues& values) {
  int32_t n[9];  // n[1..8]
  for (int k = 1; k <= 8; ++k) n[k] = values[k + 1];
  if (n[5] == 0) {
    // Four-node card: repeating N4 makes the n[4] == n[8] test below choose the tetrahedron.
    n[5] = n[6] = n[7] = n[8] = n[4];
  } else if (n[7] == 0) {
    // Six-node card: reordered into the collapsed-hexahedron form of a prism.
    const int32_t c[9] = {0, n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8]};
    // Nodes 1 to 6 become 2 1 4 5 3 3 6 6; the two equal pairs lead to the prism branch, which
    // keeps 2 1 4 5 3 6.
    const int32_t order[9] = {0, c[2], c[1], c[4], c[5], c[3], c[3], c[6], c[6]};
    for (int k = 1; k <= 8; ++k) n[k] = order[k];
  }
  LegacySolidCard card;
  card.values[0] = values[0];
  card.values[1] = values[1];
  // Tested before the prism, because a card with N4 to N8 all equal meets the prism's condition
  // too.
  if (n[4] == n[8]) {
    card.shape = LegacyShape::tetrahedron;
    card.count = 6;
    for (int k = 1; k <= 4; ++k) card.values[k + 1] = n[k];
  } else if (n[5] == n[6] && n[7] == n[8]) {
    card.shape = LegacyShape::prism;
    card.count = 8;
    const int32_t nodes[6] = {n[1], n[2], n[3], n[4], n[5], n[7]};
    for (int k = 0; k < 6; ++k) card.values[k + 2] = nodes[k];
  } else {
    card.shape = LegacyShape::hexahedron;
    card.count = 10;
    for (int k = 1; k <= 8; ++k) card.values[k + 1] = n[k];
  }
  return card;
}

std::string_view legacy_shape_keyword(LegacyShape shape) {
  switch (shape) {
    case LegacyShape::tetrahedron: return "*ELEMENT_LTET";
    case LegacyShape::prism: return "*ELEMENT_LPRISM";
    case LegacyShape::hexahedron: return "*ELEMENT_LHEX";
    case LegacyShape::none: break;
  }
  return {};
}

void legacy_card_text(const int32_t* values, int32_t count, std::string& card) {
  card.clear();
  for (int32_t k = 0; k < count; ++k) {
    // With the commas, six values fill 54 columns, eight fill 79 and ten fill 99, as long as each
    // value fits its field; a longer one is written whole.
    const int width = count == 6 && k < 5 ? 8 : 9;
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, values[k]);
    const auto length = static_cast<int>(result.ptr - digits);
    if (length < width) card.append(static_cast<size_t>(width - length), ' ');
    card.append(digits, static_cast<size_t>(length));
    if (k + 1 < count) card += ',';
  }
}

ConvertedSolid convert_legacy_solid(const LegacySolidValues& values) {
  const LegacySolidCard card = classify_legacy_solid(values);
  ConvertedSolid element;
  element.shape = card.shape;
  element.keyword = std::string(legacy_shape_keyword(card.shape));
  legacy_card_text(card.values, card.count, element.card);
  element.wide_flag = legacy_card_wide_flag(card.count);
  return element;
}
