// The lexical side of the expression language: cuts an expression text into
// tokens (numbers, parameters, names, operators, entity references), tracks
// what the expression depends on, and rewrites ID literals of an expression
// read under a *TRANSFORM.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/expression_state.h"

// A token list; entries 1..max_tokens (entry 0 unused).
struct TokenList {
  int32_t code[max_tokens + 1] = {};
  int32_t ival[max_tokens + 1] = {};     // entity ID after a prefix
  double rval[max_tokens + 1] = {};      // value of a number or constant
  int32_t indexed[max_tokens + 1] = {};  // 1: parameter directly followed by "("
  int32_t count = 0;
};

// How a text is tokenized: the five ID offset words of its *TRANSFORM (all 0
// without one), whether curve references count as model results, and
// whether ID literals are rewritten in the text.
struct TokenizeOptions {
  int32_t id_offsets[5] = {0, 0, 0, 0, 0};
  int32_t curve_level_exempt = 0;
  int32_t rewrite_ids = 0;
};

// Tokenizes text(first..last) (1-based; positions past the end read as
// blanks). dependency_level is set to 0..3 (1 time and structure, 2 model
// results, 3 the evaluation point); special_variable is set to 1 by epsp and
// 2 by rate and left alone otherwise. Errors stop the run.
void tokenize_expression(int32_t first, int32_t last, TokenList& tokens, std::string& text,
                         int32_t& dependency_level, int32_t& special_variable,
                         const TokenizeOptions& options);

// Number of the parameter named after the "%" at position (1-based); position
// is left on the name's last character. An unknown or over-long name stops
// the run (message 49).
int32_t parameter_number_by_name(std::string_view text, int32_t& position, int32_t last);
// The same look-up; a name that is not in the table gives 0 unless
// must_exist is 1 (then it stops as above). An over-long name always stops.
int32_t parameter_number_by_name_optional(std::string_view text, int32_t& position, int32_t last,
                                          int32_t must_exist);

// Writes two blank lines, "Error: Invalid expression" and the detail line to
// the screen and the run report, then stops the run with code 1.
[[noreturn]] void stop_invalid_expression(std::string_view detail);
