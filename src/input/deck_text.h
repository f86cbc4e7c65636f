// Rules deck pass 1 applies to the text of one 160-column line: marker
// alignment, in-line comments, the protected (quoted and bracketed) columns,
// the card format, and the rewriting of symbolic words into numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/deck_line.h"

// A line whose first non-blank character is "#", "$", "*" or "~" is shifted
// left so that character stands in column 1.
void adjust_marker_line(std::string& line);

// Blanks an in-line comment: the first "#" after column 1 that stands after an
// even number of double quotes, and everything after it.
void strip_inline_comment(std::string& line);

// 1 when columns 81-160 hold text and column 1 is neither "#" nor "$".
int32_t line_wide_flag(std::string_view line);

struct CardMask {
  LineMask mask{};          // 1: inside quotes, a bracket expression, fcn or fld
  bool lone_quote = false;  // the line is nothing but one quoted string
  std::string quoted;       // text between the quotes of the last complete string
};

CardMask mask_card_text(std::string_view line);

// Over columns 1-80: -1 when the card holds a "]" (an expression), 0 when it
// is comma-separated (or uses "%"), 1 for fixed columns.
int32_t card_format_kind(std::string_view line);

// Letters A-Z become a-z from column 1 up to the first "%".
void lowercase_directive(std::string& line);

// Rewrites the symbolic words of a data or directive line into their numbers
// (directions, analysis kinds, unit names, ALL, SPH, entity codes, single
// letters). Words are replaced only as whole, unprotected fields.
void substitute_symbolic_words(std::string& line);
