// Deck pass 2: turns the cards stored by deck pass 1 into the per-command
// records. Each keyword card is matched to its command code and its data
// cards are read by the card reader with the keyword's layout; the pass
// itself handles the cards without data: unit-block brackets, *PARAMETER
// blocks, repeat-cycle cards, *KEYWORD and *INCLUDE, the transform events of
// *TRANSFORM and *TRANSFORM_END, and *END.
#pragma once

#include <cstdint>
#include <string>

// 1 on a run that continues from a restart dump: only the keywords a restart
// may change are read. Set by the main program before pass 2.
inline int32_t pass2_restart_run = 0;

// The script of *MAT_USER_JS when the keyword's first entry has no title
// (a title names the script). When pass 2 reads the keyword it has the
// script material created through deck_services; without that service
// (the deck fuzzer, tests) it only records the request.
inline std::string script_material_name = "mat_user.js";
inline int32_t script_material_requested = 0;

// Runs pass 2 over all stored cards; returns after *END.
void deck_parse_cards();
