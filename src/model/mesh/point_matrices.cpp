/*
 * Writes ones on the diagonals of per-point matrices in the nine solid families, for nine-value
 * and six-value storage alike.
 */
#include "model/mesh/point_matrices.h"

#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "run/run_control.h"

namespace {

using element_kernels::phase_segments;
using element_kernels::PhaseSegments;

// Writes 1 at the given offsets of every point's block of `width` values.
template <int N>
void set_diagonal(PointQuantity quantity, int32_t width, const int32_t (&diagonal)[N]) {
  for (int32_t f = 1; f <= 9; ++f) {
    const int64_t points = int64_t{element_count[f]} * points_per_element[f];
    double* values = ra + *(phase_segments[f].*quantity);
    for (int64_t p = 0; p < points; ++p) {
      // Only the diagonal is written, so a block becomes an identity only if its other values are
      // already 0. With width 9, point 1 gets ones at 9, 13 and 17.
      for (const int32_t d : diagonal) values[p * width + d] = 1.0;
    }
  }
}

}  // namespace

void set_identity_matrices(PointQuantity quantity) {
  set_diagonal(quantity, 9, {0, 4, 8});
}

void set_identity_tensors(PointQuantity quantity) {
  set_diagonal(quantity, 6, {0, 1, 2});
}

void set_identity_point_matrices() {
  set_identity_tensors(&PhaseSegments::umat);
  set_identity_matrices(&PhaseSegments::rmat);
}
