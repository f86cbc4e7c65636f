/*
 * Sorts the faces of a contact side into a uniform grid so that a search near a point need look at
 * few of them. The build takes the box of the qualifying nodes, sizes the grid, and runs a
 * two-pass counting sort that first counts bucket entries and then places them. When the entries
 * do not fit, the sort hands back a reduction and the build repeats with fewer buckets. The
 * margins come last, because they read the finished start and members arrays.
 */
#include "contact/node_bucket_grid.h"

#include <algorithm>
#include <cmath>

#include "state/run_control.h"

namespace {

// Extra nodes of a face by face type code 1 to 6.
constexpr int32_t extra_node_count[7] = {0, 0, 0, 3, 5, 7, 12};

// The node sequence of face f: corners (a missing fourth replaced by the
// third), then its extra nodes. Returns the number of nodes.
int32_t face_node_sequence(int32_t f, const int32_t* face_table, const int32_t* extra_start,
                           const int32_t* extra_nodes, int32_t nodes[16]) {
  const int32_t* record = face_table + 6 * int64_t{f - 1};
  for (int32_t c = 0; c < 4; ++c) nodes[c] = record[c];
  // A repeated corner changes neither a bounding box nor a maximum, so callers can treat a
  // triangle as four corners.
  if (nodes[3] == 0) nodes[3] = nodes[2];
  const int32_t type = record[4];
  // Unknown type codes give no extra nodes. The largest entry, 12, plus four corners exactly fills
  // the 16 places of nodes.
  const int32_t extra = type >= 1 && type <= 6 ? extra_node_count[type] : 0;
  const int32_t first = extra_start[f - 1];
  for (int32_t k = 0; k < extra; ++k) nodes[4 + k] = extra_nodes[first - 1 + k];
  return 4 + extra;
}

// The product fits in 32 bits because bucket_grid_size ends with it no larger than max(n, 1).
int32_t bucket_total(const int32_t counts[3]) { return counts[0] * counts[1] * counts[2]; }

// The one empty bucket of a grid without extent.
void single_empty_bucket(int32_t* start, int32_t* ranges, const int32_t* side_faces,
                         const int32_t* face_active, int32_t m, double* margins) {
  // Equal entries make the bucket's member range 1 to 0, which is empty.
  start[0] = 1;
  start[1] = 1;
  for (int32_t p = 1; p <= m; ++p) {
    if (face_active[side_faces[p - 1] - 1] == 0) continue;
    int32_t* range = ranges + 6 * int64_t{p - 1};
    // Upper indices below the lower ones make a loop over this range run zero times.
    range[0] = range[1] = range[2] = 1;
    range[3] = range[4] = range[5] = 0;
  }
  margins[0] = 0.0;
}

}  // namespace

void bucket_grid_size(int32_t n, const double box[6], double cells[3], int32_t counts[3]) {
  double extent[3];
  double largest = 0.0;
  for (int32_t a = 0; a < 3; ++a) {
    extent[a] = box[3 + a] - box[a];
    largest = std::max(largest, extent[a]);
  }
  // An inverted box has negative extents, which leave largest at 0, so it ends here as well.
  if (!(largest > 0.0) || !std::isfinite(largest)) {
    counts[0] = counts[1] = counts[2] = 1;
    cells[0] = cells[1] = cells[2] = 1.0;
    return;
  }
  // A flat box would give a zero volume and a division by zero.
  for (int32_t a = 0; a < 3; ++a) extent[a] = std::max(extent[a], 1e-3 * largest);
  const double target = static_cast<double>(static_cast<float>(std::max(n, 1)));
  // Edge of the cube that would fill the box target times: a box of 8 x 4 x 2 with n = 64 gives h
  // = 1 and counts 8, 4, 2.
  const double h = std::cbrt(extent[0] * extent[1] * extent[2] / target);
  for (int32_t a = 0; a < 3; ++a) {
    const double along = extent[a] / h;
    counts[a] = along >= 1.0 ? static_cast<int32_t>(std::min(along, 2.0e9)) : 1;
  }
  // Raising thin axes to one bucket can push the product over n. A box of 100 x 1 x 1 with n = 10
  // starts at 46, 1, 1 and is cut to 10, 1, 1. Axes that share the largest count shrink together.
  while (int64_t{counts[0]} * counts[1] * counts[2] > std::max(n, 1)) {
    const int32_t c = std::max({counts[0], counts[1], counts[2]});
    if (c <= 1) break;
    for (int32_t a = 0; a < 3; ++a)
      if (counts[a] == c) --counts[a];
  }
  for (int32_t a = 0; a < 3; ++a)
    cells[a] = extent[a] / static_cast<double>(static_cast<float>(counts[a]));
}

