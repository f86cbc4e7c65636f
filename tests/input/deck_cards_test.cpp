// Card storage of deck pass 1.
#include "deck_fixture.h"

using DeckCards = DeckTest;

// Card positions are 32-bit character offsets; a deck that expands past them
// (a huge repeat count) is refused with its file and line instead of
// wrapping the offsets around.
TEST_F(DeckCards, DeckBeyondTheCardOffsetsIsRefused) {
  card("*NODE");
  stored_card_offset = max_deck_characters - 10;
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        card("1, 0.0, 0.0, 0.0", 1, 7);
      },
      testing::ExitedWithCode(1), "at line 7 in file deck.k\n Can not read input");
}

// Numeric cards are kept two characters a byte and every other card as it
// stands: each reads back as the text stored, cut to its width (80 columns,
// 160 when wide) and blank-padded, with its file, line and wide flag.
TEST_F(DeckCards, CardsReadBackAsStored) {
  struct Case {
    std::string text;
    int32_t wide_flag;
    const char* why;
  };
  const std::string wide_numbers = std::string(150, '7') + " -1.5E+03";
  const Case cases[] = {
      {"       1  0.00000000e+00 -1.00000000E-02  2.5", 0, "numeric, odd length"},
      {"      12      34", 0, "numeric, even length"},
      {"", 0, "blank"},
      {"1, 0.0, 0.0, 0.0", 0, "commas are kept as they stand"},
      {"    7   1.0d0  x", 0, "other letters are kept as they stand"},
      {"*NODE", 0, "a keyword"},
      {wide_numbers, 1, "numeric, 160 columns"},
      {std::string(70, '9') + "  1234567890123", 0, "numeric past column 80, cut"},
  };
  int32_t line = 0;
  for (const Case& c : cases) store_card(deck_line(c.text), 1, ++line, c.wide_flag, 0);
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].why);
    const BufferedCard stored = stored_card(static_cast<int32_t>(k + 1));
    const size_t width = cases[k].wide_flag == 1 ? 160 : 80;
    EXPECT_EQ(stored.text, deck_line(cases[k].text.substr(0, std::min(width, cases[k].text.size()))));
    EXPECT_EQ(stored.line, static_cast<int32_t>(k + 1));
    EXPECT_EQ(stored.file_index, 1);
    EXPECT_EQ(stored.wide_flag, cases[k].wide_flag);
  }
}
