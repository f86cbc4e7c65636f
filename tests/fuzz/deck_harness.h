// Runs the deck reader in-process on one deck, the way the main program
// reads decks in a deck check ("m=4"): deck pass 1, then deck pass 2. Used
// by the fuzzing target and by the replay of its saved reproducers.
//
// Every input starts from the module start values: the state that the
// passes keep between runs (error context, parameter table, card and file
// tables, repeat counters, pass-2 reading state, material records) is set
// afresh, and given back again once the deck is read, so that an input
// frees what it allocated. The model database starts as pass 1 leaves it
// once it has sized its tables: the first deck sizes them, and its image is
// put back before every later deck. What a deck does not need is kept from
// one input to the next rather than made again: the work arrays' storage
// and the card store's pages stay, the report files and the error file are
// written into /dev/null, and the deck file is rewritten in place. The deck lies in a private folder of the process and is named to
// the readers by a bare name, a relative or an absolute path (chosen from
// its bytes; the working folder is set to match for the run and restored
// after). A fatal stop of the run (exit_program) unwinds back here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DeckReaderOutcome {
  bool read = false;          // both passes returned
  int32_t exit_code = 0;      // code of the fatal stop when read is false
  int32_t error_state = 0;    // input_error_state after the run
};

// How the model database is prepared for a deck: as the fuzzer prepares it
// (storage kept, room held below the readers' large tables, those tables
// put back from the image of the first sizing, records grown in small
// steps), or as a run does (fresh arrays, tables sized by pass 1, records
// grown by 10,000 entries). The readers store the same either way.
enum class DeckStorage { fuzzing, as_in_a_run };

DeckReaderOutcome run_deck_reader(std::string_view deck, DeckStorage storage = DeckStorage::fuzzing);

// What the readers stored for the last deck, one text per segment slot: the
// per-command records, the transformation entries, the material objects and
// the file table.
std::vector<std::string> stored_deck_records();