void sort_nodes_into_buckets(const int32_t* face_table, const int32_t* extra_start,
                             const int32_t* extra_nodes, const int32_t* face_active,
                             const double* coords, const double* velocities, const int32_t* faces,
                             int32_t m, int32_t* start, int32_t* members, int32_t* ranges,
                             const int32_t counts[3], const double box[6], const double cells[3],
                             int32_t list_offset, double look_ahead, int32_t& overflow,
                             double& reduction) {
  const int32_t buckets = bucket_total(counts);
  // Counts go into start[b - 1]; every entry up to the total is cleared.
  std::fill_n(start, std::max(m, buckets) + 1, 0);
  const auto bucket_of = [&](int32_t i, int32_t j, int32_t k) {
    return i + (j - 1) * counts[0] + (k - 1) * counts[0] * counts[1];
  };
  for (int32_t p = 1; p <= m; ++p) {
    const int32_t f = faces[p - 1];
    if (face_active[f - 1] == 0) continue;
    int32_t nodes[16];
    const int32_t node_count = face_node_sequence(f, face_table, extra_start, extra_nodes, nodes);
    double lower[3] = {1e20, 1e20, 1e20}, upper[3] = {-1e20, -1e20, -1e20};
    for (int32_t q = 0; q < node_count; ++q) {
      const int64_t n = nodes[q] - 1;
      for (int32_t a = 0; a < 3; ++a) {
        const double x = coords[3 * n + a];
        // The box covers the node now and after look_ahead: a negative move lowers the lower bound
        // alone, a positive one raises the upper.
        const double move = velocities[3 * n + a] * look_ahead;
        lower[a] = std::min(lower[a], x + std::min(0.0, move));
        upper[a] = std::max(upper[a], x + std::max(0.0, move));
      }
    }
    // One fifth of the longest side is added on all axes, so a flat face gains thickness too.
    const double e = 0.2 * std::max({upper[0] - lower[0], upper[1] - lower[1], upper[2] - lower[2]});
    int32_t* range = ranges + 6 * int64_t{p - 1};
    for (int32_t a = 0; a < 3; ++a) {
      // Truncation plus 1 gives a 1-based index: 2.3 cells from the box edge is bucket 3.
      const double low = std::trunc((lower[a] - e - box[a]) / cells[a]) + 1.0;
      const double high = std::trunc((upper[a] + e - box[a]) / cells[a]) + 1.0;
      // Far outside the grid the indices are held within the integer range.
      range[a] = static_cast<int32_t>(std::clamp(low, 1.0, 2.0e9));
      // The lower index is not held to counts, so a face beyond the far side gets low above high
      // and enters no bucket.
      range[3 + a] = static_cast<int32_t>(std::clamp(high, -2.0e9, static_cast<double>(counts[a])));
    }
    for (int32_t k = range[2]; k <= range[5]; ++k)
      for (int32_t j = range[1]; j <= range[4]; ++j)
        for (int32_t i = range[0]; i <= range[3]; ++i) start[bucket_of(i, j, k) - 1] += 1;
  }
  // Running sums turn each count into the position of the bucket's last member; the extra entry
  // past the last bucket becomes the total.
  for (int32_t b = 2; b <= buckets + 1; ++b) start[b - 1] += start[b - 2];
  const int64_t total = start[buckets];
  const int64_t capacity = int64_t{bucket_members_per_face} * m;
  if (total > capacity) {
    overflow = 1;
    // Aims one percent below capacity: 100 faces allow 4000 entries, and a total of 8000 gives
    // about 0.495. The return leaves members unfilled and start holding sums, so the caller has to
    // sort again.
    reduction = static_cast<float>(capacity) * 0.99f / static_cast<float>(total);
    return;
  }
  overflow = 0;
  for (int32_t p = 1; p <= m; ++p) {
    const int32_t f = faces[p - 1];
    if (face_active[f - 1] == 0) continue;
    const int32_t* range = ranges + 6 * int64_t{p - 1};
    for (int32_t k = range[2]; k <= range[5]; ++k)
      for (int32_t j = range[1]; j <= range[4]; ++j)
        for (int32_t i = range[0]; i <= range[3]; ++i) {
          // Filling from the last position backwards gives the descending order within a bucket.
          // It relies on the ranges of the first pass and on the same faces being active.
          int32_t& s = start[bucket_of(i, j, k) - 1];
          members[s - 1] = list_offset + p - 1;
          --s;
        }
  }
  // Each entry now stands one before its bucket's first member. Counts 2, 0, 3 became sums 2, 2,
  // 5, 5, then 0, 2, 2, 5 after placing, and end as 1, 3, 3, 6.
  for (int32_t b = 1; b <= buckets + 1; ++b) start[b - 1] += 1;
}

