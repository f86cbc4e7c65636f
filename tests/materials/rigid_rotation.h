// Rigid rotations for the objectivity tests of the material models: a
// rotation matrix about a unit axis and the product R U of two 3x3 matrices,
// all in column order.
#pragma once

#include <array>
#include <cmath>

namespace rigid_rotation {

using Nine = std::array<double, 9>;

// The rotation by angle (radians) about the unit axis n.
inline Nine about(const double n[3], double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  Nine r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = (1.0 - c) * n[i] * n[j] + (i == j ? c : 0.0);
      // The cross-product matrix of n: -n3 at (1, 2), n3 at (2, 1), ...
      if (i != j) v += ((j == (i + 1) % 3) ? -1.0 : 1.0) * s * n[3 - i - j];
      r[static_cast<size_t>(i + 3 * j)] = v;
    }
  return r;
}

// a b.
inline Nine product(const Nine& a, const Nine& b) {
  Nine c{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j)
      for (size_t k = 0; k < 3; ++k) c[i + 3 * j] += a[i + 3 * k] * b[k + 3 * j];
  return c;
}

}  // namespace rigid_rotation
