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

// The title of a command entry as every report prints it next to a "TITLE"
// label: the first length characters of title, left-adjusted (leading blanks
// moved to the end), or "-no title-" blank-padded when they are all blank.
// has_title is 1 when they hold a non-blank character, else 0 (also for a
// length of 0 or less, which gives an empty text).
std::string title_or_default(std::string_view title, int32_t length, int32_t& has_title);

// A time in the run's messages: the shortest text that reads back exactly.
std::string free_format(double value);
