// The state files written at every state output, after the restart dump,
// with the state cycle digit in their names: the state deck with its
// element-state and velocity binaries and its side decks.
#pragma once

#include <cstdint>

// The driver: the state deck of the cycle digit (nothing when no part is
// named for the state files); particle state files are not in this build.
void write_state_files(int32_t cycle);
