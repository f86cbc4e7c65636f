// Three-vectors of the load set-ups (blast paths, face visibility, the cone
// of contact, powder grains): small value arithmetic, and the reading of one
// node's or one item's three values from a real segment.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "database/work_arrays.h"

namespace vec3 {

using Vec = std::array<double, 3>;

inline Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec scaled(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double norm(const Vec& a) { return std::sqrt(dot(a, a)); }
inline Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The direction of a; the zero vector stays zero.
inline Vec unit(const Vec& a) {
  const double length = norm(a);
  return length > 0.0 ? scaled(a, 1.0 / length) : Vec{0.0, 0.0, 0.0};
}
// Item `item` (from 1) of a real segment of three values per item.
inline Vec read3(int64_t segment, int32_t item) {
  const double* p = &ra[segment + 3 * int64_t{item - 1}];
  return {p[0], p[1], p[2]};
}
inline double clamped_acos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

}  // namespace vec3
