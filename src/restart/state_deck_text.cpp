/*
 * Formats numbers into right-aligned fields and writes finished lines to a deck file. The field
 * functions return strings that callers join into a line, and the DeckFile writers differ only in
 * which blanks they strip before write_record adds the newline. A file that cannot be opened or
 * closed properly ends the run.
 */
#include "restart/state_deck_text.h"

#include "report/exponent_field.h"
#include "report/text_fields.h"
#include "state/run_control.h"

std::string int_field(int64_t value, int width) { return pad_left(integer_text(value, width), width); }

std::string text_field(std::string_view text, int width) { return pad_left(text, width); }

std::string exp_field(double value, int width, int digits) {
  // Formatted in 40 columns and trimmed first, so the overflow test sees the true length of the
  // number.
  const std::string text(trim(exponent_field(value, 40, digits)));
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return pad_left(text, width);
}

std::string decimal_field(double value, int width, int decimals) {
  // The largest double has 309 digits before the point, so 400 bytes leave room for the sign, the
  // point and over 80 decimals.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text(buffer);
  // A small negative value rounds to a signed zero: -0.0004 with 3 decimals prints as "-0.000" and
  // is written as "0.000".
  if (text == "-0." + std::string(static_cast<size_t>(decimals), '0')) text.erase(0, 1);
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return pad_left(text, width);
}

std::string deck_line_text(std::string_view line) {
  const size_t last = line.find_last_not_of(' ');
  if (last == std::string_view::npos) return {};
  const size_t first = line.find_first_not_of(' ');
  return std::string(line.substr(first, last - first + 1));
}

// Traced on "  12   7 ": the loop builds "12, 7, " and the last step cuts it to "12, 7".
void compact_to_comma_line(std::string& line) {
  std::string out;
  size_t k = line.find_first_not_of(' ');
  while (k != std::string::npos && k < line.size()) {
    const size_t end = line.find(' ', k);
    out.append(line, k, end == std::string::npos ? std::string::npos : end - k);
    if (end == std::string::npos) break;
    out += ", ";
    k = line.find_first_not_of(' ', end);
  }
  // The separator after the last field.
  const size_t comma = out.rfind(',');
  if (comma != std::string::npos && comma + 2 == out.size()) out.resize(comma);
  line = out;
}

void DeckFile::open(const std::string& path, int32_t unit) {
  // Closes the file of an earlier open, so one object can write several decks in turn.
  close();
  path_ = path;
  unit_ = unit;
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    std::printf(" Error: cannot open unit %d, file %s\n", unit, path.c_str());
    std::fflush(stdout);
    exit_program(1);
  }
}

void DeckFile::close() {
  if (file_ == nullptr) return;
  const bool failed = std::fclose(file_) != 0;
  // Cleared before the error exit, so a later close, such as the destructor's, cannot close the
  // same handle twice. The result of fclose matters because buffered text may reach the disk only
  // then.
  file_ = nullptr;
  if (failed) {
    std::printf(" Error: cannot write unit %d, file %s\n", unit_, path_.c_str());
    std::fflush(stdout);
    exit_program(1);
  }
}

void DeckFile::write_record(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
}

void DeckFile::write_deck_line(std::string_view line) { write_record(deck_line_text(line)); }

void DeckFile::write_long_deck_line(std::string_view line) {
  const size_t last = line.find_last_not_of(' ');
  write_record(last == std::string_view::npos ? std::string_view{} : line.substr(0, last + 1));
}
