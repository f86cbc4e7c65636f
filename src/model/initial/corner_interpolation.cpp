/*
 * Turns values at an element's corners into values at one integration point in two steps:
 * corner_weights evaluates the linear corner functions at the point, and weighted_sum applies them
 * to the six components. interpolate_corners picks the routine by family, and that routine fixes
 * how many corners are summed. Without weights, out keeps what the caller put there, so a caller
 * that needs a defined result must preset it.
 */
#include "model/initial/corner_interpolation.h"

#include "database/element_families.h"
#include "maths/integration_points.h"
#include "maths/solid_shape.h"
#include "state/family_codes.h"

namespace {

void weighted_sum(int32_t n, const double* w, const double corner_values[][6], double out[6]) {
  for (int32_t c = 0; c < 6; ++c) {
    out[c] = 0.0;
    for (int32_t k = 0; k < n; ++k) out[c] += w[k] * corner_values[k][c];
  }
}

}  // namespace

bool corner_weights(int32_t family, int32_t point, double weights[8]) {
  const double* local = integration_point_local(family, point);
  if (local == nullptr) return false;
  switch (family) {
    case family_tetl:
      for (int32_t k = 0; k < 4; ++k) weights[k] = 0.25;
      return true;
    case family_tetq: case family_tetc:
      // The local coordinates of these families are themselves the four corner weights, so no
      // function has to be evaluated.
      for (int32_t k = 0; k < 4; ++k) weights[k] = local[k];
      return true;
    case family_hexl: case family_hexq: case family_hexc: {
      // Row k belongs to corner_values[k], so the rows must keep the order of the element's corner
      // nodes.
      static constexpr double sign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
      // At local (0.5, 0, 0) the four corners with sign -1 in the first direction get 0.5 / 8 =
      // 0.0625 and the other four 1.5 / 8 = 0.1875, which sum to 1.
      for (int32_t k = 0; k < 8; ++k)
        weights[k] = (1.0 + sign[k][0] * local[0]) * (1.0 + sign[k][1] * local[1]) * (1.0 + sign[k][2] * local[2]) / 8.0;
      return true;
    }
    case family_pril:
      pril_shape_values(local, weights);
      return true;
    case family_priq: case family_pric: {
      // The linear prism's corners sit at other area coordinates (node 1 at
      // Lc = 1, node 5 at La = 1) than the higher prisms' (node 1 at La = 1,
      // node 5 at Lc = 1): swap La and Lc to use its functions.
      const double swapped[4] = {local[2], local[1], local[0], local[3]};
      pril_shape_values(swapped, weights);
      return true;
    }
    default:
      return false;
  }
}

void interpolate_tet_corners(int32_t family, int32_t point, const double corner_values[][6], double out[6]) {
  double w[8] = {};
  if (corner_weights(family, point, w)) weighted_sum(4, w, corner_values, out);
}

void interpolate_hex_corners(int32_t family, int32_t point, const double corner_values[][6], double out[6]) {
  double w[8] = {};
  if (corner_weights(family, point, w)) weighted_sum(8, w, corner_values, out);
}

void interpolate_prism_corners(int32_t family, int32_t point, const double corner_values[][6], double out[6]) {
  double w[8] = {};
  if (corner_weights(family, point, w)) weighted_sum(6, w, corner_values, out);
}

void interpolate_corners(int32_t family, int32_t point, const double corner_values[][6], double out[6]) {
  switch (family) {
    case family_tetl: case family_tetq: case family_tetc:
      interpolate_tet_corners(family, point, corner_values, out); break;
    case family_hexl: case family_hexq: case family_hexc:
      interpolate_hex_corners(family, point, corner_values, out); break;
    case family_pril: case family_priq: case family_pric:
      interpolate_prism_corners(family, point, corner_values, out); break;
    default: break;
  }
}
