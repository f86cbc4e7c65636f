// The state files written at every state output, after the restart dump,
// with the state cycle digit in their names: the state deck with its
// element-state and velocity binaries and its side decks.
#pragma once

#include <cstdint>

// The driver: the state deck of the cycle digit (nothing when no part is
// named for the state files), then, in a run with a particle domain, its
// particle (or blast) state file.
void write_state_files(int32_t cycle);
