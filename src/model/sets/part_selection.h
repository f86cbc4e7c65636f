// The internal part list of a command's part, part set or all-parts
// selection, as the commands that act on parts read it.
#pragma once

#include <cstdint>
#include <vector>

#include "model/geometry/entity_selection.h"

// Internal part indices selected by a part (6), part set (7) or all (100,
// taken as part set -100). An unknown part is message 1 and an unknown part
// set message 2 at the ID's field; any other type message 11 at the type's
// field: fatal input errors of the command at the given entry and line
// offset. Returns false when nothing could be selected.
bool selected_parts(int32_t command_code, int32_t entry, int32_t line_offset, int32_t type_field,
                    int32_t id_field, int32_t type, int32_t id, std::vector<int32_t>& parts);

// Whether the part (internal index) is listed, and how many times.
int32_t times_listed(const std::vector<int32_t>& parts, int32_t part);
