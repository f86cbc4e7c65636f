// Heat-affected zone initial state (*INITIAL_STATE_HAZ, command 89): the
// integration points of the receiving parts (selection B) get two values
// from two curves of their distance to the surface of the source parts
// (selection A); the material's history update writes them into the point's
// history.
#pragma once

#include <cstdint>
#include <functional>

#include "database/command_codes.h"

inline constexpr int32_t haz_entry_ints = 6;

// The distance of the point being set, stored before its curves are
// evaluated; analytic functions read it as their variable dist.
inline double haz_distance = 0.0;

// The history update of one integration point (element index, family code,
// point number, the two values). The material history update of the
// thermal and initial-condition area installs update_mapped_history here;
// while it is empty a deck with *INITIAL_STATE_HAZ stops as not available.
using MappedHistoryUpdate =
    std::function<void(int32_t element, int32_t family, int32_t point, double v1, double v2)>;
inline MappedHistoryUpdate haz_history_update;

// Applies every *INITIAL_STATE_HAZ entry in entry order.
void init_state_haz();
