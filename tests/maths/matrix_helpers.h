// Small 3x3 helpers for the maths tests (column order, as the solver).
#pragma once

#include <cmath>
#include <random>

namespace test3 {

// Row i, column j: the entry (0, 1) is m[3], not m[1].
inline double at(const double* m, int i, int j) { return m[i + 3 * j]; }

inline void multiply(const double* a, const double* b, double* c) {
  // The product is built in a temporary, so c may be the same array as a or b.
  double t[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      t[i + 3 * j] = at(a, i, 0) * at(b, 0, j) + at(a, i, 1) * at(b, 1, j) + at(a, i, 2) * at(b, 2, j);
  for (int i = 0; i < 9; ++i) c[i] = t[i];
}

// Writes straight into t, so t must not be a: entry 1 would be overwritten before it is read for
// entry 3.
inline void transpose(const double* a, double* t) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[j + 3 * i] = a[i + 3 * j];
}

// The six components are ordered 11, 22, 33, 12, 23, 13.
inline void sym_to_full(const double* s, double* m) {
  const double f[9] = {s[0], s[3], s[5], s[3], s[1], s[4], s[5], s[4], s[2]};
  for (int i = 0; i < 9; ++i) m[i] = f[i];
}

// Largest entry of |a - b| over n values.
inline double max_diff(const double* a, const double* b, int n) {
  double d = 0.0;
  for (int i = 0; i < n; ++i) d = std::fmax(d, std::fabs(a[i] - b[i]));
  return d;
}

inline double identity_error(const double* m) {
  const double eye[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  return max_diff(m, eye, 9);
}

// Rotation by angle about a unit axis (Rodrigues).
inline void rotation(const double axis[3], double angle, double* r) {
  // For the axis (0, 0, 1) and a quarter turn the first column becomes (0, 1, 0): a positive angle
  // turns x towards y.
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  const double x = axis[0], y = axis[1], z = axis[2];
  const double m[9] = {c + t * x * x,     t * x * y + s * z, t * x * z - s * y,
                       t * x * y - s * z, c + t * y * y,     t * y * z + s * x,
                       t * x * z + s * y, t * y * z - s * x, c + t * z * z};
  for (int i = 0; i < 9; ++i) r[i] = m[i];
}

inline void random_rotation(std::mt19937& gen, double* r) {
  std::normal_distribution<double> n(0.0, 1.0);
  // Three independent normal deviates, once scaled to unit length, give an axis with no preferred
  // direction. The braces fix the order of the draws, so a seed repeats the same rotation.
  double axis[3] = {n(gen), n(gen), n(gen)};
  const double len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  for (double& a : axis) a /= len;
  std::uniform_real_distribution<double> angle(-3.0, 3.0);
  rotation(axis, angle(gen), r);
}

// Q diag(d) Q^T as a symmetric tensor.
inline void rotated_diagonal(const double* q, double d1, double d2, double d3, double* s) {
  double m[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[i + 3 * j] = d1 * at(q, i, 0) * at(q, j, 0) + d2 * at(q, i, 1) * at(q, j, 1) +
                     d3 * at(q, i, 2) * at(q, j, 2);
  // The reverse of sym_to_full: m[3], m[7] and m[6] are the entries 12, 23 and 13.
  s[0] = m[0]; s[1] = m[4]; s[2] = m[8]; s[3] = m[3]; s[4] = m[7]; s[5] = m[6];
}

}  // namespace test3
