// Reading the face table and the node coordinates in the geometry code.
#pragma once

#include <cstdint>

#include "database/work_arrays.h"
#include "maths/vector_routines.h"

// Current coordinates of internal node `node`.
inline const double* node_xyz(int32_t node) { return &ra[ip_node_coord + 3 * int64_t{node - 1}]; }

// Integer k (1..6) of face `face` in ip_face_1: corners 1-4, type code 5.
inline int32_t face_field(int32_t face, int32_t k) {
  return ia[ip_face_1 + 6 * int64_t{face - 1} + k - 1];
}

// Corner k (1..4); a triangle's third corner stands in for its fourth.
inline int32_t face_corner(int32_t face, int32_t k) {
  const int32_t node = face_field(face, k);
  return k == 4 && node == 0 ? face_field(face, 3) : node;
}

inline bool is_triangle_face_type(int32_t type) { return type == 1 || type == 3 || type == 5; }

// Unit normal of the face from the cross product of its diagonals (corner
// 3 for a triangle's missing corner 4); returns the product's length before
// normalising, 0 for a face without a normal.
inline double face_diagonal_normal(int32_t face, double normal[3]) {
  const double* x1 = node_xyz(face_corner(face, 1));
  const double* x2 = node_xyz(face_corner(face, 2));
  const double* x3 = node_xyz(face_corner(face, 3));
  const double* x4 = node_xyz(face_corner(face, 4));
  const double d13[3] = {x3[0] - x1[0], x3[1] - x1[1], x3[2] - x1[2]};
  const double d24[3] = {x4[0] - x2[0], x4[1] - x2[1], x4[2] - x2[2]};
  cross3(d13, d24, normal);
  double length = 0.0;
  normalize3(normal, length);
  return length;
}
