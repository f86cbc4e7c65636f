/*
 * Turns the tokens of an expression into ten-field instructions by reducing them in place in a
 * fixed row of slots. compile_expression tokenizes the text, rewrites negative list constants and
 * parameters, copies the tokens into the result and hands a work copy to Generator. Generator::run
 * picks bracket groups from the inside out, reduce_group applies the reductions in order of
 * precedence, and emit records an instruction and at once executes it on the work copy. Slots are
 * emptied, not shifted, so slot numbers stored in instructions stay valid when the evaluator
 * replays them on a fresh copy of the tokens.
 */
#include "numerics/expression/compiler.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "numerics/expression/evaluator.h"
#include "numerics/expression/model_accessors.h"
#include "numerics/expression/operation_table.h"
#include "numerics/expression/parameters.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"

namespace {

[[noreturn]] void compile_error(int32_t message_code) {
  input_error(-1, -1, -1, -1, message_code, 1);
  exit_program(1);  // not reached: a fatal report ends the run
}

// For failures that are shown as a plain line on the screen and have no message code; like
// compile_error it does not return.
[[noreturn]] void stop_with_line(const std::string& line) {
  const std::vector<std::string> lines = {line};
  write_screen_lines(lines, false);
  exit_program(1);
}

// The two negated forms are tested apart from the plus..power range. Leaving them out would make
// is_leading miss a sign that follows one of them.
bool is_operator(int32_t code) {
  return (code >= tok::plus && code <= tok::power) || code == tok::times_neg ||
         code == tok::divide_neg;
}
bool is_comparison(int32_t code) { return code >= tok::op_and && code <= tok::not_equal; }
bool is_function(int32_t code) { return code >= 200 && code <= 454 && code != 998 && code != 999; }

// Holds the state of one compilation. An empty slot has code 0 and the searches step over it, so
// operators meet their operands across slots that earlier reductions emptied. Slot 0 and slot last
// + 1 act as the outer bounds of the whole expression; search methods return 0 for "not found",
// which works because slot 0 never holds a token.
struct Generator {
  OperandSlots work;      // work copy: values and codes
  int32_t original[max_tokens + 1] = {};  // codes before generation
  int32_t* oper;          // 1-based, 1000 entries
  int32_t count = 0;
  int32_t last = 0;
  // Indexed by the id_word of an operation; the entry found there goes into field 5 of the
  // instruction.
  const int32_t* id_offsets;

  // Records one instruction and runs it on the work copy with compile_time set. The run is what
  // changes the slots, so code after an emit already sees the operands emptied and the result in
  // place, exactly as later instructions will at evaluation.
  void emit(int32_t f1, int32_t f2, int32_t f3, int32_t f4, int32_t f5 = 0, int32_t f6 = 0,
            int32_t f7 = 0, int32_t f8 = 0, int32_t f9 = 0, int32_t f10 = 0) {
    if (count == max_instructions) compile_error(49);  // no room for more instructions
    // Fields are addressed as f[1] to f[10], so the first instruction fills oper[1..10] and
    // oper[0] stays unused.
    int32_t* f = oper + instruction_fields * count;  // f[1..10]
    const int32_t fields[10] = {f1, f2, f3, f4, f5, f6, f7, f8, f9, f10};
    for (int i = 0; i < 10; ++i) f[i + 1] = fields[i];
    ++count;
    double cell = 0.0;
    execute_instruction(f, work, true, 0, 0, cell);
  }

  int32_t code(int32_t i) const { return work.code[i]; }
  void clear(int32_t i) { work.code[i] = 0; work.value[i] = 0.0; }

