/*
 * Hands the stored deck back card by card. Both sequential readers advance the shared
 * deck_card_counter before they fetch, so calls to either can be mixed and still walk the deck in
 * order; deck_card_at itself leaves the counter alone.
 */
#include "input/stored_cards.h"

#include <cstring>

#include "database/work_arrays.h"
#include "input/deck_cards.h"
#include "input/deck_line.h"

int32_t stored_card_total() { return stored_card_count; }

void deck_card_at(int32_t k, DeckCard& card) {
  card.value_count = 0;
  const int32_t total = stored_card_total();
  if (k < 1 || k > total) {
    // Pass 1 always stores *END last; this guards a reader that runs past it.
    const BufferedCard last = total > 0 ? stored_card(total) : BufferedCard{};
    card.text = deck_line("*END");
    card.file_index = last.file_index;
    card.line = last.line;
    card.wide = 0;
    return;
  }
  const int32_t length = copy_stored_card(k, card.text, card.file_index, card.line, card.wide);
  // One scan lets a card without tabs skip the loop.
  if (std::memchr(card.text.data(), '\t', static_cast<size_t>(length)) == nullptr) return;
  for (int32_t c = 0; c < length; ++c) {
    if (card.text[c] == '\t') card.text[c] = ' ';
  }
}

void deck_read_line(DeckCard& card) {
  ++deck_card_counter;
  deck_card_at(deck_card_counter, card);
}

static_assert(sizeof(DeckCard::values) == sizeof(int32_t) * max_card_values);

void deck_read_values_or_line(DeckCard& card) {
  ++deck_card_counter;
  card.value_count =
      stored_card_values(deck_card_counter, card.values, card.file_index, card.line, card.wide);
  // Not kept as values: the same position is read again as text. The counter has already moved and
  // must not move twice.
  if (card.value_count == 0) {
    deck_card_at(deck_card_counter, card);
    return;
  }
  card.text.assign(static_cast<size_t>(line_width), ' ');
}
