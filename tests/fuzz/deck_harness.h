// Runs the deck reader in-process on one deck, the way the main program
// reads decks in a deck check ("m=4"): deck pass 1, then deck pass 2. Used
// by the fuzzing target and by the replay of its saved reproducers.
//
// Every input starts from the module start values: the database is reset
// and the state that the passes keep between runs (error context and error
// file, parameter table, card and file tables, repeat counters, pass-2
// reading state, material records, report files) is set afresh. The deck is
// written to a private folder of the process, which also holds the run's
// output files, and is named to the readers by a bare name, a relative or
// an absolute path (chosen from its bytes; the working folder is set to
// match for the run and restored after). A fatal stop of the run
// (exit_program) unwinds back here.
#pragma once

#include <cstdint>
#include <string_view>

struct DeckReaderOutcome {
  bool read = false;          // both passes returned
  int32_t exit_code = 0;      // code of the fatal stop when read is false
  int32_t error_state = 0;    // input_error_state after the run
};

DeckReaderOutcome run_deck_reader(std::string_view deck);
