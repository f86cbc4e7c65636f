// Building blocks shared by the face and solid shape routines: the
// one-dimensional Lagrange polynomials and non-negative weights over the
// linear (-1, 1), quadratic (-1, 0, 1) and cubic (-1, -1/3, 1/3, 1) point
// sets, and the triangle functions of area coordinates in face node order
// (corners, then edge nodes around the circuit, then the centroid).
//
// One Lagrange polynomial of each set is formed as one minus the others, so
// the set sums to one to the last bit. The weights use their closed forms,
// which are non-negative to the last bit on [-1, 1].
#pragma once

namespace shape_basis {

inline void lagrange_linear(double x, double l[2]) {
  l[0] = 0.5 * (1.0 - x);
  l[1] = 0.5 * (1.0 + x);
}

inline void lagrange_quadratic(double x, double l[3]) {
  l[0] = -0.5 * (1.0 - x) * x;
  l[2] = 0.5 * (1.0 + x) * x;
  l[1] = 1.0 - l[0] - l[2];
}

inline void lagrange_quadratic_derivs(double x, double d[3]) {
  d[0] = x - 0.5;
  d[1] = -2.0 * x;
  d[2] = x + 0.5;
}

inline void lagrange_cubic(double x, double l[4]) {
  const double x2 = x * x, x3 = x2 * x;
  l[0] = -(9.0 * (x3 - x2) + 1.0 - x) / 16.0;
  l[1] = 9.0 * (3.0 * (x3 - x) + 1.0 - x2) / 16.0;
  l[2] = -9.0 * (3.0 * (x3 - x) + x2 - 1.0) / 16.0;
  l[3] = 1.0 - l[0] - l[1] - l[2];
}

inline void lagrange_cubic_derivs(double x, double d[4]) {
  const double x2 = x * x;
  d[0] = -(27.0 * x2 - 18.0 * x - 1.0) / 16.0;
  d[1] = 9.0 * (9.0 * x2 - 2.0 * x - 3.0) / 16.0;
  d[2] = -9.0 * (9.0 * x2 + 2.0 * x - 3.0) / 16.0;
  d[3] = -(d[0] + d[1] + d[2]);
}

inline void weights_quadratic(double x, double w[3]) {
  w[0] = (3.0 - 4.0 * x + x * x) / 8.0;
  w[1] = (1.0 - x * x) / 4.0;
  w[2] = (3.0 + 4.0 * x + x * x) / 8.0;
}

inline void weights_cubic(double x, double w[4]) {
  const double m = 1.0 - x, p = 1.0 + x;
  w[0] = m * m / 4.0;
  w[1] = m * m * p / 4.0;
  w[2] = p * p * m / 4.0;
  w[3] = p * p / 4.0;
}

// Quadratic triangle: corners 1-3, mid-edge nodes of 1-2, 2-3, 3-1. The
// corners are formed from the mid-edge functions, so the coordinates are
// used as supplied (no renormalisation).
inline void triangle_lagrange_quadratic(double l1, double l2, double l3, double n[6]) {
  n[3] = 4.0 * l1 * l2;
  n[4] = 4.0 * l2 * l3;
  n[5] = 4.0 * l3 * l1;
  n[0] = l1 - 0.5 * (n[3] + n[5]);
  n[1] = l2 - 0.5 * (n[3] + n[4]);
  n[2] = l3 - 0.5 * (n[4] + n[5]);
}

// Cubic triangle: corners, two third-point nodes per edge (1-2, 2-3, 3-1,
// the first next to the edge's first corner), centroid.
inline void triangle_lagrange_cubic(double l1, double l2, double l3, double n[10]) {
  n[0] = 4.5 * l1 * l1 * l1 - 4.5 * l1 * l1 + l1;
  n[1] = 4.5 * l2 * l2 * l2 - 4.5 * l2 * l2 + l2;
  n[2] = 4.5 * l3 * l3 * l3 - 4.5 * l3 * l3 + l3;
  n[3] = 4.5 * l1 * l2 * (3.0 * l1 - 1.0);
  n[4] = 4.5 * l1 * l2 * (3.0 * l2 - 1.0);
  n[5] = 4.5 * l2 * l3 * (3.0 * l2 - 1.0);
  n[6] = 4.5 * l2 * l3 * (3.0 * l3 - 1.0);
  n[7] = 4.5 * l3 * l1 * (3.0 * l3 - 1.0);
  n[8] = 4.5 * l3 * l1 * (3.0 * l1 - 1.0);
  n[9] = 27.0 * l1 * l2 * l3;
}

inline void triangle_weights_quadratic(double l1, double l2, double l3, double w[6]) {
  w[3] = l1 * l2;
  w[4] = l2 * l3;
  w[5] = l3 * l1;
  w[0] = l1 - 0.5 * (l1 * l2 + l1 * l3);
  w[1] = l2 - 0.5 * (l1 * l2 + l2 * l3);
  w[2] = l3 - 0.5 * (l2 * l3 + l1 * l3);
}

inline void triangle_weights_cubic(double l1, double l2, double l3, double w[10]) {
  w[0] = l1 * l1;
  w[1] = l2 * l2;
  w[2] = l3 * l3;
  w[3] = 2.0 * l1 * l1 * l2;
  w[4] = 2.0 * l1 * l2 * l2;
  w[5] = 2.0 * l2 * l2 * l3;
  w[6] = 2.0 * l2 * l3 * l3;
  w[7] = 2.0 * l3 * l3 * l1;
  w[8] = 2.0 * l1 * l1 * l3;
  w[9] = 6.0 * l1 * l2 * l3;
}

}  // namespace shape_basis
