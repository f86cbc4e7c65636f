// The tokenizer: token codes, operands, the dependency level, prefixes,
// parameters, ID rewriting and its errors.
#include "numerics/expression/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expression_fixture.h"
#include "numerics/expression/operation_table.h"

namespace {

// One row of the token table. An empty reals list leaves the literal values of that row unchecked;
// codes and level are compared for every row.
struct TokenCase {
  const char* text;
  std::vector<int32_t> codes;
  std::vector<double> reals;  // token_real of each 4000 token, in order
  int32_t level;
  const char* why;
};

class TokenizerTest : public ExpressionTest {
 protected:
  // Tokenizes a copy held in the fixture, because the tokenizer may rewrite the text it is given.
  // Level and special come back through the references.
  TokenList tokenize(std::string text, int32_t& level, int32_t& special,
                     const TokenizeOptions& options = {}) {
    TokenList tokens;
    text_ = text;
    // The bounds are the first and last character, counted from 1 and both included.
    tokenize_expression(1, static_cast<int32_t>(text_.size()), tokens, text_, level, special, options);
    return tokens;
  }
  std::string text_;
};

TEST_F(TokenizerTest, TokenTable) {
  // Registration order matters: seed already holds number 1, so a, b and n become 2, 3 and 4. A
  // parameter's token code is 4000 plus its number, which gives 4002 for %a and 4003 for %b; plain
  // 4000 is a literal.
  register_parameter("a", 3);
  register_parameter("b", 4);
  register_parameter("n", 5);
  // The level of a text is the highest one its operands ask for: in [crv(3,t)] time asks for 1 and
  // the curve call for 2, so the result is 2. The square brackets leave no token. Operands side by
  // side, as in x y, pass here, so the tokenizer does not check that an operator stands between
  // them.
  const TokenCase cases[] = {
      {"2*(x+1)", {4000, 102, 1000, 3152, 100, 4000, 1001}, {2, 1}, 3, "point variable: level 3"},
      {"sin(t)", {200, 1000, 3165, 1001}, {}, 1, "time: level 1"},
      {"1+2", {4000, 100, 4000}, {1, 2}, 0, "numbers leave the level at 0"},
      {"x<=5", {3152, 904, 902, 4000}, {5}, 3, "<= is two tokens"},
      {"%a!=%b", {4002, 905, 4003}, {}, 1, "seed is parameter 1"},
      {"1..4", {4000, 105, 4000}, {1, 4}, 1, "a range is not a decimal point"},
      {"2e-3", {4000}, {0.002}, 0, "exponent with sign"},
      {"x y", {3152, 3153}, {}, 3, "a blank separates"},
      {"G12&P3", {9, 900, 6}, {}, 1, "entity prefixes"},
      {"PS4|NS2 N7", {7, 901, 11, 10}, {}, 1, "two-letter prefixes"},
      {"2*-3/-4", {4000, 107, 4000, 108, 4000}, {2, 3, 4}, 0, "*- and /- are single tokens"},
      {"xs_old(1)+pi", {413, 1000, 4000, 1001, 100, 4000}, {1, 3.14159265359}, 2,
       "longest name first; pi is the short decimal"},
      {"[crv(3,t)]", {235, 1000, 4000, 106, 3165, 1001}, {3}, 2, "curve call raises to 2"},
  };
  for (const TokenCase& c : cases) {
    // Level starts at an impossible -1, so an expected 0 has to be set by the tokenizer.
    int32_t level = -1, special = 0;
    const TokenList tokens = tokenize(c.text, level, special);
    // Token arrays are filled from index 1, hence the offset on both ends of the range.
    std::vector<int32_t> codes(tokens.code + 1, tokens.code + 1 + tokens.count);
    EXPECT_EQ(codes, c.codes) << c.text << ": " << c.why;
    EXPECT_EQ(level, c.level) << c.text << ": " << c.why;
    // r steps through the expected values and moves on only at a literal, so operators and names
    // in between do not disturb the pairing. In 2*-3/-4 the signs belong to the operators, and the
    // values stay 2, 3 and 4.
    size_t r = 0;
    for (int32_t i = 1; i <= tokens.count && r < c.reals.size(); ++i)
      if (tokens.code[i] == 4000) {
        EXPECT_DOUBLE_EQ(tokens.rval[i], c.reals[r++]) << c.text;
      }
  }
}

TEST_F(TokenizerTest, OperandsFlagsAndSpecials) {
  register_parameter("n", 5);
  int32_t level = 0, special = 0;
  TokenList tokens = tokenize("%n(2)", level, special);
  EXPECT_EQ(tokens.code[1], 4002);
  EXPECT_EQ(tokens.indexed[1], 1) << "parameter directly followed by a bracket";
  tokens = tokenize("G12&P3", level, special);
  EXPECT_EQ(tokens.ival[1], 12);
  // The bar is token 2, so the part reference is token 3. The entity number is kept in ival, not
  // in rval as for literals.
  EXPECT_EQ(tokens.ival[3], 3);
  tokens = tokenize("epsp*2", level, special);
  EXPECT_EQ(special, 1);
  tokens = tokenize("rate", level, special);
  EXPECT_EQ(special, 2) << "the last of epsp and rate wins";
  TokenizeOptions exempt;
  // The same call gives level 2 in the table above; with the exemption only its argument t counts,
  // which leaves 1.
  exempt.curve_level_exempt = 1;
  tokens = tokenize("crv(3,t)", level, special, exempt);
  EXPECT_EQ(level, 1) << "card fields: a curve call does not count as a model result";
}

TEST_F(TokenizerTest, IdRewritingUnderATransform) {
  TokenizeOptions options;
  options.id_offsets[4] = 1000;
  options.rewrite_ids = 1;
  int32_t level = 0, special = 0;
  // Rewriting 5 to 1005 makes the text three characters longer, and the trailing blanks leave room
  // for +2 to move right.
  std::string text = "xs(5)+2      ";
  TokenList tokens;
  tokenize_expression(1, static_cast<int32_t>(text.size()), tokens, text, level, special, options);
  EXPECT_EQ(text.substr(0, 10), "xs(1005)+2") << "the offset is used up by the first literal";
  // Token 3 is the literal inside the brackets, after xs and the opening one. Only the text
  // receives the offset.
  EXPECT_EQ(tokens.rval[3], 5.0) << "the token keeps the literal's value";
}

TEST_F(TokenizerTest, ErrorsStopTheRun) {
  struct Bad { const char* text; const char* regex; const char* why; };
  // Some rows are near misses of accepted text: 1..4 is a range but 1.2.3 is no number, and sin(t)
  // is a call but sinx matches no name as a whole.
  const Bad cases[] = {
      {"1.2.3", "Invalid expression", "two separate points"},
      {"2e3e4", "Invalid expression", "two exponents"},
      {"sinx", "Invalid expression", "no such name"},
      {"atan2(y,x)", "Invalid expression", "no such name"},
      {"(x", "Unbalanced parentheses", "unbalanced"},
      {"Pa", "Invalid input format", "P always starts a part reference"},
      {"%nope+1", "Invalid expression", "unknown parameter"},
      {"vabs(x)", "Invalid expression", "vabs has no meaning of its own"},
      {"wi", "Invalid expression", "no computation defined"},
      {"fxsec(1)", "Invalid expression", "section quantities are not defined"},
      {"x?+1", "Invalid expression", "stray character inside the text"},
  };
  for (const Bad& c : cases) {
    int32_t level = 0, special = 0;
    EXPECT_EXPRESSION_STOP(tokenize(c.text, level, special), c.regex) << c.text << ": " << c.why;
  }
  std::string many;
  // 51 pairs and the final 1 make 103 tokens, so the text runs past the limit instead of ending on
  // it.
  for (int i = 0; i < 51; ++i) many += "1+";
  many += "1";
  int32_t level = 0, special = 0;
  EXPECT_EXPRESSION_STOP(tokenize(many, level, special), "Invalid expression") << "101 tokens";
}

TEST_F(TokenizerTest, StrayCharacterJustBeforeTheEndIsSkipped) {
  int32_t level = 0, special = 0;
  // The stray character is the third of four and drops out, leaving 1, + and 2. In x?+1 above it
  // stands earlier and stops the run.
  const TokenList tokens = tokenize("1+?2", level, special);
  EXPECT_EQ(tokens.count, 3);
}

// The tokenizer looks for a built-in name only where a letter stands, and
// tries lengths up to 9: a name of another shape would never be found.
TEST(LanguageNames, EveryNameBeginsWithALetterAndFitsTheSearch) {
  for (const LanguageName& name : language_names) {
    const std::string_view text(name.name);
    if (text.empty()) continue;  // an operator
    EXPECT_TRUE((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')) << text;
    EXPECT_LE(text.size(), 9u) << text;
  }
}

TEST_F(TokenizerTest, OptionalParameterLookUp) {
  register_parameter("a", 3);
  // Counted from 1, the percent signs stand at 1, 4 and 9. The second name takes in the underscore
  // and the digit and ends before the asterisk, at 7; the last has 41 letters, one more than
  // allowed.
  const std::string text = "%a+%b_2*%" + std::string(41, 'c');
  struct Case { int32_t position, must_exist, number, end; const char* why; };
  const Case cases[] = {
      {1, 0, 2, 2, "a known name: its number (seed is 1)"},
      {1, 1, 2, 2, "a known name needs no flag"},
      {4, 0, 0, 7, "an unknown name gives 0, position on its last character"},
      {4, 2, 0, 7, "only 1 makes the name required"},
  };
  for (const Case& c : cases) {
    // The look-up moves position to the end of the name, so each case works on its own copy.
    int32_t position = c.position;
    EXPECT_EQ(parameter_number_by_name_optional(text, position, static_cast<int32_t>(text.size()),
                                                c.must_exist),
              c.number) << c.why;
    EXPECT_EQ(position, c.end) << c.why;
  }
  int32_t position = 4;
  EXPECT_EXPRESSION_STOP(parameter_number_by_name_optional(text, position, 30, 1), "Invalid expression")
      << "an unknown name that must exist";
  position = 9;
  EXPECT_EXPRESSION_STOP(parameter_number_by_name_optional(text, position, 60, 0), "Invalid expression")
      << "a name over 40 characters, even when optional";
}

}  // namespace
