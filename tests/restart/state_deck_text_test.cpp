// Fixed-width fields and the line rules of the state deck.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "restart/state_deck_text.h"

namespace {

// Checks the text helpers of the state deck on single values, comparing whole strings so that
// padding counts as well. The field builders return right-aligned text of a fixed width, or
// asterisks when the value does not fit. The line rules work on text assembled from such fields,
// either trimming outer blanks or turning columns into a comma list.
struct ExpCase {
  double value;
  int width, digits;
  const char* text;
};

TEST(StateDeckText, ExponentFields) {
  // Mantissas lie between 0.1 and 1, so 0.99996 at three digits becomes 0.100E+01. A three-digit
  // exponent drops the letter E to keep the width.
  const ExpCase cases[] = {
      {360.0, 11, 3, "  0.360E+03"},
      {-360.0, 11, 3, " -0.360E+03"},
      {2.0 * M_PI * 57.29577951308232, 11, 3, "  0.360E+03"},
      {0.0, 16, 9, " 0.000000000E+00"},
      {1.0e-3, 16, 9, " 0.100000000E-02"},
      {-2.5e-3, 16, 9, "-0.250000000E-02"},
      {0.99996, 10, 3, " 0.100E+01"},  // rounding carries into the exponent
      {1.0e100, 16, 9, " 0.100000000+101"},
      {1.5e-120, 12, 4, "  0.1500-119"},
      {123.456, 12, 4, "  0.1235E+03"},
      {1.0e10, 11, 3, "  0.100E+11"},
      {-1.0e5, 9, 3, "*********"},  // the field is too narrow
  };
  for (const ExpCase& c : cases) EXPECT_EQ(exp_field(c.value, c.width, c.digits), c.text) << c.value;
}

TEST(StateDeckText, IntegerTextAndFixedFields) {
  EXPECT_EQ(int_field(42, 10), "        42");
  EXPECT_EQ(int_field(-7, 4), "  -7");
  EXPECT_EQ(int_field(123456, 5), "*****");
  EXPECT_EQ(text_field("P", 10), "         P");
  EXPECT_EQ(text_field("XYZ", 10), "       XYZ");
  EXPECT_EQ(decimal_field(1.0, 10, 6), "  1.000000");
  EXPECT_EQ(decimal_field(-0.5, 10, 6), " -0.500000");
  // Rounds to zero at six decimals, and the minus sign goes with it.
  EXPECT_EQ(decimal_field(-0.0000001, 10, 6), "  0.000000");
  EXPECT_EQ(decimal_field(12345.0, 10, 6), "**********");
}

TEST(StateDeckText, LineRules) {
  EXPECT_EQ(deck_line_text("   *NODE    "), "*NODE");
  EXPECT_EQ(deck_line_text(std::string(80, ' ')), "");
  EXPECT_EQ(deck_line_text("        12,        3"), "12,        3");

  struct Case {
    std::string in, out;
  };
  // Blanks separate the fields, so columns of 10 and of 11 characters both work.
  const Case cases[] = {
      {"         P         3         P         4       XYZ         0        10        11" + std::string(80, ' '),
       "P, 3, P, 4, XYZ, 0, 10, 11"},
      {"         7" + std::string(150, ' '), "7"},
      {"  0.360E+03 -0.360E+03  0.100E+11" + std::string(20, ' '), "0.360E+03, -0.360E+03, 0.100E+11"},
      {std::string(20, ' '), ""},
      // A line without trailing blanks keeps its last separator-free field.
      {"         1         2", "1, 2"},
  };
  for (const Case& c : cases) {
    // The function edits its argument in place, hence the copy.
    std::string line = c.in;
    compact_to_comma_line(line);
    EXPECT_EQ(line, c.out) << c.in;
  }
}

}  // namespace
