/*
 * Builds bucket grids of faces by counting sort: count entries per cell, form running sums, then
 * place faces from each cell's end downwards. One builder sizes the grid from the faces and
 * recounts on coarser grids until the lists are short enough; the other takes a given box and
 * splits counting and filling into two calls. Both need the two steps to visit the same cells, or
 * the pointers would run into neighbouring lists.
 */
#include "numerics/topology/face_bucket_grid.h"

#include <algorithm>
#include <cmath>

#include "database/face_queries.h"
#include "database/work_arrays.h"
#include "numerics/topology/grid_cells.h"

namespace {

// Stops at the first zero node, so a face's nodes must stand in front without gaps.
void node_box(const int32_t* nodes, int32_t n_nodes_of_face, const double* coords, double lo[3],
              double hi[3]) {
  for (int32_t d = 0; d < 3; ++d) lo[d] = 1e20, hi[d] = -1e20;
  for (int32_t i = 0; i < n_nodes_of_face && nodes[i] != 0; ++i)
    for (int32_t d = 0; d < 3; ++d) {
      const double v = coords[3 * int64_t{nodes[i] - 1} + d];
      lo[d] = std::min(lo[d], v);
      hi[d] = std::max(hi[d], v);
    }
}

// The cell range of a face in the self-sized grid: its node box enlarged
// by a thousandth of its largest extent.
CellRange grid_range(int32_t face, const double* coords, const double box[6], const double extent[3],
                     const int32_t counts[3]) {
  int32_t nodes[max_face_nodes];
  face_nodes(face, nodes);
  double lo[3], hi[3];
  node_box(nodes, max_face_nodes, coords, lo, hi);
  const double g = 0.001 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  CellRange r;
  for (int32_t d = 0; d < 3; ++d) {
    const double cells = static_cast<float>(counts[d]);
    // The clamps only catch rounding here: the grid box was enlarged by at least as much as the
    // face.
    r.lo[d] = static_cast<int32_t>(std::max<int64_t>(1, cell_of((lo[d] - g - box[d]) / extent[d] * cells)));
    r.hi[d] = static_cast<int32_t>(
        std::min<int64_t>(counts[d], cell_of((hi[d] + g - box[d]) / extent[d] * cells)));
  }
  return r;
}

}  // namespace

void face_bucket_grid_coords(const int32_t* faces, int32_t n, int32_t k, int32_t* ptr, int32_t* list,
                             int32_t counts[3], double box[6], const double* coords) {
  for (int32_t c = 0; c <= n; ++c) ptr[c] = 0;
  if (n <= 0) {
    // Nothing to sort: one empty cell.
    counts[0] = counts[1] = counts[2] = 1;
    for (int32_t d = 0; d < 6; ++d) box[d] = 0.0;
    ptr[0] = ptr[1] = 1;
    return;
  }
  for (int32_t d = 0; d < 3; ++d) box[d] = 1e20, box[d + 3] = -1e20;
  for (int32_t i = 0; i < n; ++i) {
    int32_t nodes[max_face_nodes];
    face_nodes(faces[i], nodes);
    double lo[3], hi[3];
    node_box(nodes, max_face_nodes, coords, lo, hi);
    for (int32_t d = 0; d < 3; ++d) box[d] = std::min(box[d], lo[d]), box[d + 3] = std::max(box[d + 3], hi[d]);
  }
  // The enlargement gives a flat face set a volume: 10 x 10 x 0 becomes 10.02 x 10.02 x 0.02.
  const double g = 0.001 * std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
  double extent[3];
  for (int32_t d = 0; d < 3; ++d) {
    box[d] -= g;
    box[d + 3] += g;
    extent[d] = box[d + 3] - box[d];
  }
  const double s = std::cbrt(static_cast<float>(n) / (extent[0] * extent[1] * extent[2]));
  // For 100 faces in that box s is about 3.68 and the counts are 36, 36 and 1, the last raised
  // from 0: 1296 cells, which coarsen_to must bring down.
  for (int32_t d = 0; d < 3; ++d) {
    const double cells = std::isfinite(s) ? std::trunc(extent[d] * s) : 1.0;
    counts[d] = static_cast<int32_t>(std::clamp(cells, 1.0, static_cast<double>(n)));
  }

  int64_t target = n;
  int32_t cells = 0;
  // Each round cuts the target by a tenth (100, 90, 81, 72) and recounts from zero. Holding cells
  // to n also keeps ptr within n + 1 entries.
  for (;;) {
    coarsen_to(counts, target);
    cells = counts[0] * counts[1] * counts[2];
    for (int32_t c = 0; c <= n; ++c) ptr[c] = 0;
    for (int32_t i = 0; i < n; ++i)
      for_each_cell(grid_range(faces[i], coords, box, extent, counts), counts,
                    [&](int32_t c) { ++ptr[c - 1]; });
    const int32_t total = running_sums(ptr, cells);
    target = std::max<int64_t>(1, static_cast<int64_t>(0.9 * static_cast<float>(target)));
    // One cell cannot be coarsened further; stop there whatever k asks.
    if (total < int64_t{k} * n || cells == 1) break;
  }
  for (int32_t i = 0; i < n; ++i)
    for_each_cell(grid_range(faces[i], coords, box, extent, counts), counts, [&](int32_t c) {
      list[ptr[c - 1] - 1] = faces[i];
      --ptr[c - 1];
    });
  // Counts 2, 0, 3 gave sums 2, 2, 5 and total 5; filling left 0, 2, 2, 5, and the shift gives 1,
  // 3, 3, 6, the last closing cell 3.
  for (int32_t c = 0; c <= cells; ++c) ++ptr[c];
}

