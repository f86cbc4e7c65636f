/*
 * Turns the stored path input into records, an ID map and transformed points. path_sizes runs
 * first, so that the caller can reserve the segments that read_paths then fills. The real stream
 * holds the coordinates of the paths in entry order, with an end marker after each path's points.
 */
#include "numerics/curves/paths.h"

#include <algorithm>

#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "numerics/curves/record_text.h"
#include "numerics/transform_entries.h"
#include "report/input_errors.h"

namespace {

inline constexpr int32_t path_entry_ints = 3;
inline constexpr int32_t path_record_width = 10;

int32_t entry_int(int32_t e, int32_t f) { return ia[ip_ikey[command_path] + path_entry_ints * (e - 1) + f - 1]; }
double stream(int64_t position) { return ra[ip_rkey[command_path] + position - 1]; }
int32_t& path_record(int32_t i, int32_t f) { return ia[ip_lc3d_idat + path_record_width * (i - 1) + f - 1]; }

}  // namespace

void path_sizes(int32_t& n_values, int32_t& max_id) {
  n_paths = command_count[command_path];
  max_id = 0;
  for (int32_t e = 1; e <= n_paths; ++e) max_id = std::max(max_id, entry_int(e, 1));
  const int64_t stored = stored_reals(command_path);
  n_values = 0;
  for (int64_t k = 1; k <= stored; ++k) {
    // End markers separate paths and are not coordinates, so they take no room.
    if (stream(k) != real_end_marker) ++n_values;
  }
}

void read_paths() {
  n_paths = command_count[command_path];
  for (int32_t i = 1; i <= n_paths; ++i) {
    const int32_t id = entry_int(i, 1);
    path_record(i, 1) = id;
    if (id < 1) {
      input_error(command_path, i, 1, 1, message_invalid_curve, 1);
    } else {
      ia[ip_lc3d_u2i + id - 1] = i;
    }
  }
  for (int32_t later = 2; later <= n_paths; ++later) {
    for (int32_t earlier = 1; earlier < later; ++earlier) {
      // Comparing with the earlier entries only, and stopping at the first match, reports each
      // repeated entry once.
      if (entry_int(earlier, 1) == entry_int(later, 1)) {
        input_error(command_path, later, 1, 1, message_duplicate_curve, 1);
        break;
      }
    }
  }
  const int64_t stored = stored_reals(command_path);
  int64_t position = 1;
  int32_t points = 0;
  for (int32_t i = 1; i <= n_paths; ++i) {
    // Paths with 2, 0 and 3 points get the ranges 1 to 2, 3 to 2 and 3 to 5; the empty one has its
    // last point below its first.
    path_record(i, 2) = points + 1;
    // The bound keeps all three reads of a point inside the stored stream.
    while (position + 2 <= stored && stream(position) != real_end_marker) {
      double point[3] = {stream(position), stream(position + 1), stream(position + 2)};
      position += 3;
      transform_apply_point(point, entry_int(i, 2));
      ++points;
      for (int32_t c = 0; c < 3; ++c) ra[ip_lc3d_val + 3 * int64_t{points - 1} + c] = point[c];
    }
    // Steps over the end marker so that the next path starts at its own first coordinate.
    ++position;
    path_record(i, 3) = points;
  }
}
