#include "input/deck_text.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "input/deck_units.h"

namespace {

bool is_name_character(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '_';
}

char upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }

// Columns first..last form a whole field that no protected column touches.
bool free_field(std::string_view line, const LineMask& mask, int first, int last) {
  return field_starts_at(line, first) && field_ends_at(line, last) &&
         columns_unmasked(mask, first, last);
}

void write_columns(std::string& line, int first, std::string_view text) {
  for (size_t k = 0; k < text.size() && first - 1 + k < line.size(); ++k) {
    line[first - 1 + k] = text[k];
  }
}

// Only lines holding one of these letters (or "E " / "E,") can contain a
// symbolic word; purely numeric cards skip the substitution.
bool may_hold_words(std::string_view line) {
  // Past the last text only blanks follow: no letter to find there.
  const size_t length = text_length(line);
  if (length == 0) return false;
  const int last = std::min<int>(line_width - 1, static_cast<int>(length));
  // 1: a word letter; 2: "E", a word when a blank or a comma follows.
  static constexpr std::array<uint8_t, 256> letters = [] {
    std::array<uint8_t, 256> table{};
    for (const char ch : std::string_view("ADFGMNPRSVXYZ")) table[static_cast<unsigned char>(ch)] = 1;
    table['E'] = 2;
    return table;
  }();
  for (int c = 1; c <= last; ++c) {
    const uint8_t kind = letters[static_cast<unsigned char>(line[c - 1])];
    if (kind == 0) continue;
    if (kind == 1 || line[c] == ' ' || line[c] == ',') return true;
  }
  return false;
}

// The replacers below scan the columns up to `end`, the last text of the
// line: the blanks after it hold no word, and a replacement writes codes
// over a word's own columns only, so the end found before the first one
// still bounds the text. Each column's characters are looked at before the
// field test, which looks at its neighbours and its mask.
void replace_directions(std::string& line, const LineMask& mask, int end) {
  for (int c = 1; c <= std::min(end, line_width - 2); ++c) {
    const char a = line[c - 1], b = line[c], d = line[c + 1];
    const bool xyz = a != b && b != d && a != d && (a == 'X' || a == 'Y' || a == 'Z') &&
                     (b == 'X' || b == 'Y' || b == 'Z') && (d == 'X' || d == 'Y' || d == 'Z');
    if (xyz && free_field(line, mask, c, c + 2)) write_columns(line, c, "  7");
  }
  for (int c = 1; c <= std::min(end, line_width - 1); ++c) {
    const char a = line[c - 1], b = line[c];
    const char* code = nullptr;
    if ((a == 'X' && b == 'Y') || (a == 'Y' && b == 'X')) code = " 4";
    if ((a == 'X' && b == 'Z') || (a == 'Z' && b == 'X')) code = " 6";
    if ((a == 'Y' && b == 'Z') || (a == 'Z' && b == 'Y')) code = " 5";
    if (code != nullptr && free_field(line, mask, c, c + 1)) write_columns(line, c, code);
  }
}

void replace_analysis_kinds(std::string& line, const LineMask& mask) {
  struct Kind {
    std::string_view word;
    std::string_view code;  // written over the word's columns
  };
  static constexpr Kind kinds[] = {
      {"GENERAL", "  0    "}, {"FORMING", "901    "}, {"BALLISTIC", "902      "},
      {"BLAST", "903  "},     {"CRASH", "904  "},     {"CONTACT", "905    "},
      {"FAST", "906 "},       {"TEST", "907 "},
  };
  for (int c = 1; c <= 4; ++c) {
    for (const Kind& kind : kinds) {
      if (line[c - 1] != kind.word[0]) continue;
      const int last = c + static_cast<int>(kind.word.size()) - 1;
      if (columns_read(line, c, kind.word) && free_field(line, mask, c, last)) {
        write_columns(line, c, kind.code);
      }
    }
  }
}

void replace_entity_words(std::string& line, const LineMask& mask, int end) {
  for (int c = 1; c <= std::min(end, line_width - 2); ++c) {
    if (line[c - 1] == 'A' && columns_read(line, c, "ALL") && free_field(line, mask, c, c + 2)) {
      write_columns(line, c, "100");
    }
    if (line[c - 1] == 'S' && columns_read(line, c, "SPH") && free_field(line, mask, c, c + 2)) {
      write_columns(line, c, " -9");
    }
  }
}

void replace_two_letter_codes(std::string& line, const LineMask& mask, int end) {
  for (int c = 1; c <= std::min(end, line_width - 1); ++c) {
    const char a = line[c - 1], b = line[c];
    std::string_view code;
    if (a == 'R' && b == 'B') code = "-8";
    else if (a == 'R' && b == 'X') code = "4 ";
    else if (a == 'R' && b == 'Y') code = "5 ";
    else if (a == 'R' && b == 'Z') code = "6 ";
    else if (b == 'S' && a == 'N') code = "1 ";
    else if (b == 'S' && a == 'F') code = "3 ";
    else if (b == 'S' && a == 'E') code = "5 ";
    else if (b == 'S' && a == 'P') code = "7 ";
    else if (b == 'S' && a == 'G') code = "8 ";
    else if (a == 'C' && b == 'R') code = "41";
    else if (a == 'L' && b == 'E') code = "10";
    else if (a == 'D' && b == 'P') code = "-7";
    if (!code.empty() && free_field(line, mask, c, c + 1)) write_columns(line, c, code);
  }
}

