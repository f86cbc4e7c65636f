// Deck commands of features this build does not have yet. A deck that uses
// one cannot run as written, so the set-up stops at once with a clear
// message instead of building a model that silently ignores the command.
#pragma once

#include <cstdint>
#include <string_view>

// The feature a command code belongs to when it is not available in this
// build, else an empty text. Material entries (code 9) are checked by type.
std::string_view unavailable_feature(int32_t command_code);

// Stops the run (exit code 1) with " Error: <feature> is not available in
// this build" naming the first command of the deck whose feature is missing.
void stop_on_unavailable_features();
