// What deck pass 1 asks of the expression language: the integer value of a
// directive's condition or count, the value of a library parameter line's
// expression, and the evaluation of one *PARAMETER data line. Errors are
// reported at the position in error_context.
//
// Each entry is a replaceable function so the deck reader does not depend
// on the expression module's internals. Until that module is linked in, the
// entries accept plain numbers only and report anything else as an invalid
// expression.
#pragma once

#include <cstdint>
#include <string_view>

struct DeckExpressionService {
  // Condition (1 holds, 0 not) or count, rounded half away from zero.
  int32_t (*directive_integer)(std::string_view text);
  // Value of an expression.
  double (*value)(std::string_view text);
  // Evaluates and registers the parameters of one *PARAMETER data line.
  void (*parameter_line)(std::string_view line);
};

int32_t number_directive_integer(std::string_view text);
double number_value(std::string_view text);
void refuse_parameter_line(std::string_view line);

inline DeckExpressionService deck_expressions = {number_directive_integer, number_value,
                                                 refuse_parameter_line};
