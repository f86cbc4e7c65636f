// Deck lines as the line reader hands them on: 160 columns, blank-padded,
// column c of the deck at index c - 1 of the text. A mask marks the columns
// that text rewriting must leave alone (quoted text, bracket expressions).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

inline constexpr int line_width = 160;
inline constexpr int short_card_width = 80;

// One entry per column: 0 the column may change, 1 it is protected.
using LineMask = std::array<int32_t, line_width>;

// A line of 160 blanks.
inline std::string blank_line() { return std::string(line_width, ' '); }

// text cut or blank-padded to 160 columns.
inline std::string deck_line(std::string_view text) {
  std::string line(text.substr(0, line_width));
  line.resize(line_width, ' ');
  return line;
}

// True when columns first .. first + word length - 1 of line read word.
inline bool columns_read(std::string_view line, int first, std::string_view word) {
  const size_t start = static_cast<size_t>(first - 1);
  return first >= 1 && start + word.size() <= line.size() && line.substr(start, word.size()) == word;
}

// True when the column before first is a field boundary (a blank or a comma,
// or first is column 1).
inline bool field_starts_at(std::string_view line, int first) {
  return first <= 1 || line[first - 2] == ' ' || line[first - 2] == ',';
}

// True when the column after last is a field boundary (a blank or a comma,
// or last is the line's last column).
inline bool field_ends_at(std::string_view line, int last) {
  return last >= static_cast<int>(line.size()) || line[last] == ' ' || line[last] == ',';
}

// True when no column of first .. last is masked.
inline bool columns_unmasked(const LineMask& mask, int first, int last) {
  for (int c = first; c <= last && c <= line_width; ++c) {
    if (mask[c - 1] != 0) return false;
  }
  return true;
}

// Length of the text up to its last non-blank character (0 for blanks
// only). Lines end in long runs of blanks; they are passed eight at a time.
inline size_t text_length(std::string_view text) {
  constexpr uint64_t eight_blanks = 0x2020202020202020ULL;
  size_t end = text.size();
  while (end >= 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + end - 8, sizeof word);
    if (word != eight_blanks) break;
    end -= 8;
  }
  while (end > 0 && text[end - 1] == ' ') --end;
  return end;
}

// Scans of short texts eight characters at a time, on the bytes of a 64-bit
// word. word_holds: some byte of the word is ch.
inline bool word_holds(uint64_t word, char ch) {
  constexpr uint64_t ones = 0x0101010101010101ULL;
  const uint64_t v = word ^ (ones * static_cast<uint8_t>(ch));
  return ((v - ones) & ~v & 0x8080808080808080ULL) != 0;
}

// True when the text holds one of the characters Set.
template <char... Set>
bool holds_any_of(std::string_view text) {
  size_t k = 0;
  for (; k + 8 <= text.size(); k += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + k, sizeof word);
    if ((word_holds(word, Set) || ...)) return true;
  }
  for (; k < text.size(); ++k) {
    if (((text[k] == Set) || ...)) return true;
  }
  return false;
}

// True when the text holds a lower-case letter a-z.
inline bool holds_lower_case(std::string_view text) {
  constexpr uint64_t low = 0x0101010101010101ULL * 127;
  constexpr uint64_t high = 0x8080808080808080ULL;
  size_t k = 0;
  for (; k + 8 <= text.size(); k += 8) {
    uint64_t x;
    std::memcpy(&x, text.data() + k, sizeof x);
    // A byte strictly between '`' and '{' (the bytes below 128 only).
    const uint64_t seven = x & low;
    const uint64_t between = (0x0101010101010101ULL * (127 + '{') - seven) & ~x &
                             (seven + 0x0101010101010101ULL * (127 - '`')) & high;
    if (between != 0) return true;
  }
  for (; k < text.size(); ++k) {
    if (text[k] >= 'a' && text[k] <= 'z') return true;
  }
  return false;
}
