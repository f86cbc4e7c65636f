/*
 * Sorts the exterior faces into a uniform grid by counting sort, entering a face in the buckets
 * its corner box spans. Both passes derive the box and bucket counts afresh, so node coordinates
 * and face marks must not change between them. The bucket pointers carry the state across: counts,
 * then running sums, then starts.
 */
#include "numerics/topology/exterior_face_grid.h"

#include <algorithm>
#include <cmath>

#include "database/face_queries.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/mesh_counts.h"
#include "numerics/topology/grid_cells.h"

void build_exterior_face_grid(int32_t& entry_count, int32_t pass) {
  entry_count = 0;
  const double big = static_cast<float>(1e20);
  double box[6] = {big, big, big, -big, -big, -big};
  for (int32_t k = 0; k < n_nodes; ++k)
    for (int32_t d = 0; d < 3; ++d) {
      const double v = ra[ip_node_coord + 3 * int64_t{k} + d];
      box[d] = std::min(box[d], v);
      box[d + 3] = std::max(box[d + 3], v);
    }
  for (int32_t d = 0; d < 6; ++d) ra[ip_face_ext_bound + d] = box[d];

  int32_t n = 0;
  for (int32_t f = 0; f < n_faces; ++f) n += ia[ip_face_ext + f] == 1;

  double extent[3];
  for (int32_t d = 0; d < 3; ++d) extent[d] = box[d + 3] - box[d];
  const double density = static_cast<float>(n) / (extent[0] * extent[1] * extent[2]);
  int32_t counts[3] = {1, 1, 1};
  // Zero volume makes the density infinite or NaN and leaves one bucket. Otherwise 64 faces in a 4
  // x 2 x 1 box give density 8, c = 2 and 8 x 4 x 2 buckets. The 1e9 cap keeps the cast within
  // int32_t.
  if (std::isfinite(density)) {
    const double c = std::cbrt(density);
    for (int32_t d = 0; d < 3; ++d)
      counts[d] = std::max(1, static_cast<int32_t>(std::min(std::round(extent[d] * c), 1e9)));
  }
  coarsen_to(counts, n);
  for (int32_t d = 0; d < 3; ++d) ia[ip_face_ext_nbuk + d] = counts[d];
  const int32_t buckets = counts[0] * counts[1] * counts[2];
  int32_t* ptr = &ia[ip_face_ext_ptr];

  if (buckets > 0) {
    double width[3];
    for (int32_t d = 0; d < 3; ++d) width[d] = extent[d] / counts[d];
    for (int32_t f = 1; f <= n_faces; ++f) {
      if (ia[ip_face_ext + f - 1] == 0) continue;
      double lo[3] = {big, big, big}, hi[3] = {-big, -big, -big};
      for (int32_t k = 0; k < 4; ++k) {
        const int32_t node = ia[face_record(f) + k];
        if (node == 0) continue;
        for (int32_t d = 0; d < 3; ++d) {
          const double v = ra[ip_node_coord + 3 * int64_t{node - 1} + d];
          lo[d] = std::min(lo[d], v);
          hi[d] = std::max(hi[d], v);
        }
      }
      CellRange r;
      for (int32_t d = 0; d < 3; ++d) {
        // Clamping keeps a face on the box's upper side in the last bucket.
        r.lo[d] = static_cast<int32_t>(
            std::max<int64_t>(1, std::min<int64_t>(counts[d], cell_of((lo[d] - box[d]) / width[d]))));
        r.hi[d] = static_cast<int32_t>(
            std::max<int64_t>(1, std::min<int64_t>(counts[d], cell_of((hi[d] - box[d]) / width[d]))));
      }
      for_each_cell(r, counts, [&](int32_t b) {
        if (pass == 1) {
          ++ptr[b - 1];
          ++entry_count;
        } else {
          ia[ip_face_ext_buk + ptr[b - 1] - 1] = f;
          --ptr[b - 1];
        }
      });
    }
  }
  if (pass == 1) {
    running_sums(ptr, buckets);
  } else {
    // Filling downwards left each pointer one before its bucket's start: counts 2, 1 gave sums 2,
    // 3, then 0, 2, and this makes them 1, 3.
    for (int32_t b = 0; b <= buckets; ++b) ++ptr[b];
  }
}