  // The search covers the slots strictly between i and end; previous_used does the same backwards
  // down to, but not including, begin.
  int32_t next_used(int32_t i, int32_t end) const {
    for (int32_t j = i + 1; j < end; ++j) if (code(j) != 0) return j;
    return 0;
  }
  int32_t previous_used(int32_t i, int32_t begin) const {
    for (int32_t j = i - 1; j > begin; --j) if (code(j) != 0) return j;
    return 0;
  }
  // Matching close of the group mark at i (0 when none before end).
  int32_t matching_close(int32_t i, int32_t end) const {
    // Slot i must hold the open mark itself: it raises the level to 1, and the close that brings
    // it back to 0 is the partner.
    int32_t level = 0;
    for (int32_t j = i; j < end; ++j) {
      if (code(j) == tok::group_open) ++level;
      if (code(j) == tok::group_close && --level == 0) return j;
    }
    return 0;
  }
  // Both bounds are excluded. The output only is the last value found, so it names "the" value
  // just when the count returned is 1.
  int32_t values_between(int32_t a, int32_t b, int32_t& only) const {
    int32_t n = 0;
    only = 0;
    for (int32_t j = a + 1; j < b; ++j) if (is_value_code(code(j))) { ++n; only = j; }
    return n;
  }

  // The operand next to an operator: values of the group from start on,
  // away from the operator, over nested groups, until a separator or an
  // operator at the group's own level.
  void operand_extent(int32_t start, int32_t step, int32_t lo, int32_t hi, int32_t& first,
                      int32_t& last_position, int32_t& values) const {
    // With no value found, first stays 1000 and last_position 0, so callers must test values
    // before they use the extent.
    first = 1000, last_position = 0, values = 0;
    // Walking left meets the close of a nested group before its open, so the two marks swap roles.
    const int32_t opens = step > 0 ? tok::group_open : tok::group_close;
    const int32_t closes = step > 0 ? tok::group_close : tok::group_open;
    int32_t level = 0;
    for (int32_t p = start; p > lo && p < hi; p += step) {
      const int32_t k = code(p);
      if (k == 0) continue;
      if (k == opens) { ++level; continue; }
      // A mark that would end a group not entered on this walk bounds the operand. For 2 * (3 , 4)
      // the walk to the right enters the group, counts 3 and 4, skips the comma at level 1 and
      // returns two values.
      if (k == closes) { if (level == 0) break; --level; continue; }
      if (is_value_code(k)) {
        ++values;
        first = std::min(first, p);
        last_position = std::max(last_position, p);
        continue;
      }
      if (level == 0) break;
    }
  }

  // A leading sign: a "+" or "-" with nothing but a group start, a
  // separator, an operator or a comparison before it.
  bool is_leading(int32_t i, int32_t o) const {
    // In 3 - - 2 the first minus follows a value and is a subtraction, while the second follows an
    // operator and is a sign.
    const int32_t before = previous_used(i, o);
    if (before == 0) return true;
    const int32_t k = code(before);
    return k == tok::group_open || k == tok::comma || k == tok::semicolon || is_operator(k) ||
           is_comparison(k);
  }

  // Drops the marks of inner groups that hold at most one value and nothing
  // else, and of a single inner group that fills the whole group.
  void drop_trivial_marks(int32_t o, int32_t c) {
    // Marks have to go because reduce_powers accepts a bare value on either side and would reject
    // a group mark.
    for (int32_t i = o + 1; i < c; ++i) {
      if (code(i) != tok::group_open) continue;
      const int32_t j = matching_close(i, c);
      if (j == 0) continue;
      bool plain = true;
      int32_t values = 0;
      for (int32_t k = i + 1; k < j; ++k) {
        if (code(k) == 0) continue;
        if (is_value_code(code(k))) ++values; else plain = false;
      }
      // In ( ( 1 , 2 ) ) the inner pair is redundant, since the outer marks still hold the two
      // values together.
      const bool fills_group = next_used(o, c) == i && previous_used(c, o) == j;
      if ((plain && values <= 1) || fills_group) {
        clear(i);
        clear(j);
      }
    }
  }

  // Operand and result share slot j, so the value keeps its place and its neighbours are
  // unaffected.
  void negate_value(int32_t j) { emit(j, 0, j, tok::negate); }

