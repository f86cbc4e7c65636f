// The pre-processed deck that deck pass 1 stores, read back card by card by
// deck pass 2.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "database/segment_room.h"

// Number of stored cards.
int32_t stored_card_total();

// Cards handed out so far by deck_read_line; pass 2 sets it to 0 at its start.
inline int32_t deck_card_counter = 0;

struct DeckCard {
  std::string text;        // 160 columns, blank-padded
  int32_t file_index = 0;
  int32_t line = 0;
  int32_t wide = 0;
};

// Card k (1-based): its text (tabs become blanks),
// file index, line and wide flag. Past the last card: the card "*END" at the
// last card's position, so a reader always meets the deck's end.
void deck_card_at(int32_t k, DeckCard& card);

// The next card: advances deck_card_counter and returns that card.
void deck_read_line(DeckCard& card);
