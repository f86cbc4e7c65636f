// The "~" directives of a deck: ~if / ~else_if / ~else / ~end_if keep or
// drop lines by a condition, ~repeat / ~end_repeat replay a block of cards
// a computed number of times. Conditions and *PARAMETER lines inside a
// repeat block are evaluated anew in every cycle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/expression_state.h"  // repeat_cycle, max_repeat_records

inline constexpr int32_t max_conditional_levels = 100;

enum class ConditionalState : int8_t {
  keep,     // the current branch is taken
  pending,  // no branch taken yet: lines dropped
  done,     // a branch was taken: lines dropped until ~end_if
};

using ConditionalStack = std::vector<ConditionalState>;

// True while any open level drops lines.
bool conditionals_drop(const ConditionalStack& stack);

// Deck pass 1 on a (lower-cased) "~" line: handles ~if, ~else_if, ~else and
// ~end_if and returns true, or returns false for any other line. Outside
// repeat blocks the stack and drop are updated (drop also covers open brace
// blocks); inside one the line is stored in the repeat buffer unevaluated.
bool conditional_directive(std::string_view line, ConditionalStack& stack, int32_t brace_depth,
                           int32_t repeat_depth, bool& drop, int32_t file_index, int32_t line_number);

struct RepeatRecord {
  bool active = false;
  int32_t first_card = 0;  // in the repeat buffer
  int32_t last_card = 0;
  int32_t depth = 0;       // 1 for an outermost block
  std::string count_text;  // 80 characters after "~repeat "
  int32_t file_index = 0;  // position of the "~repeat" line
  int32_t line = 0;
};

struct RepeatState {
  int32_t depth = 0;
  std::vector<RepeatRecord> records;  // record k at index k - 1
};

// A "~repeat " line: opens a block whose cards go to the repeat buffer.
void open_repeat_block(RepeatState& state, std::string_view line, int32_t file_index,
                       int32_t line_number);

// A "~end_repeat" line: closes the innermost open block; closing the
// outermost one expands it into the stored cards and clears the records.
void close_repeat_block(RepeatState& state, int32_t file_index, int32_t line_number);

// Appends the expansion of record k (1-based) to the stored cards.
void expand_repeat(const std::vector<RepeatRecord>& records, int32_t k);

// The *REPEAT_CYCLE card of a cycle at a depth (80 columns).
std::string repeat_cycle_card(int32_t depth, int32_t cycle);
