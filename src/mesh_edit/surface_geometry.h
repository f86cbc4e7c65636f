// Small geometric helpers of the surface set-up shared by the smoothing,
// the edge-end normals and the curving.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "database/work_arrays.h"
#include "state/split_counts.h"

// Normal of a face from its corners (a fourth corner of 0 is the third):
// (x3 - x1) x (x4 - x2) over the coordinates starting at coords (ra index
// of node 1's x), made unit. Returns the length before normalising (twice
// the area of a flat face); a degenerate face gives 0 and a zero normal.
inline double corner_face_normal(const int32_t corners[4], int64_t coords, double normal[3]) {
  const int32_t c4 = corners[3] != 0 ? corners[3] : corners[2];
  const double* x1 = &ra[coords + 3 * int64_t{corners[0] - 1}];
  const double* x2 = &ra[coords + 3 * int64_t{corners[1] - 1}];
  const double* x3 = &ra[coords + 3 * int64_t{corners[2] - 1}];
  const double* x4 = &ra[coords + 3 * int64_t{c4 - 1}];
  const double a[3] = {x3[0] - x1[0], x3[1] - x1[1], x3[2] - x1[2]};
  const double b[3] = {x4[0] - x2[0], x4[1] - x2[1], x4[2] - x2[2]};
  normal[0] = a[1] * b[2] - a[2] * b[1];
  normal[1] = a[2] * b[0] - a[0] * b[2];
  normal[2] = a[0] * b[1] - a[1] * b[0];
  const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  if (length != 0.0)
    for (int32_t i = 0; i < 3; ++i) normal[i] /= length;
  return length;
}

// Arc cosine of a cosine that rounding may have put just outside [-1, 1].
inline double clamped_acos(double cosine) { return std::acos(std::clamp(cosine, -1.0, 1.0)); }

// The node that stands for a node of a split group (itself without groups
// or without a representative).
inline int32_t split_representative(int32_t node) {
  if (n_split_groups <= 0 || node == 0) return node;
  const int32_t m = ia[ip_split_n2m + node - 1];
  return m != 0 ? m : node;
}
