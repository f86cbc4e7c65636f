#include "input/legacy_elements.h"

#include <charconv>

#include "report/text_fields.h"

namespace {

bool read_integer(std::string_view text, int32_t& value) {
  const std::string_view field = trim(text);
  if (field.empty()) {
    value = 0;
    return true;
  }
  const char* first = field.data();
  if (*first == '+') ++first;
  const auto [end, error] = std::from_chars(first, field.data() + field.size(), value);
  return error == std::errc() && end == field.data() + field.size();
}

std::string joined(const int32_t* values, const int* widths, int count) {
  std::string card;
  card.reserve(static_cast<size_t>(count) * 10);
  for (int k = 0; k < count; ++k) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, values[k]);
    const auto length = static_cast<int>(result.ptr - digits);
    if (length < widths[k]) card.append(static_cast<size_t>(widths[k] - length), ' ');
    card.append(digits, static_cast<size_t>(length));
    if (k + 1 < count) card += ',';
  }
  return card;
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
    if (!read_integer(card.substr(at, end - at), values[k])) return false;
    at = end;
    while (at < card.size() && (card[at] == ' ' || card[at] == '\t')) ++at;
    if (at < card.size() && card[at] == ',') ++at;
  }
  return true;
}

ConvertedSolid convert_legacy_solid(const LegacySolidValues& values) {
  int32_t n[9];  // n[1..8]
  for (int k = 1; k <= 8; ++k) n[k] = values[k + 1];
  if (n[5] == 0) {
    n[5] = n[6] = n[7] = n[8] = n[4];
  } else if (n[7] == 0) {
    // Six-node card: reordered into the collapsed-hexahedron form of a prism.
    const int32_t c[9] = {0, n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8]};
    const int32_t order[9] = {0, c[2], c[1], c[4], c[5], c[3], c[3], c[6], c[6]};
    for (int k = 1; k <= 8; ++k) n[k] = order[k];
  }
  ConvertedSolid element;
  if (n[4] == n[8]) {
    element.shape = LegacyShape::tetrahedron;
    element.keyword = "*ELEMENT_LTET";
    const int32_t out[6] = {values[0], values[1], n[1], n[2], n[3], n[4]};
    const int widths[6] = {8, 8, 8, 8, 8, 9};
    element.card = joined(out, widths, 6);
  } else if (n[5] == n[6] && n[7] == n[8]) {
    element.shape = LegacyShape::prism;
    element.keyword = "*ELEMENT_LPRISM";
    const int32_t out[8] = {values[0], values[1], n[1], n[2], n[3], n[4], n[5], n[7]};
    const int widths[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    element.card = joined(out, widths, 8);
  } else {
    element.shape = LegacyShape::hexahedron;
    element.keyword = "*ELEMENT_LHEX";
    const int32_t out[10] = {values[0], values[1], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8]};
    const int widths[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    element.card = joined(out, widths, 10);
    element.wide_flag = 1;
  }
  return element;
}
