// Fixed-width text fields of the report files: numbers written into a given
// number of columns (asterisks when they do not fit), padding, cutting and
// trimming of blank-padded texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Decimal text of value without blanks, or width asterisks when the text
// needs more than width columns.
std::string integer_text(int64_t value, int width);

// text cut to width characters, or followed by blanks up to width.
std::string pad_right(std::string_view text, int width);

// text cut to its first width characters, or preceded by blanks up to width.
std::string pad_left(std::string_view text, int width);

// text without trailing blanks.
std::string_view trim_right(std::string_view text);

// text without leading and trailing blanks.
std::string_view trim(std::string_view text);