void face_bucket_grid(const int32_t* faces, int32_t n, int32_t k, int32_t* ptr, int32_t* list,
                      int32_t counts[3], double box[6]) {
  face_bucket_grid_coords(faces, n, k, ptr, list, counts, box, &ra[ip_node_coord]);
}

// Pass 1 leaves counts, cell_size and ptr for the filling pass, which needs the same faces,
// margins and coordinates.
void face_bucket_lists(const double lower[3], const double upper[3], int32_t target,
                       int32_t counts[3], double cell_size[3], const int32_t* faces, int32_t n,
                       int32_t margin_mode, double margin, int32_t* ptr, int32_t* list,
                       int32_t pass) {
  if (pass == 1) {
    double extent[3];
    for (int32_t d = 0; d < 3; ++d) extent[d] = upper[d] - lower[d];
    // s is the edge of a cube with one cell's share of the volume. A 4 x 2 x 1 box with target 8
    // gives s = 1 and 5 x 3 x 2 cells before coarsening.
    const double s = std::cbrt(static_cast<float>(extent[0] * extent[1] * extent[2] /
                                                  static_cast<float>(target)));
    for (int32_t d = 0; d < 3; ++d)
      counts[d] = static_cast<int32_t>(s > 0.0 ? std::round(extent[d] / s) : 0.0) + 1;
    coarsen_to(counts, target);
    for (int32_t d = 0; d < 3; ++d) cell_size[d] = extent[d] / static_cast<float>(counts[d]);
    for (int32_t c = 0; c <= target; ++c) ptr[c] = 0;
  }
  const int32_t cells = counts[0] * counts[1] * counts[2];
  for (int32_t i = 0; i < n; ++i) {
    const int32_t face = faces[i];
    const double* coords = &ra[ip_node_coord];
    double lo[3], hi[3];
    node_box(&ia[face_record(face)], 4, coords, lo, hi);
    // The square root of the area is a length: area 4 and margin 0.5 give 2.5.
    const double m = margin_mode == 1 ? margin + std::sqrt(ra[ip_face_area + face - 1]) : margin;
    CellRange r;
    for (int32_t d = 0; d < 3; ++d) {
      // Faces may lie outside the caller's box: one at cells 6..7 of 4 gets the reversed range
      // 6..4 instead of being pressed into the last cell.
      r.lo[d] = static_cast<int32_t>(std::max<int64_t>(1, cell_of((lo[d] - m - lower[d]) / cell_size[d])));
      r.hi[d] = static_cast<int32_t>(
          std::min<int64_t>(counts[d], cell_of((hi[d] + m - lower[d]) / cell_size[d])));
    }
    if (pass == 1) {
      for_each_cell(r, counts, [&](int32_t c) { ++ptr[c - 1]; });
    } else {
      for_each_cell(r, counts, [&](int32_t c) {
        list[ptr[c - 1] - 1] = face;
        --ptr[c - 1];
      });
    }
  }
  if (pass == 1) {
    running_sums(ptr, cells);
  } else {
    for (int32_t c = 0; c <= cells; ++c) ++ptr[c];
  }
}
