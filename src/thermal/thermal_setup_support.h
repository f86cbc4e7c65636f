// What the set-ups of the thermal commands share: the curve-range warning
// and the part list of a part, part set or all-parts selection.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/geometry/entity_selection.h"

// Writes the attention lines of a curve read beyond its last point before
// `until` (in *keyword) and raises warning flag 15. Nothing for ID 0 or for
// a curve that reaches far enough.
void warn_curve_beyond_data(std::string_view keyword, int32_t curve_id, double until);

// Internal part indices selected by a part (6), part set (7) or all (100,
// taken as part set -100). An unknown part is message 1 and an unknown part
// set message 2 at the ID's field; any other type message 11 at the type's
// field: fatal input errors of the command at the given entry and line
// offset. Returns false when nothing could be selected.
bool selected_parts(int32_t command_code, int32_t entry, int32_t line_offset, int32_t type_field,
                    int32_t id_field, int32_t type, int32_t id, std::vector<int32_t>& parts);

// Whether the part (internal index) is listed, and how many times.
int32_t times_listed(const std::vector<int32_t>& parts, int32_t part);
