/*
 * Turns an expression text into a flat token list in one left-to-right pass, noting on the way how
 * strongly the result depends on the model state. Positions count from 1 and both ends are
 * inclusive, so character p is text[p - 1]. The readers for entity numbers, literals and parameter
 * names take the position by reference and leave it on the last character they used; the main loop
 * then steps one further. Shifted IDs are built in a separate copy and written back to the text
 * after the scan, while the tokens keep the numbers as read. Errors end the run instead of
 * returning a status.
 */
#include "numerics/expression/tokenizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "numerics/expression/model_accessors.h"
#include "numerics/expression/operation_table.h"
#include "numerics/expression/parameters.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"

namespace {

// pi as the language has always defined it: this decimal, not the double.
constexpr double language_pi = 3.14159265359;

// Decides where a built-in name may end. Letters, digits and "_" are not in the set, so a short
// name is not matched at the head of a longer word.
bool is_delimiter(char c) {
  switch (c) {
    case ' ': case '&': case '(': case ')': case '*': case '+': case ',': case '-': case '/':
    case ';': case '<': case '=': case '>': case '[': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}


// Must not return: callers carry on below a failed check as if it had passed, and the refused case
// of the name switch has no break.
[[noreturn]] void fatal_expression_error(int32_t message_code) {
  input_error(-1, -1, -1, -1, message_code, 1);
  exit_program(1);  // not reached: a fatal report ends the run
}

// Cursor over text(first..last): characters past the end of the text or
// past last read as blanks.
struct Scan {
  std::string& text;
  int32_t last;
  char at(int32_t position) const {
    if (position < 1 || position > last || position > static_cast<int32_t>(text.size())) return ' ';
    return text[position - 1];
  }
  // Position after last counts as a delimiter.
  bool delimiter_at(int32_t position) const { return position > last || is_delimiter(at(position)); }
};

// Reads the digits after the prefix ending at position; position is left on
// the last digit.
int32_t read_entity_number(const Scan& scan, int32_t& position) {
  // Blanks between prefix and number are allowed, so "N  12" reads as 12.
  int32_t p = position + 1;
  while (p <= scan.last && scan.at(p) == ' ') ++p;
  const int32_t digits_start = p;
  if (p <= scan.last && (scan.at(p) == '+' || scan.at(p) == '-')) ++p;
  while (p <= scan.last && scan.at(p) >= '0' && scan.at(p) <= '9') ++p;
  // The first test catches a missing number, the second a sign with no digit after it, as in "N+".
  if (p == digits_start || !(scan.at(p - 1) >= '0' && scan.at(p - 1) <= '9')) {
    fatal_expression_error(119);
  }
  const std::string digits = scan.text.substr(digits_start - 1, p - digits_start);
  const long value = std::strtol(digits.c_str(), nullptr, 10);
  if (value > INT32_MAX || value < INT32_MIN) fatal_expression_error(119);
  position = p - 1;
  return static_cast<int32_t>(value);
}

// Scans the literal at position: digits, ".", one exponent letter and its
// sign. position is left on the last character; bad is set for a malformed
// literal (a second, separate "." or a second exponent).
double read_number_literal(const Scan& scan, int32_t& position, bool& bad) {
  const int32_t start = position;
  int32_t p = start;
  int32_t dots = 0, exponents = 0;
  while (p <= scan.last) {
    const char c = scan.at(p);
    if (c == '.') {
      // Without this stop the dots of "1..5" would count as two decimal points. The literal ends
      // as "1", and the main loop then reads ".." as a range token and 5 as the next constant.
      if (scan.at(p + 1) == '.' && p + 1 <= scan.last) break;  // a range "..": ends here
      ++dots;
    } else if (c == 'e' || c == 'E') {
      ++exponents;
    } else if ((c == '+' || c == '-') && p > start &&
               (scan.at(p - 1) == 'e' || scan.at(p - 1) == 'E')) {
    } else if (!(c >= '0' && c <= '9')) {
      break;
    }
    ++p;
  }
  position = p - 1;
  const std::string literal = scan.text.substr(start - 1, p - start);
  // Surplus dots and exponent letters are counted, not stopped at, so "1.2.3" is taken as one
  // malformed literal instead of splitting into 1.2 and .3.
  if (dots > 1 || exponents > 1) {
    bad = true;
    return 0.0;
  }
  char* end = nullptr;
  const double value = std::strtod(literal.c_str(), &end);
  // strtod stops short on an exponent without digits, such as "3e" or "3e+", which passes the
  // counts above.
  if (end != literal.c_str() + literal.size()) stop_invalid_expression("Expression " + literal);
  return value;
}

// Rewrites the literal at work(first..literal_last) as nint(v + o), widened
// when the new ID needs more characters; the text after it moves right (what
// passes last is lost) and shift grows by the widening.
void offset_id_literal(std::string& work, int32_t last, int32_t literal_first,
                       int32_t literal_last, int32_t& shift, double value, double offset) {
  const int32_t length = literal_last - literal_first + 1;
  const double shifted = value + offset;
  // The rounded logarithm can ask for one position more than the digits need. Literal 12 with
  // offset 5000 gives 5012, 1 + 3.70 rounds to 5, so the literal widens by 3 and is written as "
  // 5012" with a leading blank.
  const int32_t digits =
      static_cast<int32_t>(std::lround(1.0 + std::log10(std::max(1.0, std::fabs(shifted)))));
  const int32_t width = std::max(length, digits);
  const int32_t widen = width - length;
  // literal_first refers to the unrewritten text; shift adds the widening of the literals before
  // it to find the same place in work.
  const int32_t first = literal_first + shift;
  if (first > last) return;
  // Move the rest of the work copy right by widen.
  for (int32_t p = last; p >= first + widen; --p) work[p - 1] = work[p - widen - 1];
  std::string number = std::to_string(std::lround(shifted));
  if (static_cast<int32_t>(number.size()) < width) {
    number.insert(0, static_cast<size_t>(width) - number.size(), ' ');
  }
  for (int32_t i = 0; i < width && first + i <= last; ++i) work[first + i - 1] = number[i];
  shift += widen;
}

}  // namespace

// Carries the offending text instead of a message number; used here for a start position below 1
// and for a literal that strtod cannot read to its end.
[[noreturn]] void stop_invalid_expression(std::string_view detail) {
  const std::vector<std::string> lines = {"", "", "Error: Invalid expression",
                                          "      " + std::string(detail)};
  write_screen_lines(lines, true);
  exit_program(1);
}

// The character at position is taken as the "%" without a check. position moves to the end of the
// name even when the result is 0, so a caller can continue after an unknown name.
int32_t parameter_number_by_name_optional(std::string_view text, int32_t& position, int32_t last,
                                          int32_t must_exist) {
  int32_t p = position + 1;
  std::string name;
  while (p <= last && p <= static_cast<int32_t>(text.size()) && is_parameter_name_character(text[p - 1])) {
    name.push_back(text[p - 1]);
    ++p;
  }
  if (name.size() > static_cast<size_t>(parameter_name_length)) fatal_expression_error(49);
  const int32_t number = find_parameter(name);
  if (number == 0 && must_exist == 1) fatal_expression_error(49);
  position = p - 1;
  return number;
}

int32_t parameter_number_by_name(std::string_view text, int32_t& position, int32_t last) {
  return parameter_number_by_name_optional(text, position, last, 1);
}

void tokenize_expression(int32_t first, int32_t last, TokenList& tokens, std::string& text,
                         int32_t& dependency_level, int32_t& special_variable,
                         const TokenizeOptions& options) {
  // ival and rval are not cleared, so in a reused list they mean something only for tokens that
  // set them. indexed must be cleared because the scan only ever sets it to 1.
  std::fill(std::begin(tokens.code), std::end(tokens.code), 0);
  std::fill(std::begin(tokens.indexed), std::end(tokens.indexed), 0);
  tokens.count = 0;
  dependency_level = 0;
  if (first < 1) {
    stop_invalid_expression(" " + text.substr(0, static_cast<size_t>(std::max(last, 0))));
  }
  // The padding makes every position up to last exist, which the direct indexing of work and text
  // during ID rewriting relies on.
  if (static_cast<int32_t>(text.size()) < last) text.resize(static_cast<size_t>(last), ' ');
  std::string work = text;  // copy for ID rewriting
  Scan scan{text, last};
  int32_t shift = 0;
  double pending_offset = 0.0;
  bool offset_pending = false;
  int32_t opened = 0, closed = 0;

  auto raise = [&](int32_t level) { dependency_level = std::max(dependency_level, level); };
  // Returns the index of the new token so that the caller can fill in its ival, rval or indexed
  // entry.
  auto emit = [&](int32_t code) -> int32_t {
    if (tokens.count == max_tokens) fatal_expression_error(49);  // no room in the slot
    ++tokens.count;
    tokens.code[tokens.count] = code;
    return tokens.count;
  };

  int32_t p = first;
  while (p <= last) {
    const char c = scan.at(p);
    const char next = scan.at(p + 1);
    bool bad_literal = false;
    switch (c) {
      case '(': emit(tok::lparen); raise(1); ++opened; ++p; continue;
      case ')': emit(tok::rparen); raise(1); ++closed; ++p; continue;
      case '&': emit(tok::op_and); raise(1); ++p; continue;
      case '|': emit(tok::op_or); raise(1); ++p; continue;
      case '=': emit(tok::equal); raise(1); ++p; continue;
      case '>': emit(tok::greater); raise(1); ++p; continue;
      case '<': emit(tok::less); raise(1); ++p; continue;
      default: break;
    }
    if (c == '!' && next == '=') {
      emit(tok::not_equal);
      raise(1);
      p += 2;
      continue;
    }
    // This test comes before the name search, so a built-in name beginning with capital G, P or N
    // could not be matched. For "PS12" p first moves onto the "S", and the number is read after
    // it.
    if (c == 'G' || c == 'P' || c == 'N') {
      int32_t code = c == 'G' ? tok::geometry : c == 'P' ? tok::part : tok::node;
      if (c != 'G' && next == 'S') {
        code = c == 'P' ? tok::part_set : tok::node_set;
        ++p;
      }
      const int32_t t = emit(code);
      raise(1);
      tokens.ival[t] = read_entity_number(scan, p);
      ++p;
      continue;
    }
    // Arithmetic operators, numbers and parameters leave dependency_level alone, so "2*%a" stays
    // at level 0; separators raise it to 1.
    switch (c) {
      case '+': emit(tok::plus); ++p; continue;
      case '-': emit(tok::minus); ++p; continue;
      case '*':
        // A minus directly after "*" or "/" is folded into the operator: "2*-3" becomes 2,
        // times_neg, 3.
        if (next == '-') { emit(tok::times_neg); p += 2; } else { emit(tok::times); ++p; }
        continue;
      case '/':
        if (next == '-') { emit(tok::divide_neg); p += 2; } else { emit(tok::divide); ++p; }
        continue;
      case '^': emit(tok::power); ++p; continue;
      case ',': emit(tok::comma); raise(1); ++p; continue;
      case ';': emit(tok::semicolon); raise(1); ++p; continue;
      default: break;
    }
    if (c == '.' && next == '.') {
      emit(tok::range);
      raise(1);
      p += 2;
      continue;
    }
    if ((c >= '0' && c <= '9') || (c == '.' && next >= '0')) {
      const int32_t literal_first = p;
      const double value = read_number_literal(scan, p, bad_literal);
      if (bad_literal) fatal_expression_error(49);
      const int32_t t = emit(tok::constant);
      tokens.rval[t] = value;
      // A zero offset leaves the literal's spelling untouched. The shift goes into work only; rval
      // keeps the value as read.
      if (offset_pending && options.rewrite_ids == 1 && pending_offset != 0.0) {
        offset_id_literal(work, last, literal_first, p, shift, value, pending_offset);
      }
      offset_pending = false;
      ++p;
      continue;
    }
    if (c == '%') {
      const int32_t number = parameter_number_by_name(text, p, last);
      // Parameter n is coded as tok::constant + n, which leaves tok::constant itself for plain
      // values.
      const int32_t t = emit(tok::constant + number);
      if (scan.at(p + 1) == '(' && p + 1 <= last) tokens.indexed[t] = 1;
      ++p;
      continue;
    }
    // Built-in names, longest first. Every name begins with a letter, so
    // the search is skipped elsewhere (the blanks that pad a field).
    const LanguageName* match = nullptr;
    int32_t match_length = 0;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Nine is the longest length tried, so a longer table name would never be found. Trying long
    // names first matters where a name itself contains a delimiter, since a shorter name could
    // then match its beginning.
    for (int32_t n = 9; letter && n >= 1 && match == nullptr; --n) {
      if (!scan.delimiter_at(p + n)) continue;
      for (const LanguageName& name : language_names) {
        const std::string_view candidate(name.name);
        if (static_cast<int32_t>(candidate.size()) != n) continue;
        bool same = true;
        for (int32_t i = 0; i < n && same; ++i) same = scan.at(p + i) == candidate[i];
        if (same) {
          match = &name;
          match_length = n;
          break;
        }
      }
    }
    if (match != nullptr) {
      switch (match->effect) {
        case effect_refused: fatal_expression_error(49);
        case effect_pi: {
          const int32_t t = emit(tok::constant);
          tokens.rval[t] = language_pi;
          break;
        }
        // The value is fixed now, as a constant rounded to single precision; a later change shows
        // only after tokenizing again.
        case effect_repeat: {
          const int32_t t = emit(tok::constant);
          tokens.rval[t] = static_cast<double>(static_cast<float>(repeat_cycle_value(match->code)));
          break;
        }
        default: emit(match->code); break;
      }
      if (match->effect != effect_curve || options.curve_level_exempt == 0) raise(match->level);
      // These requests are only switched on here, never off. For special_variable the last name
      // wins: "rate*epsp" leaves 1.
      switch (match->effect) {
        case effect_work: work_output_request = 1; break;
        case effect_amax: amax_request = 1; break;
        case effect_mine: mine_load_state = 1; break;
        case effect_dmg_es: dmg_es_request = 1; break;
        case effect_epsp: special_variable = 1; break;
        case effect_rate: special_variable = 2; break;
        default: break;
      }
      // rewrite_word counts from 1, with 0 for names that take no ID. The offset waits across
      // tokens such as "(" until the next number literal uses it up or another such name replaces
      // it. Single precision holds whole numbers exactly up to 16777216; an offset of 16777217
      // becomes 16777216.
      if (match->rewrite_word != 0) {
        // Offsets pass through single precision on their way to the ID.
        pending_offset =
            static_cast<double>(static_cast<float>(options.id_offsets[match->rewrite_word - 1]));
        offset_pending = true;
      }
      p += match_length;
      continue;
    }
    if (c == ' ' || c == '\t' || c == ',' || c == '[' || c == ']') {
      ++p;
      continue;
    }
    if (p == last - 1) {  // a stray character just before the end is skipped
      ++p;
      continue;
    }
    fatal_expression_error(49);
  }
  // Done only after the scan, because scan reads text and literal positions refer to its unshifted
  // form.
  if (options.rewrite_ids == 1) {
    for (int32_t q = first; q <= last; ++q) text[q - 1] = work[q - 1];
  }
  // Compares totals only, not the nesting order.
  if (opened != closed) fatal_expression_error(132);
}
