// *INITIAL_DISPLACEMENT: moves the nodes of the *NODE records before the
// model is built, so every later stage takes the displaced positions as the
// initial geometry. Entries that move the same node add up.
#pragma once

#include <cstdint>

#include "database/command_codes.h"

// Applies every entry (entity type 0 node, 6 part; the transform rotates the
// displacement and offsets the IDs). Sets max_node_uid to the largest
// *NODE ID.
void apply_initial_displacement();
