// Helpers shared by the bucket grids of faces: coarsening the cell counts,
// the cell index of a position, visiting a box of cells, and turning cell
// counts into running sums.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Lowers the largest of the three counts (all that tie) until the grid
// has at most limit cells.
inline void coarsen_to(int32_t counts[3], int64_t limit) {
  while (int64_t{counts[0]} * counts[1] * counts[2] > limit) {
    const int32_t largest = std::max({counts[0], counts[1], counts[2]});
    for (int32_t d = 0; d < 3; ++d)
      if (counts[d] == largest) --counts[d];
  }
}

// Cell index (1-based, not yet limited to the grid) of a position t
// measured in cells from the box's lower side: the integer part of t, plus
// 1. A position that is not a number (a box of zero width) falls into the
// first cell.
inline int64_t cell_of(double t) {
  if (std::isnan(t)) return 1;
  return static_cast<int64_t>(std::clamp(t, -1e9, 1e9)) + 1;
}

struct CellRange {
  int32_t lo[3], hi[3];
};

template <typename Visit>
void for_each_cell(const CellRange& r, const int32_t counts[3], Visit visit) {
  for (int32_t ix = r.lo[0]; ix <= r.hi[0]; ++ix)
    for (int32_t iy = r.lo[1]; iy <= r.hi[1]; ++iy)
      for (int32_t iz = r.lo[2]; iz <= r.hi[2]; ++iz)
        visit(ix + counts[0] * (iy - 1) + counts[0] * counts[1] * (iz - 1));
}

// Running sums over ptr[0 .. cells]; the last sum is returned.
inline int32_t running_sums(int32_t* ptr, int32_t cells) {
  for (int32_t c = 1; c <= cells; ++c) ptr[c] += ptr[c - 1];
  return ptr[cells];
}

