// Real numbers in the exponent form of the time-history files: a minus sign
// or nothing, "0.", `digits` digits, then "E" and a signed two-digit
// exponent (a signed three-digit exponent without the "E" beyond 99),
// right-aligned in `width` columns; NaN and infinities as words.
#pragma once

#include <string>

std::string exponent_field(double value, int width, int digits);
