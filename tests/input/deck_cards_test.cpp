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
