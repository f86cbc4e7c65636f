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
  // From deck_read_values_or_line only: a card kept as values (a converted
  // old-style solid) hands them over here, its text left blank.
  int32_t value_count = 0;
  int32_t values[10] = {};
};

// Card k (1-based): its text (tabs become blanks),
// file index, line and wide flag. Past the last card: the card "*END" at the
// last card's position, so a reader always meets the deck's end.
void deck_card_at(int32_t k, DeckCard& card);

// The next card: advances deck_card_counter and returns that card.
void deck_read_line(DeckCard& card);

// deck_read_line for a reader whose fields are all integers and that reads
// no card text beyond its first column: a card kept as values comes as its
// values (value_count above 0) and a blank text, sparing the text's forming
// and reading.
void deck_read_values_or_line(DeckCard& card);
