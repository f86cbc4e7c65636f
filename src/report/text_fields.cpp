/*
 * Builds and trims the fixed-width pieces from which report lines are put together. Padding
 * returns new strings, while trimming returns views into the caller's text, which must outlive
 * them.
 */
#include "report/text_fields.h"

#include <algorithm>
#include <charconv>

std::string integer_text(int64_t value, int width) {
  std::string text = std::to_string(value);
  // The minus sign counts as a column: in 3 columns -12 fits and -123 becomes three asterisks.
  if (static_cast<int>(text.size()) > width) return std::string(width > 0 ? width : 0, '*');
  return text;
}

std::string pad_right(std::string_view text, int width) {
  // Must come before the casts, which would turn a negative width into a huge size.
  if (width <= 0) return {};
  std::string field(text.substr(0, static_cast<size_t>(width)));
  field.resize(static_cast<size_t>(width), ' ');
  return field;
}

std::string pad_left(std::string_view text, int width) {
  if (width <= 0) return {};
  std::string_view cut = text.substr(0, static_cast<size_t>(width));
  return std::string(static_cast<size_t>(width) - cut.size(), ' ') + std::string(cut);
}

std::string_view trim_right(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return trim_right(text.substr(first));
}

std::string title_or_default(std::string_view title, int32_t length, int32_t& has_title) {
  if (length <= 0) {
    has_title = 0;
    return {};
  }
  // The cut precedes the shift, so leading blanks count towards length: three blanks and ABCDEF
  // with length 5 give AB and three blanks.
  const std::string_view head = title.substr(0, std::min<size_t>(title.size(), static_cast<size_t>(length)));
  const size_t first = head.find_first_not_of(' ');
  has_title = first == std::string_view::npos ? 0 : 1;
  return pad_right(has_title == 1 ? head.substr(first) : std::string_view("-no title-"), length);
}

std::string free_format(double value) {
  char text[32];
  // The shortest form of a double needs at most 24 characters, so the buffer suffices. No
  // terminating null is written, hence the end pointer.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}