  // Runs before reduce_powers, so a sign binds tighter than a power: the tokens - 2 ^ 2 become
  // (-2) ^ 2 and give 4. A sign that is not leading is left for reduce_binary as a sum.
  void reduce_signs(int32_t o, int32_t c) {
    for (int32_t i = o + 1; i < c; ++i) {
      const int32_t k = code(i);
      if ((k != tok::minus && k != tok::plus) || !is_leading(i, o)) continue;
      const int32_t j = next_used(i, c);
      if (k == tok::plus) { clear(i); continue; }
      if (j == 0) compile_error(49);
      if (is_value_code(code(j))) {
        negate_value(j);
        clear(i);
      } else if (code(j) == tok::group_open) {
        // The values at the start of the group, up to its end or a separator.
        int32_t level = 0;
        // The walk starts on the open mark itself, which sets level to 1; its close returns it to
        // 0 and ends the loop.
        for (int32_t q = j; q < c; ++q) {
          const int32_t kq = code(q);
          if (kq == 0) continue;
          if (kq == tok::group_open) { ++level; continue; }
          if (kq == tok::group_close) { if (--level == 0) break; continue; }
          if (is_value_code(kq)) { negate_value(q); continue; }
          break;
        }
        clear(i);
      }
    }
  }

  // Works from left to right, so 2 ^ 3 ^ 2 is 8 ^ 2 = 64. Each side must be one value; a vector
  // shows its group mark here and is refused.
  void reduce_powers(int32_t o, int32_t c) {
    for (int32_t i = o + 1; i < c; ++i) {
      if (code(i) != tok::power) continue;
      const int32_t l = previous_used(i, o), r = next_used(i, c);
      if (l == 0 || r == 0 || !is_value_code(code(l)) || !is_value_code(code(r))) compile_error(49);
      // The result replaces the right operand, which puts it directly to the left of a following
      // power.
      emit(l, r, r, tok::power);
      clear(i);
    }
  }

  // Called first for products and then for sums, which gives products their precedence: in 2 + 3 *
  // 4 the product leaves 12 in the slot of the 3 before the plus is looked at. Scanning left to
  // right makes 8 / 2 / 2 equal to 2.
  void reduce_binary(int32_t o, int32_t c, bool sums) {
    for (int32_t i = o + 1; i < c; ++i) {
      const int32_t k = code(i);
      const bool match = sums ? (k == tok::plus || k == tok::minus)
                              : (k == tok::times || k == tok::divide || k == tok::times_neg ||
                                 k == tok::divide_neg);
      if (!match) continue;
      int32_t lf, ll, ln, rf, rl, rn;
      operand_extent(i - 1, -1, o, c, lf, ll, ln);
      operand_extent(i + 1, 1, o, c, rf, rl, rn);
      if (ln == 0 || rn == 0) compile_error(49);
      // Two vectors are added value by value and so need equal counts; a single value may be
      // combined with a longer operand.
      if (sums && ln > 1 && rn > 1 && ln != rn) compile_error(239);
      // Division and subtraction cannot swap sides, so their result stays on the left. For the
      // others the operand spanning more slots receives the result: in 5 + (1 , 2 , 3) the right
      // side spans 5 slots against 1, and 5 is added to each of its three values.
      const bool left_always = k == tok::divide || k == tok::divide_neg || k == tok::minus;
      const bool left = left_always || (ll - lf) >= (rl - rf);
      if (left) {
        // Fields 2 and 3 bound the operand that is changed, 6 and 7 the one that is consumed; 8
        // and 9 hold their value counts, which are filled in for sums and stay 0 for products.
        emit(lf, lf, ll, k, 0, rf, rl, sums ? ln : 0, sums ? rn : 0);
      } else {
        emit(lf, rf, rl, k, 0, lf, ll, sums ? rn : 0, sums ? ln : 0);
      }
      clear(i);
    }
  }

  // A "-" directly before function token fpos that is a leading sign: it is
  // folded into the function's record (negate flag) and emptied.
  int32_t fold_leading_minus(int32_t fpos) {
    // The sign has to be caught here because a result with row separators would otherwise be met
    // by reduce_signs, whose walk stops at the first separator. The flag travels in field 10 and
    // the built-in applies it to its whole result.
    const int32_t before = previous_used(fpos, 0);
    if (before != 0 && code(before) == tok::minus && is_leading(before, 0)) {
      clear(before);
      return 1;
    }
    return 0;
  }

