// The room of a segment: the entries between its start and the start of
// the next slot of its array, stored data and free room alike.
#pragma once

#include <cstdint>
#include <string_view>

#include "database/work_arrays.h"

// Entries in the space of slot index (1-based) of the segment name of the
// kind's array. An unknown name stops the run, as every look-up does.
int64_t db_segment_room(std::string_view name, DbKind kind, int32_t index = 1);

// Entries stored (appended) so far in slot index (1-based) of the segment
// name of the kind's array ("i", "r", "s", "c").
int64_t stored_entries(std::string_view name, int32_t index, std::string_view kind);
