/*
 * Formats a real number by letting snprintf round it and then moving the decimal point one place
 * left.
 */
#include "report/exponent_field.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "report/text_fields.h"

std::string exponent_field(double value, int width, int digits) {
  if (std::isnan(value)) return pad_left("NaN", width);
  if (std::isinf(value)) return pad_left(value < 0 ? "-Infinity" : "Infinity", width);
  // d.ddd...E+xx with `digits` significant digits, then shifted to 0.ddd...
  char text[64];
  std::snprintf(text, sizeof text, "%.*E", digits - 1, std::fabs(value));
  std::string mantissa;
  const char* c = text;
  for (; *c != 'E'; ++c) {
    if (*c != '.') mantissa += *c;
  }
  // Moving the point raises the exponent by one: 1250 with 3 digits prints as 1.25E+03 and becomes
  // 0.125E+04. Zero is exempt, or it would show E+01.
  const int exponent = value == 0.0 ? 0 : std::atoi(c + 1) + 1;
  char tail[16];
  if (std::abs(exponent) <= 99) {
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  } else {
    std::snprintf(tail, sizeof tail, "%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
  }
  const std::string field = (value < 0 ? "-0." : "0.") + mantissa + tail;
  return pad_left(field, width);
}