  // Sqrt of a negative number is only an error when its argument is a
  // constant: the work copy holds placeholder values for everything else.
  bool constant_range(int32_t a, int32_t b) const {
    // Looks at the original codes, as the work copy no longer tells a context value from a
    // constant. A parameter does not end the scan, so sqrt of a negative parameter is reported
    // too.
    for (int32_t j = a; j <= b; ++j) {
      const int32_t k = original[j];
      if (is_context_code(k) || (is_function(k) && !operation_info(k).reads_no_state)) return false;
    }
    return true;
  }

  // Applies the function whose token precedes the group o..c once the inside is reduced. The shape
  // of the operation decides how many values are accepted and where the result goes: no-argument
  // and list functions answer in the slot of the function name, the others in slots of their
  // arguments.
  void apply_function(int32_t fpos, int32_t o, int32_t c) {
    const int32_t fcode = code(fpos);
    int32_t only = 0;
    const int32_t values = values_between(o, c, only);
    switch (operation_info(fcode).shape) {
      case OperationShape::no_argument:
        if (values != 0) compile_error(49);
        emit(fpos, 0, fpos, fcode);
        clear(o);
        clear(c);
        return;
      default: {  // one value
        if (values != 1) compile_error(49);
        // Must precede emit, which replaces the argument by the result.
        if (fcode == 227 && work.value[only] < 0.0 && constant_range(o, c)) compile_error(71);
        const int32_t word = operation_info(fcode).id_word;
        // Field 5 is added to the argument before the call. With an offset of 1000 an argument of
        // 5 asks for entity 1005.
        emit(only, 0, only, fcode, word >= 0 ? id_offsets[word] : 0);
        clear(fpos);
        clear(o);
        clear(c);
        return;
      }
      case OperationShape::list: {
        // Marks inside the list are accepted where a function reads its values as one flat
        // sequence, such as min and max over an array parameter.
        const bool marks_allowed = fcode == 214 || fcode == 215 || (fcode >= 228 && fcode <= 230);
        const bool lenient = fcode == 235 || fcode == 262;
        for (int32_t j = o + 1; j < c; ++j) {
          const int32_t k = code(j);
          if (k == 0 || k == tok::comma || is_value_code(k) || lenient) continue;
          if (marks_allowed && (k == tok::group_open || k == tok::group_close)) continue;
          compile_error(49);
        }
        if (fcode >= 228 && fcode <= 230 && values != 3) compile_error(49);
        emit(o + 1, c - 1, fpos, fcode);
        work.code[fpos] = tok::work_value;
        // The values were gathered by emit; this removes the commas and marks that remain, so that
        // just the result is left for the enclosing group.
        for (int32_t j = o; j <= c; ++j) if (!is_value_code(code(j))) clear(j);
        return;
      }
      case OperationShape::vector: {
        if (fcode == 268 && values != 6) compile_error(238);
        int32_t first = 0, last_value = 0;
        for (int32_t j = o + 1; j < c; ++j) if (is_value_code(code(j))) { if (!first) first = j; last_value = j; }
        if (first == 0) compile_error(49);
        const int32_t negate = fold_leading_minus(fpos);
        // Field 6 carries the last value slot, and the result starts in the first one.
        emit(first, 0, first, fcode, 0, last_value, 0, 0, 0, negate);
        clear(fpos);
        break;
      }
      case OperationShape::matrix: {
        const int32_t negate = fold_leading_minus(fpos);
        const int32_t room = c - o - 1;
        if (fcode == 269) {
          int32_t comma = 0, level = 0;
          // The separating comma is the first one outside nested groups, so commas inside a
          // bracketed first operand are passed over.
          for (int32_t j = o + 1; j < c && comma == 0; ++j) {
            if (code(j) == tok::group_open) ++level;
            if (code(j) == tok::group_close) --level;
            if (code(j) == tok::comma && level == 0) comma = j;
          }
          if (comma == 0) compile_error(49);
          int32_t dummy = 0;
          const int32_t na = values_between(o, comma, dummy);
          const int32_t nb = values_between(comma, c, dummy);
          int32_t types[max_tokens + 1];
          const int32_t result = matmul_result_shape(na, nb, types);
          // The product is written over its operands from slot o + 1 on and may not reach the
          // closing mark. Two operands of four values each need 5 slots: four values and a row
          // separator.
          if (result > room) compile_error(49);
          emit(o + 1, o + 1, comma - 1, fcode, 0, comma + 1, c - 1, na, nb, negate);
        } else {
          // A rotation matrix takes 11 slots, nine values and two separators; compile_expression
          // has widened the bracket for it.
          if (fcode == 271 && (values != 4 || room < 11)) compile_error(49);
          if (fcode == 272 && values != 4 && values != 9) compile_error(49);
          emit(o + 1, o + 1, c - 1, fcode, 0, 0, 0, fcode == 270 ? values : 0, 0, negate);
        }
        clear(fpos);
        break;
      }
    }
    // A vector or matrix result keeps its group marks unless it is one value.
    const int32_t left = values_between(o, c, only);
    if (left <= 1) {
      clear(o);
      clear(c);
    }
  }