void build_node_buckets(const double* coords, const double* velocities, const int32_t* face_table,
                        const int32_t* extra_start, const int32_t* extra_nodes,
                        const int32_t* face_active, const int32_t* node_ext,
                        const int32_t* node_free, const double* node_margin, double cells[3],
                        double box[6], const int32_t* node_list, const int32_t* whole_faces,
                        int32_t* ranges, int32_t* members, int32_t* start, int32_t m,
                        int32_t node_count, double* margins, int32_t first_position,
                        int32_t& nx, int32_t& ny, int32_t& nz, double& cell_x, double& cell_y,
                        double& cell_z, double& box_x, double& box_y, double& box_z) {
  const double look_ahead = 10.0 * time_step;
  const bool every_node = node_ext[0] == -10;
  double lower[3] = {1e20, 1e20, 1e20}, upper[3] = {-1e20, -1e20, -1e20};
  for (int32_t k = 0; k < node_count; ++k) {
    const int32_t n = node_list[k];
    if (!every_node && (node_ext[n - 1] != 1 || node_free[n - 1] != 0)) continue;
    for (int32_t a = 0; a < 3; ++a) {
      lower[a] = std::min(lower[a], coords[3 * int64_t{n - 1} + a]);
      upper[a] = std::max(upper[a], coords[3 * int64_t{n - 1} + a]);
    }
  }
  const double largest = std::max({upper[0] - lower[0], upper[1] - lower[1], upper[2] - lower[2]});
  const int32_t* side_faces = whole_faces + (first_position - 1);
  int32_t counts[3] = {1, 1, 1};
  // Without a qualifying node the bounds keep their start values and the difference is negative,
  // so this test catches that case too.
  if (!(largest > 0.0)) {
    // No qualifying node, or all of them at one point.
    for (int32_t a = 0; a < 3; ++a) {
      box[a] = box[3 + a] = lower[a] <= upper[a] ? lower[a] : 0.0;
      cells[a] = 1.0;
    }
    single_empty_bucket(start, ranges, side_faces, face_active, m, margins);
  } else {
    // Without the margin a node on the upper face of the box would compute an index one past the
    // last bucket.
    const double margin = 0.001 * largest;
    for (int32_t a = 0; a < 3; ++a) {
      box[a] = lower[a] - margin;
      box[3 + a] = upper[a] + margin;
    }
    float target = static_cast<float>(std::max(m - 1, 1));
    double factor = 1.0;
    int32_t overflow = 1;
    // This ends because the factor is below 1 after an overflow, so n keeps falling, and a single
    // bucket holds at most m entries, well within 40 m.
    while (overflow == 1) {
      const int32_t n = std::max(1, static_cast<int32_t>(static_cast<double>(target) * factor));
      target = static_cast<float>(n);
      bucket_grid_size(n, box, cells, counts);
      double reduction = 1.0;
      sort_nodes_into_buckets(face_table, extra_start, extra_nodes, face_active, coords, velocities,
                              side_faces, m, start, members, ranges, counts, box, cells, first_position,
                              look_ahead, overflow, reduction);
      if (overflow == 1) factor = reduction;
    }
    const int32_t buckets = bucket_total(counts);
    for (int32_t b = 1; b <= buckets; ++b) {
      double bucket_margin = 0.0;
      for (int32_t s = start[b - 1]; s < start[b]; ++s) {
        // The sort was given first_position as its offset, so members index whole_faces directly
        // and not side_faces.
        const int32_t f = whole_faces[members[s - 1] - 1];
        if (face_active[f - 1] == 0) continue;
        int32_t nodes[16];
        const int32_t count = face_node_sequence(f, face_table, extra_start, extra_nodes, nodes);
        for (int32_t q = 0; q < count; ++q) bucket_margin = std::max(bucket_margin, 1.5 * node_margin[nodes[q] - 1]);
      }
      // The second double of the pair is left as the caller had it.
      margins[2 * int64_t{b - 1}] = bucket_margin;
    }
  }
  nx = counts[0];
  ny = counts[1];
  nz = counts[2];
  cell_x = cells[0];
  cell_y = cells[1];
  cell_z = cells[2];
  box_x = box[0];
  box_y = box[1];
  box_z = box[2];
}
