// Small helpers of the curve, table and path set-up: the texts of report
// labels and titles, and the extent of a command's stored reals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "database/segment_room.h"

// Width of the label column of the run report.
inline constexpr int32_t label_width = 30;

// "  " + name, blank-padded to the label column.
std::string label_text(std::string_view name);

// The title without surrounding blanks, or "-no title-" when it is blank;
// has_text is 1 when it had text.
std::string title_or_default(std::string_view title, int32_t& has_text);


// Number of reals stored for the command code (its real record stream).
inline int64_t stored_reals(int32_t command_code) {
  return stored_entries("ip_rkey", command_code, "r");
}
