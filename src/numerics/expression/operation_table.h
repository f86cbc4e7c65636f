// The tables generated from operation_codes.def: the name table of the
// tokenizer and the per-code operation properties that the compiler and the
// evaluator dispatch on.
#pragma once

#include <array>
#include <cstdint>

#include "state/expression_state.h"

// What naming a built-in sets besides its token.
enum NameEffect : int32_t {
  effect_none,
  effect_work,     // raises work_output_request
  effect_amax,     // raises amax_request
  effect_mine,     // mine_load_state = 1
  effect_dmg_es,   // raises dmg_es_request
  effect_epsp,     // special_variable = 1
  effect_rate,     // special_variable = 2
  effect_curve,    // level 2 unless exempt
  effect_pi,       // the constant pi
  effect_repeat,   // r1..r6: a repeat cycle as a constant
  effect_refused,  // a name without a defined meaning
};

// Operands of an operation; value marks a code that is no operation.
enum class OperationShape : uint8_t {
  value,
  one_value,
  no_argument,
  list,
  vector,
  matrix,
  arithmetic,
  power,
  negate,
};

struct LanguageName {
  const char* name;  // "" for an operator
  int32_t code;
  int32_t level;
  int32_t rewrite_word;  // 1, 3 or 5: ID offset word of the literal after it; 0 none
  NameEffect effect;
  OperationShape shape;
  int32_t id_word;  // 0-based offset word of the ID argument; -1 none
  bool reads_no_state;
};

inline constexpr LanguageName language_names[] = {
#define EXPRESSION_CODE(name, code, level, rewrite_word, effect, shape, id_word, no_state) \
  {name, code, level, rewrite_word, effect_##effect, OperationShape::shape, id_word, no_state != 0},
#include "numerics/expression/operation_codes.def"
#undef EXPRESSION_CODE
};

// Operation codes run from 1 to this.
inline constexpr int32_t max_operation_code = 454;

struct OperationInfo {
  OperationShape shape = OperationShape::value;
  int32_t id_word = -1;
  bool reads_no_state = false;
};

namespace operation_table_detail {
constexpr std::array<OperationInfo, max_operation_code + 1> build() {
  std::array<OperationInfo, max_operation_code + 1> table{};
  for (const LanguageName& n : language_names) {
    if (n.shape == OperationShape::value) continue;
    table[n.code] = {n.shape, n.id_word, n.reads_no_state};
  }
  return table;
}
// Names that share an operation code agree on its operation columns.
constexpr bool aliases_agree() {
  for (const LanguageName& a : language_names) {
    for (const LanguageName& b : language_names) {
      if (a.shape == OperationShape::value || b.shape == OperationShape::value || a.code != b.code)
        continue;
      if (a.shape != b.shape || a.id_word != b.id_word || a.reads_no_state != b.reads_no_state)
        return false;
    }
  }
  return true;
}
constexpr bool codes_in_range() {
  for (const LanguageName& n : language_names) {
    if (n.shape != OperationShape::value && (n.code < 1 || n.code > max_operation_code))
      return false;
  }
  return true;
}
static_assert(codes_in_range(), "an operation code lies outside 1..max_operation_code");
static_assert(aliases_agree(), "names of one operation code disagree on its operation columns");
}  // namespace operation_table_detail

inline constexpr std::array<OperationInfo, max_operation_code + 1> operation_infos =
    operation_table_detail::build();

// Properties of an operation code; shape value for any code that is none.
inline constexpr OperationInfo operation_info(int32_t code) {
  return code >= 1 && code <= max_operation_code ? operation_infos[code] : OperationInfo{};
}