  // No-argument built-ins written without brackets.
  void reduce_bare_names(int32_t o, int32_t c) {
    // Runs ahead of signs and operators, which need a value, not a function name, next to them. A
    // name followed by a group is skipped.
    for (int32_t i = o + 1; i < c; ++i) {
      if (operation_info(code(i)).shape != OperationShape::no_argument || !is_function(code(i)))
        continue;
      const int32_t j = next_used(i, c + 1);
      if (j != 0 && code(j) == tok::group_open) continue;
      emit(i, 0, i, code(i));
      work.code[i] = tok::work_value;
    }
  }

  // Reduces the slots strictly between o and c. The order of the calls is the precedence of the
  // operators, and the function before the group comes last because it needs finished arguments.
  // With o == 0 the whole expression is meant and there is neither a function nor a pair of marks
  // to deal with.
  void reduce_group(int32_t o, int32_t c) {
    drop_trivial_marks(o, c);
    reduce_bare_names(o, c);
    reduce_signs(o, c);
    reduce_powers(o, c);
    reduce_binary(o, c, false);
    reduce_binary(o, c, true);
    if (o == 0) return;
    const int32_t fpos = previous_used(o, 0);
    if (fpos != 0 && is_function(code(fpos))) {
      apply_function(fpos, o, c);
    } else {
      int32_t only = 0;
      if (values_between(o, c, only) <= 1) {
        bool plain = true;
        // A group that still holds a comparison or separator keeps its marks even with a single
        // value.
        for (int32_t j = o + 1; j < c; ++j) if (code(j) != 0 && !is_value_code(code(j))) plain = false;
        if (plain) { clear(o); clear(c); }
      }
    }
  }

  void run() {
    while (true) {
      int32_t o = 0;
      // The last opening bracket has no other one behind it, so the first closing bracket after it
      // is its partner. Renaming both to group marks keeps them from being found again and lets
      // the loop end.
      for (int32_t i = last; i >= 1; --i) if (code(i) == tok::lparen) { o = i; break; }
      if (o == 0) {
        reduce_group(0, last + 1);
        break;
      }
      int32_t c = 0;
      for (int32_t i = o + 1; i <= last; ++i) if (code(i) == tok::rparen) { c = i; break; }
      if (c == 0) compile_error(132);
      work.code[o] = tok::group_open;
      work.code[c] = tok::group_close;
      reduce_group(o, c);
    }
    // A closing bracket still present had no opening one.
    for (int32_t i = 1; i <= last; ++i) if (code(i) == tok::rparen) compile_error(132);
  }
};

// Working token list of compile_expression, large enough for a parameter
// expansion that overflows the slot before it is rejected.
struct Expanded {
  // Entry i of each vector belongs to the same token. Indices start at 0 here, while token lists
  // and slots start at 1.
  std::vector<int32_t> code, ival, indexed;
  std::vector<double> rval;
  void push(int32_t c, double r, int32_t i = 0, int32_t x = 0) {
    code.push_back(c);
    rval.push_back(r);
    ival.push_back(i);
    indexed.push_back(x);
  }
};

[[noreturn]] void invalid_index() { stop_with_line("Invalid index"); }

}  // namespace

