// The compiler back end: turns the token list of an expression into the
// compiled form the evaluator replays. Parameters are expanded (arrays into
// groups, indexed parameters into element references), and the tokens are
// reduced group by group, innermost brackets first: signs, powers, products,
// sums, then the function that owns the group. Every reduction becomes one
// ten-field instruction; the same reductions run on a work copy at compile
// time to check operand shapes and to fold constant checks.
#pragma once

#include <cstdint>
#include <string>

#include "numerics/expression/tokenizer.h"

// A compiled expression; arrays 1-based (entry 0 unused).
struct CompiledFunction {
  int32_t code[max_tokens + 1] = {};
  int32_t ival[max_tokens + 1] = {};
  double rval[max_tokens + 1] = {};
  int32_t oper[max_instructions * instruction_fields + 1] = {};
  int32_t length = 0;  // number of instructions
};

// Number of values the last compiled expression yields.
inline int32_t compiled_value_count = 0;

// Compiles text(first..last) into out. Errors stop the run.
void compile_expression(CompiledFunction& out, std::string& text, int32_t first, int32_t last,
                        int32_t& dependency_level, int32_t& special_variable,
                        const TokenizeOptions& options);

// Result count of matmul for operands of count_a and count_b values; types
// (1..100) gets 4000 for each value and 109 for each row separator. An
// unsupported pair stops the run ("Error: matmul").
int32_t matmul_result_shape(int32_t count_a, int32_t count_b, int32_t types[max_tokens + 1]);
