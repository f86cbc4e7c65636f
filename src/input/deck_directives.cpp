#include "input/deck_directives.h"

#include <cstdio>

#include "database/message_codes.h"
#include "report/command_codes.h"
#include "input/deck_cards.h"
#include "input/deck_line.h"
#include "report/input_errors.h"
#include "report/text_fields.h"
#include "numerics/expression/function_slots.h"
#include "numerics/expression/parameters.h"
#include "state/run_control.h"

namespace {

enum class Directive { none, if_, else_if, else_, end_if };

Directive directive_of(std::string_view line) {
  if (columns_read(line, 1, "~if ")) return Directive::if_;
  if (columns_read(line, 1, "~else_if")) return Directive::else_if;
  if (columns_read(line, 1, "~else")) return Directive::else_;
  if (columns_read(line, 1, "~end_if")) return Directive::end_if;
  return Directive::none;
}

// The 80 columns that follow a directive word of `width` columns.
std::string_view expression_after(std::string_view line, size_t width) {
  if (line.size() <= width) return {};
  return line.substr(width, short_card_width);
}

// The integer of a condition (1 holds, 0 not) or a count (the value rounded
// half away from zero) written in the 80 columns after a directive word.
// Errors in it stop the run at the position in error_context.
int32_t directive_integer(std::string_view text) {
  std::string expression = pad_right(text, short_card_width);
  int32_t level = 0;
  int32_t special = 0;
  compile_function_slot(scratch_slot, expression, 1, short_card_width, level, special, 0, 0, 0);
  int32_t integers[max_tokens] = {};
  EvaluationOutput output{{}, integers};
  evaluate_function(scratch_slot, output, 1, 0);
  return integers[0];
}

// A directive that does not fit the open levels stops the run at its line.
[[noreturn]] void refuse_directive(int32_t file_index, int32_t line_number, int32_t value) {
  input_error_value(code_parameter, 1, file_index, line_number, message_invalid_format, 1, value);
  exit_program(1);
}

// One conditional directive on a stack, its condition evaluated now.
void apply_conditional(Directive directive, std::string_view line, ConditionalStack& stack,
                       int32_t file_index, int32_t line_number) {
  switch (directive) {
    case Directive::if_: {
      if (static_cast<int32_t>(stack.size()) >= max_conditional_levels) {
        refuse_directive(file_index, line_number, max_conditional_levels);
      }
      const bool holds = directive_integer(expression_after(line, 3)) != 0;
      stack.push_back(holds ? ConditionalState::keep : ConditionalState::pending);
      break;
    }
    case Directive::else_if:
      if (stack.empty()) refuse_directive(file_index, line_number, 0);
      if (stack.back() == ConditionalState::pending) {
        if (directive_integer(expression_after(line, 8)) != 0) {
          stack.back() = ConditionalState::keep;
        }
      } else {
        stack.back() = ConditionalState::done;
      }
      break;
    case Directive::else_:
      if (stack.empty()) refuse_directive(file_index, line_number, 0);
      stack.back() = stack.back() == ConditionalState::pending ? ConditionalState::keep
                                                                : ConditionalState::done;
      break;
    case Directive::end_if:
      if (stack.empty()) refuse_directive(file_index, line_number, 0);
      stack.pop_back();
      break;
    case Directive::none:
      break;
  }
}

std::string lowered(std::string_view text) {
  std::string line(text);
  for (char& ch : line) {
    if (ch == '%') break;
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  }
  return line;
}

// Indices (0-based) of the records nested directly in record k (1-based).
std::vector<size_t> child_records(const std::vector<RepeatRecord>& records, int32_t k) {
  std::vector<size_t> children;
  const int32_t depth = records[k - 1].depth;
  for (size_t r = static_cast<size_t>(k); r < records.size(); ++r) {
    if (records[r].depth <= depth) break;
    if (records[r].depth == depth + 1) children.push_back(r);
  }
  return children;
}

// The fewest characters one cycle of record k (1-based) stores: its
// *REPEAT_CYCLE card and every card of its own that no conditional of the
// block can drop. Nested blocks are left out, their counts being unknown
// until the cycle runs.
int64_t least_cycle_characters(const std::vector<RepeatRecord>& records, int32_t k,
                               const std::vector<size_t>& children) {
  const RepeatRecord& record = records[k - 1];
  int64_t characters = short_card_width;
  int32_t conditional_depth = 0;
  size_t next_child = 0;
  for (int32_t j = record.first_card; j <= record.last_card; ++j) {
    while (next_child < children.size() && records[children[next_child]].last_card < j) ++next_child;
    if (next_child < children.size() && records[children[next_child]].first_card <= j) continue;
    const BufferedCard card = repeat_buffer_card(j);
    if (card.text.empty() || card.text[0] != '~') {
      if (conditional_depth <= 0) characters += short_card_width * (1 + card.wide_flag);
      continue;
    }
    switch (directive_of(lowered(card.text))) {
      case Directive::if_: ++conditional_depth; break;
      case Directive::end_if: --conditional_depth; break;
      case Directive::else_if:
      case Directive::else_: break;
      case Directive::none:
        if (conditional_depth <= 0) characters += short_card_width * (1 + card.wide_flag);
        break;
    }
  }
  return characters;
}

}  // namespace