int32_t matmul_result_shape(int32_t a, int32_t b, int32_t types[max_tokens + 1]) {
  // The return value counts slots, separators included: a 2 by 2 result is 2 * 2 + 1 = 5 and a 3
  // by 3 result 3 * 3 + 2 = 11. The separators then stand after each full row, at 3, or at 4 and
  // 8.
  for (int32_t i = 0; i <= max_tokens; ++i) types[i] = 0;
  int32_t result = 0;
  if (a == 2 && b == 2) result = 5;
  else if (a == 2 && b == 4) result = 2;
  else if (a == 3 && b == 3) result = 11;
  else if (a == 3 && (b == 6 || b == 9)) result = 3;
  else if (a == 4 && b == 2) result = 2;
  else if (a == 4 && b == 4) result = 5;
  else if ((a == 6 || a == 9) && b == 3) result = 3;
  else if ((a == 6 || a == 9) && (b == 6 || b == 9)) result = 11;
  else stop_with_line("Error: matmul " + std::to_string(a) + " " + std::to_string(b));
  for (int32_t i = 1; i <= result; ++i) types[i] = tok::constant;
  if (result == 5) types[3] = tok::semicolon;
  if (result == 11) types[4] = types[8] = tok::semicolon;
  return result;
}

void compile_expression(CompiledFunction& out, std::string& text, int32_t first, int32_t last,
                        int32_t& dependency_level, int32_t& special_variable,
                        const TokenizeOptions& options) {
  out = CompiledFunction{};
  TokenList tokens;
  tokenize_expression(first, last, tokens, text, dependency_level, special_variable, options);

  // Negative constants in lists: ", -2" becomes ", (-2)".
  Expanded list;
  for (int32_t i = 1; i <= tokens.count; ++i) {
    if (tokens.code[i] == tok::comma && i + 2 <= tokens.count && tokens.code[i + 1] == tok::minus &&
        tokens.code[i + 2] == tok::constant) {
      list.push(tok::comma, 0.0);
      // Folding the sign here takes two slots where the tokens had three and saves a negate
      // instruction.
      list.push(tok::constant, -tokens.rval[i + 2]);
      i += 2;
      continue;
    }
    list.push(tokens.code[i], tokens.rval[i], tokens.ival[i], tokens.indexed[i]);
    // Room for the eleven slots of a rotation matrix inside its brackets.
    if (tokens.code[i] == 271 && i + 1 <= tokens.count && tokens.code[i + 1] == tok::lparen) {
      list.push(tok::lparen, 0.0);
      // Four arguments and three commas fill 7 slots; four empty ones bring the room to 11.
      for (int k = 0; k < 4; ++k) list.push(0, 0.0);
      ++i;
    }
  }

  // Parameters: indexed elements and array expansion.
  Expanded rewritten;
  const int32_t n = static_cast<int32_t>(list.code.size());
  for (int32_t i = 0; i < n; ++i) {
    const int32_t code = list.code[i];
    if (is_parameter_code(code) && list.indexed[i] == 1) {
      // An indexed parameter needs three more tokens: bracket, index, bracket. The index is a
      // single constant or parameter, not an expression, and its value is fixed at compile time.
      if (i + 3 >= n) invalid_index();
      if (list.code[i + 1] != tok::lparen || list.code[i + 3] != tok::rparen) invalid_index();
      const int32_t index_code = list.code[i + 2];
      double index_value = 0.0;
      if (index_code == tok::constant) {
        index_value = list.rval[i + 2];
      } else if (is_parameter_code(index_code) &&
                 index_code - tok::constant <= max_parameters * max_parameter_elements) {
        index_value = parameter_table.value[index_code - tok::constant];
      } else {
        invalid_index();
      }
      const double rounded = std::round(index_value);
      // Written as a negated range test so that a NaN index is refused as well.
      if (!(rounded >= 1.0 && rounded <= max_parameter_elements)) invalid_index();
      const int32_t k = code - tok::constant;
      rewritten.push(tok::constant + parameter_position(k, static_cast<int32_t>(rounded)), list.rval[i]);
      i += 3;
      continue;
    }
    if (is_parameter_code(code) && code - tok::constant <= max_parameters &&
        parameter_table.rows[code - tok::constant] > 0) {
      const int32_t k = code - tok::constant;
      const int32_t length = std::max(parameter_table.length[k], 1);
      const int32_t rows = parameter_table.rows[k];
      // With length 9 and 3 rows a separator follows elements 3 and 6; none follows the last
      // element.
      const int32_t per_row = std::max(length / rows, 1);
      rewritten.push(tok::group_open, 0.0);
      for (int32_t e = 1; e <= length; ++e) {
        // Elements are stored as references to their table position, so an evaluation reads the
        // values current at that time.
        rewritten.push(tok::constant + parameter_position(k, e), parameter_table.value[parameter_position(k, e)]);
        if (e < length && e % per_row == 0) rewritten.push(tok::semicolon, 0.0);
      }
      rewritten.push(0, 0.0);
      rewritten.push(tok::group_close, 0.0);
      continue;
    }
    rewritten.push(code, list.rval[i], list.ival[i]);
  }
  // The last token that is not empty bounds the slot.
  int32_t used = static_cast<int32_t>(rewritten.code.size());
  while (used > 0 && rewritten.code[used - 1] == 0) --used;
  // Checked after expansion, since one array parameter can turn into many slots.
  if (used > max_tokens) compile_error(49);  // the expression does not fit a slot
  for (int32_t i = 1; i <= used; ++i) {
    out.code[i] = rewritten.code[i - 1];
    out.rval[i] = rewritten.rval[i - 1];
    out.ival[i] = rewritten.ival[i - 1];
  }

  // The work copy: current values of parameters and variables.
  Generator g;
  g.oper = out.oper;
  g.last = used;
  g.id_offsets = options.id_offsets;
  for (int32_t i = 1; i <= max_tokens; ++i) {
    g.work.code[i] = out.code[i];
    g.work.value[i] = out.rval[i];
    g.original[i] = out.code[i];
  }
  const EvaluationContext& ctx = evaluation_context();
  // These values serve the compile-time run; instructions store slots, codes and counts, so a
  // placeholder does not end up in the compiled form.
  for (int32_t i = 1; i <= used; ++i) {
    const int32_t code = out.code[i];
    if (is_parameter_code(code)) {
      const int32_t p = code - tok::constant;
      const int32_t k = parameter_of_position(p);
      double value = p <= max_parameters * max_parameter_elements ? parameter_table.value[p] : 0.0;
      if (parameter_table.quantity[k] != 0)
        value = value_in_run_units(value, parameter_table.quantity[k], parameter_table.unit_system[k]);
      g.work.value[i] = value;
      g.work.code[i] = tok::work_value;
      mark_parameter_referenced(k);
    } else if (is_context_code(code)) {
      const int32_t cell = code - 3150;
      g.work.value[i] = cell >= 1 && cell <= evaluation_cells ? ctx.cell[cell] : 0.0;
      g.work.code[i] = tok::work_value;
    } else if (code == tok::constant) {
      // A number directly before an opening bracket, as in 2 (, lacks an operator. The next line
      // catches a number that ends the expression right after a closing bracket.
      if (i < used && out.code[i + 1] == tok::lparen) compile_error(196);
      if (i == used && i > 1 && out.code[i - 1] == tok::rparen) compile_error(197);
    }
  }
  g.run();
  out.length = g.count;
  int32_t values = 0;
  // Whatever still has a value code after all reductions is a result of the expression.
  for (int32_t i = 1; i <= max_tokens; ++i) if (is_value_code(g.work.code[i])) ++values;
  compiled_value_count = values;
}
