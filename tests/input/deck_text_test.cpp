// Rewriting of deck lines: symbolic words, unit names, upper-casing of plain
// fields, masks, card formats, and the quantity tables of unit blocks.
#include <gtest/gtest.h>

#include <string>

#include "input/deck_text.h"
#include "input/deck_units.h"
#include "report/text_fields.h"

namespace {

// Checks the rewriting of single deck lines and the lookup of quantity and unit codes, without any
// stored cards. Each line is first padded by deck_line, because the routines work by column and
// some look as far as column 160; results are compared with trailing blanks cut. Codes written
// into a line keep the width of the word they replace, so later columns do not move: "MMTONS"
// becomes " 2" and four blanks.
std::string substituted(std::string text) {
  std::string line = deck_line(text);
  substitute_symbolic_words(line);
  return std::string(trim_right(line));
}

TEST(SymbolicWords, WholeUnquotedFieldsOnly) {
  struct Case {
    const char* in;
    const char* out;
    const char* why;
  } cases[] = {
      {"1, SPH, 2", "1,  -9, 2", "SPH standing alone is the SPH entity"},
      {"1, SPHERE, 2", "1, SPHERE, 2", "a longer word keeps its letters"},
      {"ALL, BALLAST", "100, BALLAST", "ALL inside a word stays"},
      {"1, XYZ, YX", "1,   7,  4", "direction triple and pair as fields"},
      {"1, \"X and XY\", X", "1, \"X and XY\", 1", "quoted text is protected"},
      {"1, TIMESTEP, TIME", "1, TIMESTEP,  3", "unit word only as a whole field"},
      {"1, MMTONS , 2", "1,  2     , 2", "unit system word then a blank"},
      {"1, SI, 2", "1, SI, 2", "SI needs a following blank"},
      {"  GENERAL", "    0", "analysis kind starting in column 3"},
      {"1, ns, rb", "1, 1 , -8", "lower-case plain fields are upper-cased first"},
      {"1, [X+1], fcn", "1, [X+1], fcn", "expressions and fcn keep their text"},
      {"1.0e-3, 2", "1.0E-3, 2", "numbers stay numbers"},
      {"       1  1.00000000e-02  5.00000000e-01", "       1  1.00000000E-02  5.00000000E-01",
       "a fixed-column card is one field, upper-cased to its last text"},
      {"       1  1.00000000e-02 -5.00000000e-01", "       1  1.00000000e-02 -5.00000000e-01",
       "a minus sign not after an exponent leaves the card's letters alone"},
      {"1, 2, E", "1, 2, 4", "a single letter as the card's last text"},
  };
  for (const Case& c : cases) EXPECT_EQ(substituted(c.in), c.out) << c.why;
}

// MMTONS followed by a blank would otherwise turn into its code 2, and the block would lose the
// name of the system it converts from.
TEST(SymbolicWords, ConvertLinesKeepTheirUnitName) {
  EXPECT_EQ(substituted("~CONVERT_FROM_MMTONS "), "~CONVERT_FROM_MMTONS");
}

TEST(LineRules, MarkersCommentsAndWidth) {
  std::string line = deck_line("    *node");
  adjust_marker_line(line);
  EXPECT_EQ(trim_right(line), "*node");
  line = deck_line("1, \"a # b\", 2 # note");
  strip_inline_comment(line);
  EXPECT_EQ(trim_right(line), "1, \"a # b\", 2");
  // Text in column 86 makes a card wide, but a "$" comment line of the same length does not.
  EXPECT_EQ(line_wide_flag(deck_line(std::string(85, ' ') + "9")), 1);
  EXPECT_EQ(line_wide_flag(deck_line("$" + std::string(85, ' ') + "9")), 0);
  // Commas give 0, fixed columns 1, and a bracket expression -1, even when the card has commas
  // too.
  EXPECT_EQ(card_format_kind("1, 2"), 0);
  EXPECT_EQ(card_format_kind("       1       2"), 1);
  EXPECT_EQ(card_format_kind("1, [2*3]"), -1);
}

// The quoted text comes back without its quotes. A second field, as in "\"name\", 7", means the
// card is data and not a title.
TEST(LineRules, LoneQuotedString) {
  const CardMask title = mask_card_text(deck_line("  \"wing part\""));
  EXPECT_TRUE(title.lone_quote);
  EXPECT_EQ(title.quoted, "wing part");
  EXPECT_FALSE(mask_card_text(deck_line("\"name\", 7")).lone_quote);
}

// Library text has its own code list, which must not be mixed with the parameter tags: STRAIN is 0
// here but 28 as a tag, and MOMENT 30 here but 6 there.
TEST(UnitWords, LibraryTextReplacesItsOwnList) {
  struct Case {
    const char* in;
    const char* out;
    const char* why;
  } cases[] = {
      {"1, STRAIN, STRESS", "1,  0    ,  5", "STRAIN is 0 in library text"},
      {"*MAT_METAL, TIME", "*MAT_METAL, TIME", "keyword lines stay"},
      {"1, TIME, \"TIME\"", "1,  3  , \"TIME\"", "nothing after a quote"},
      {"1, m, M", "1, 2, 2", "a lone M is 2"},
      {"1, MMKGMS , MOMENT", "1,  5     ,  30", "system word and moment"},
  };
  for (const Case& c : cases) {
    std::string line = deck_line(c.in);
    library_unit_names_to_codes(line);
    EXPECT_EQ(trim_right(line), c.out) << c.why;
  }
}

TEST(UnitWords, ParameterTags) {
  // The second argument is the 1-based column where the word starts: the v of velocity stands in
  // column 8. Case does not matter, and an unknown word such as width gives 0.
  EXPECT_EQ(quantity_code_of_word(deck_line("a = 1, velocity"), 8), 7);
  EXPECT_EQ(quantity_code_of_word(deck_line("a = 1, MOMENT"), 8), 6);
  EXPECT_EQ(quantity_code_of_word(deck_line("a = 1, STRAIN"), 8), 28);
  EXPECT_EQ(quantity_code_of_word(deck_line("a = 1, width"), 8), 0);
}

TEST(UnitWords, UpcasePlainFields) {
  std::string line = deck_line("*node, a-b, 1.0e-3, %p, x");
  LineMask mask{};
  // Mask entries count from 0, so entry 24 is the character in column 25. In the same line a-b
  // stays lower-case because its minus may be a subtraction, while the one in 1.0e-3 follows an
  // exponent letter.
  mask[24] = 1;  // the x is protected
  upcase_plain_fields(line, line_width, mask);
  EXPECT_EQ(trim_right(line), "*NODE, a-b, 1.0E-3, %p, x");

  // Cards without commas are one field.
  struct Case {
    std::string in;
    int columns;  // columns the call looks at
    std::string out;
    const char* why;
  };
  // Two characters short of a full line, so that one letter on each side fills it exactly and
  // leaves no blank to close the field.
  const std::string full(line_width - 2, 'x');
  const Case cases[] = {
      {"*node_x  1.0e-3", line_width, "*NODE_X  1.0E-3", "a star in column 1 marks nothing"},
      {"1.0e-3 2*x", line_width, "1.0e-3 2*x", "a star after column 1 marks an expression"},
      {"-1.0e-3 x", line_width, "-1.0E-3 X", "a sign in column 1 marks nothing"},
      {"1.0e-3 (x)", line_width, "1.0e-3 (x)", "a bracket marks an expression"},
      {"1.0e-3 x", 80, "1.0e-3 x", "looked at short of column 160, the field never closes"},
      {"a" + full + "b", line_width, "A" + std::string(line_width - 2, 'X') + "B",
       "a line filled to column 160 closes there"},
  };
  for (const Case& c : cases) {
    std::string text = deck_line(c.in);
    // The empty mask protects nothing, so whatever stays lower-case here does so through the field
    // rules alone.
    upcase_plain_fields(text, c.columns, LineMask{});
    EXPECT_EQ(trim_right(text), c.out) << c.why;
  }
}

// A result of 0 means the value is left as it is. Strain has a code but no unit to convert, and 41
// is not a known quantity, so both end there.
TEST(UnitWords, StrainAndUnknownCodesAreDimensionless) {
  EXPECT_EQ(convertible_quantity_code(quantity_strain), 0);
  EXPECT_EQ(convertible_quantity_code(8), 8);
  EXPECT_EQ(convertible_quantity_code(30), 30);
  EXPECT_EQ(convertible_quantity_code(41), 0);
}

TEST(UnitWords, LibraryUnitIndices) {
  EXPECT_EQ(unit_system_name(library_unit_system(6)), "CMGS");
  EXPECT_EQ(unit_system_name(library_unit_system(7)), "MMGMS");
  // An index on either side of the table gives 0 instead of a neighbouring system; pass 1 stops
  // with an error on such a library.
  EXPECT_EQ(library_unit_system(8), 0);
  EXPECT_EQ(library_unit_system(0), 0);
}

}  // namespace
