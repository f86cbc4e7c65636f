// Text of the state deck: fixed-width fields and the three line writers.
//
// Fields are right-aligned in their width and blank-padded on the left; a
// value that does not fit fills its field with asterisks. Real fields in
// exponent form read "0.", d digits, "E", the exponent's sign and two digits
// ("0.250E+01"); a three-digit exponent drops the "E" ("0.100+100").
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

std::string int_field(int64_t value, int width);
std::string exp_field(double value, int width, int digits);
std::string decimal_field(double value, int width, int decimals);
std::string text_field(std::string_view text, int width);

// The line rule of the keyword lines and the side decks: the text up to its
// last non-blank character, leading blanks removed.
std::string deck_line_text(std::string_view line);

// A line of blank-separated fields rewritten as "a, b, c": leading blanks
// dropped, every run of blanks after a field made ", ", and the separator
// after the last field dropped.
void compact_to_comma_line(std::string& line);

// A formatted text file of the state output, opened for writing (a file
// that cannot be created stops the run with an error naming the unit and
// the file).
class DeckFile {
 public:
  DeckFile() = default;
  DeckFile(const DeckFile&) = delete;
  DeckFile& operator=(const DeckFile&) = delete;
  ~DeckFile() { close(); }

  void open(const std::string& path, int32_t unit);
  bool is_open() const { return file_ != nullptr; }
  void close();

  // Keyword, title and short lines: the line rule.
  void write_deck_line(std::string_view line);
  // Node and element lines: without trailing blanks, leading blanks kept.
  void write_long_deck_line(std::string_view line);
  // A fixed-width record written as it stands.
  void write_record(std::string_view line);

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  int32_t unit_ = 0;
};
