/*
 * Parses trimmed text as one number, which the integer form then rounds; parameter lines are
 * refused unread, through the same error report.
 */
#include "input/deck_expressions.h"

#include <charconv>
#include <cmath>
#include <string>

#include "input/command_codes.h"
#include "input/input_errors.h"
#include "input/text_fields.h"

namespace {

constexpr int32_t invalid_expression = 49;

void report_invalid_expression() {
  input_error(code_parameter, -1, -1, -1, invalid_expression, 1);
}

}  // namespace

double number_value(std::string_view text) {
  const std::string_view number = trim(text);
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The number must fill the trimmed text: "12a" stops at the "a" and is refused, as is "+3",
  // since from_chars takes no plus sign.
  if (number.empty() || error != std::errc() || end != number.data() + number.size()) {
    report_invalid_expression();
    return 0.0;
  }
  return value;
}

int32_t number_directive_integer(std::string_view text) {
  // Refused text arrives here as 0.0, so if the report returns, a condition counts as not holding.
  return static_cast<int32_t>(std::lround(number_value(text)));
}

void refuse_parameter_line(std::string_view) { report_invalid_expression(); }