bool conditionals_drop(const ConditionalStack& stack) {
  for (const ConditionalState state : stack) {
    if (state != ConditionalState::keep) return true;
  }
  return false;
}

bool conditional_directive(std::string_view line, ConditionalStack& stack, int32_t brace_depth,
                           int32_t repeat_depth, bool& drop, int32_t file_index,
                           int32_t line_number) {
  const Directive directive = directive_of(line);
  if (directive == Directive::none) return false;
  if (repeat_depth > 0) {
    // Chosen in each cycle of the expansion: every branch is kept here.
    store_card(line.substr(0, short_card_width), file_index, line_number, 0, repeat_depth);
    return true;
  }
  apply_conditional(directive, line, stack, file_index, line_number);
  drop = conditionals_drop(stack) || brace_depth > 0;
  return true;
}

std::string repeat_cycle_card(int32_t depth, int32_t cycle) {
  char card[short_card_width + 1];
  std::snprintf(card, sizeof card, "%-19s%10d%10d", "*REPEAT_CYCLE", depth, cycle);
  return pad_right(card, short_card_width);
}

void open_repeat_block(RepeatState& state, std::string_view line, int32_t file_index,
                       int32_t line_number) {
  if (static_cast<int32_t>(state.records.size()) >= max_repeat_records) {
    refuse_directive(file_index, line_number, max_repeat_records);
  }
  ++state.depth;
  RepeatRecord record;
  record.active = true;
  record.first_card = repeat_buffer_count + 1;
  record.depth = state.depth;
  record.count_text = pad_right(line.size() > 8 ? line.substr(8) : std::string_view{}, short_card_width);
  record.file_index = file_index;
  record.line = line_number;
  state.records.push_back(record);
}

void close_repeat_block(RepeatState& state, int32_t file_index, int32_t line_number) {
  if (state.depth == 0) refuse_directive(file_index, line_number, 0);
  for (auto record = state.records.rbegin(); record != state.records.rend(); ++record) {
    if (record->active) {
      record->active = false;
      record->last_card = repeat_buffer_count;
      break;
    }
  }
  --state.depth;
  if (state.depth == 0) {
    expand_repeat(state.records, 1);
    state.records.clear();
  }
}

void expand_repeat(const std::vector<RepeatRecord>& records, int32_t k) {
  const RepeatRecord& record = records[k - 1];
  const int32_t cycles = directive_integer(record.count_text);
  const std::vector<size_t> children = child_records(records, k);
  // An expansion that cannot fit the card storage is refused before it
  // starts, at its "~repeat" line, rather than after filling the storage.
  if (cycles >= 1 && static_cast<int64_t>(cycles) * least_cycle_characters(records, k, children) >
                         static_cast<int64_t>(max_deck_characters) - stored_card_offset) {
    input_error_value(code_parameter, 1, record.file_index, record.line, message_unreadable_input, 1,
                      cycles);
    exit_program(1);  // reached only when the reporter returns
  }
  int32_t last_file = 0;
  int32_t last_line = 0;
  bool parameter_mode = false;
  BufferedCard card;
  for (int32_t cycle = 1; cycle <= cycles; ++cycle) {
    repeat_cycle[record.depth] = cycle;
    store_card(repeat_cycle_card(record.depth, cycle), last_file, last_line, 0, 0);
    ConditionalStack stack;
    size_t next_child = 0;
    int32_t j = record.first_card;
    // A nested block (empty ones included) is expanded where it stands,
    // before the card that follows it.
    auto expand_children_here = [&]() {
      while (next_child < children.size() && records[children[next_child]].first_card <= j) {
        const size_t child = children[next_child++];
        if (!conditionals_drop(stack)) expand_repeat(records, static_cast<int32_t>(child + 1));
        if (records[child].last_card >= j) j = records[child].last_card + 1;
      }
    };
    while (true) {
      expand_children_here();
      if (j > record.last_card) break;
      copy_repeat_buffer_card(j++, card);
      last_file = card.file_index;
      last_line = card.line;
      // Only a card starting with '~' can be a directive: the others skip
      // the lowering, which every cycle of a long expansion would repeat.
      if (!card.text.empty() && card.text[0] == '~') {
        const std::string lower = lowered(card.text);
        const Directive directive = directive_of(lower);
        if (directive != Directive::none) {
          apply_conditional(directive, lower, stack, card.file_index, card.line);
          continue;
        }
      }
      if (conditionals_drop(stack)) continue;
      if (card.text[0] == '*') {
        parameter_mode = columns_read(card.text, 2, "PARAMETER");
      } else if (card.text[0] == '~') {
        parameter_mode = false;
      } else if (parameter_mode) {
        read_parameter_line(card.text, 0, 0, 0);
      }
      store_card(card.text, card.file_index, card.line, card.wide_flag, 0);
    }
  }
}
