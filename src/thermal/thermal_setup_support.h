// What the set-ups of the thermal commands share: the curve-range warning
// and (model/sets/part_selection.h) the part list of a part, part set or
// all-parts selection.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/sets/part_selection.h"  // selected_parts, times_listed

// Writes the attention lines of a curve read beyond its last point before
// `until` (in *keyword) and raises warning flag 15. Nothing for ID 0 or for
// a curve that reaches far enough.
void warn_curve_beyond_data(std::string_view keyword, int32_t curve_id, double until);