void replace_single_letters(std::string& line, const LineMask& mask, int end) {
  static constexpr std::string_view letters = "AVDXYZNMEPG";
  static constexpr std::string_view digits = "01212302469";
  for (int c = 1; c <= std::min(end, line_width); ++c) {
    const size_t k = letters.find(upper(line[c - 1]));
    if (k != std::string_view::npos && free_field(line, mask, c, c)) line[c - 1] = digits[k];
  }
}

}  // namespace

void adjust_marker_line(std::string& line) {
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos || first == 0) return;
  const char ch = line[first];
  if (ch != '#' && ch != '$' && ch != '*' && ch != '~') return;
  const size_t width = line.size();
  line.erase(0, first);
  line.resize(width, ' ');
}

void strip_inline_comment(std::string& line) {
  // Most lines hold no "#" after column 1: nothing to scan for.
  if (line.size() < 2 || line.find('#', 1) == std::string::npos) return;
  int quotes = line.empty() || line[0] != '"' ? 0 : 1;
  for (size_t c = 1; c < line.size(); ++c) {
    if (line[c] == '"') ++quotes;
    if (line[c] == '#' && quotes % 2 == 0) {
      for (size_t k = c; k < line.size(); ++k) line[k] = ' ';
      return;
    }
  }
}

int32_t line_wide_flag(std::string_view line) {
  if (line.empty() || line[0] == '#' || line[0] == '$') return 0;
  // Text past column 80: the last non-blank character stands beyond it.
  return text_length(line) > static_cast<size_t>(short_card_width) ? 1 : 0;
}

CardMask mask_card_text(std::string_view line) {
  CardMask result;
  const int width = std::min<int>(line_width, static_cast<int>(line.size()));
  int last_open = 0, last_close = 0;
  // Blanks mark nothing: the scan for marks stops at the last text, while a
  // quote or an expression left open still protects the columns up to the
  // width.
  const int text_end =
      static_cast<int>(text_length(line.substr(0, static_cast<size_t>(width))));
  for (int c = 1; c <= text_end; ++c) {
    const char ch = line[c - 1];
    if (ch == '"') {
      // A quoted string, quotes included; an unclosed quote protects the rest.
      int end = c + 1;
      while (end <= width && line[end - 1] != '"') ++end;
      for (int k = c; k <= std::min(end, width); ++k) result.mask[k - 1] = 1;
      if (end <= width) {
        last_open = c;
        last_close = end;
      }
      c = end;
    } else if (ch == '[' || ch == '%') {
      // An expression up to its "]"; a %name without one protects the name.
      int end = c + 1;
      while (end <= width && line[end - 1] != ']') ++end;
      if (end > width && ch == '%') {
        end = c + 1;
        while (end <= width && is_name_character(line[end - 1])) ++end;
        --end;
      }
      for (int k = c; k <= std::min(end, width); ++k) result.mask[k - 1] = 1;
      c = end;
    } else if (ch == 'f' && (columns_read(line, c, "fcn") || columns_read(line, c, "fld"))) {
      for (int k = c; k <= c + 2; ++k) result.mask[k - 1] = 1;
    }
  }
  if (last_close > 0) {
    result.quoted = std::string(line.substr(last_open, last_close - last_open - 1));
    const size_t first = line.find_first_not_of(' ');
    const size_t last = line.find_last_not_of(' ');
    const size_t used = last - first + 1;
    result.lone_quote = used <= static_cast<size_t>(last_close - last_open + 1);
  }
  return result;
}

int32_t card_format_kind(std::string_view line) {
  const std::string_view head = line.substr(0, std::min<size_t>(line.size(), short_card_width));
  // Most cards hold none of "]", "," and "%": fixed columns, whatever their
  // quotes.
  if (!holds_any_of<']', ',', '%'>(head)) return 1;
  if (head.find(']') != std::string_view::npos) return -1;
  int quotes = 0;
  for (const char ch : head) {
    if (ch == '"') ++quotes;
    if ((ch == ',' && quotes % 2 == 0) || ch == '%') return 0;
  }
  return 1;
}

void lowercase_directive(std::string& line) {
  for (char& ch : line) {
    if (ch == '%') return;
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  }
}

void substitute_symbolic_words(std::string& line) {
  // A line without quotes, brackets, "%" and "f" has nothing to protect (the
  // mask is all 0, no lone quote): the usual numeric card is upper-cased and
  // tested without building the mask.
  // Blanks close the line: the scan stops at its last text.
  if (!holds_any_of<'"', '[', '%', 'f'>(std::string_view(line).substr(0, text_length(line)))) {
    static constexpr LineMask unmasked{};
    upcase_plain_fields(line, line_width, unmasked);
    if (!may_hold_words(line)) return;
  }
  const CardMask card = mask_card_text(line);
  upcase_plain_fields(line, line_width, card.mask);
  if (card.lone_quote || !may_hold_words(line)) return;
  const int end = static_cast<int>(text_length(line));
  replace_directions(line, card.mask, end);
  replace_analysis_kinds(line, card.mask);
  if (!columns_read(line, 1, "~CONVERT")) unit_names_to_codes(line, card.mask);
  replace_entity_words(line, card.mask, end);
  replace_two_letter_codes(line, card.mask, end);
  replace_single_letters(line, card.mask, end);
}
