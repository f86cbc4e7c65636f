/*
 * Builds material axes from geometry or a bare direction, as nine values in column order. For a
 * hexahedron, the corners gathered by element_corners lead to the largest face, and
 * hexahedron_axes lays the given direction into it; direction_axes needs no geometry. The
 * compliance inversion and the run stop are separate helpers.
 */
#include "materials/material_axes.h"

#include <cmath>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "report/input_errors.h"
#include "state/run_control.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"

int32_t largest_hexahedron_face(const double corners[8][3], const double x0[3], double n[3],
                                double centroid[3]) {
  static constexpr int32_t faces[6][4] = {{1, 5, 8, 4}, {2, 3, 7, 6}, {1, 2, 6, 5},
                                          {4, 8, 7, 3}, {1, 4, 3, 2}, {5, 6, 7, 8}};
  int32_t best = 0;
  // Starting below zero lets even a face of zero area be taken, so n and centroid get written.
  double best_length = -1.0;
  for (int32_t f = 0; f < 6; ++f) {
    const double* x1 = corners[faces[f][0] - 1];
    const double* x2 = corners[faces[f][1] - 1];
    const double* x3 = corners[faces[f][2] - 1];
    const double* x4 = corners[faces[f][3] - 1];
    const double d1[3] = {x3[0] - x1[0], x3[1] - x1[1], x3[2] - x1[2]};
    const double d2[3] = {x4[0] - x2[0], x4[1] - x2[1], x4[2] - x2[2]};
    double c[3];
    // For a flat face this length is twice the area: a unit square has diagonals (1,1,0) and
    // (-1,1,0), whose product is (0,0,2).
    cross3(d1, d2, c);
    double length = 0.0;
    normalize3(c, length);
    if (length > best_length) {
      best_length = length;
      best = f;
      for (int i = 0; i < 3; ++i) {
        n[i] = c[i];
        centroid[i] = 0.25 * (x1[i] + x2[i] + x3[i] + x4[i]);
      }
    }
  }
  const double toward[3] = {centroid[0] - x0[0], centroid[1] - x0[1], centroid[2] - x0[2]};
  if (dot3(toward, n) < 0.0)
    for (int i = 0; i < 3; ++i) n[i] = -n[i];
  return best + 1;
}

void hexahedron_axes(const double corners[8][3], const double x0[3], const double a[3],
                     double alpha, double q[9]) {
  double d[3] = {a[0], a[1], a[2]}, length = 0.0;
  normalize3(d, length);
  double n[3], centroid[3], b[3], c[3];
  largest_hexahedron_face(corners, x0, n, centroid);
  cross3(d, n, b);
  // b (and with it c) is a unit vector only when a lies in the face; the
  // axes must be unit vectors for any direction given.
  normalize3(b, length);
  // c is the direction of a projected into the face, so alpha = 0 puts axis 1 along that
  // projection.
  cross3(n, b, c);
  const double s = std::sin(alpha), k = std::cos(alpha);
  for (int i = 0; i < 3; ++i) {
    q[i] = k * c[i] + s * b[i];
    q[3 + i] = k * b[i] - s * c[i];
    // The minus sign keeps the axes right-handed, since c x b = -n. With n = z, a = x and alpha =
    // 0 the axes are x, -y and -z.
    q[6 + i] = -n[i];
  }
}

void direction_axes(const double a[3], double q[9]) {
  double d[3] = {a[0], a[1], a[2]}, length = 0.0;
  normalize3(d, length);
  // p from the component of largest magnitude, so that it never vanishes.
  const double m0 = std::fabs(d[0]), m1 = std::fabs(d[1]), m2 = std::fabs(d[2]);
  double p[3];
  // Swapping two components and negating one makes p perpendicular to d; for d = (0,0,1) the last
  // branch gives p = (-1,0,0), where the first would give zero.
  if (m0 >= m1 && m0 >= m2) {
    p[0] = d[1], p[1] = -d[0], p[2] = 0.0;
  } else if (m1 >= m2) {
    p[0] = 0.0, p[1] = d[2], p[2] = -d[1];
  } else {
    p[0] = -d[2], p[1] = 0.0, p[2] = d[0];
  }
  normalize3(p, length);
  double r[3];
  cross3(d, p, r);
  for (int i = 0; i < 3; ++i) {
    q[i] = d[i];
    q[3 + i] = p[i];
    q[6 + i] = r[i];
  }
}

void element_corners(int32_t e, int32_t family, const double* node_coord, double corners[8][3]) {
  int32_t nodes[max_element_nodes] = {};
  ELEMENT_NODES(&e, &family, nodes);
  // Node numbers count from 1, so node 5 starts at index 12; the index is widened to 64 bits
  // before the multiplication.
  for (int32_t k = 0; k < 8; ++k)
    for (int i = 0; i < 3; ++i)
      corners[k][i] = node_coord[3 * static_cast<int64_t>(nodes[k] - 1) + i];
}

void stiffness_of_compliance(const double compliance[6], double stiffness[6]) {
  const double* s = compliance;
  const double full[9] = {s[0], s[3], s[5], s[3], s[1], s[4], s[5], s[4], s[2]};
  double inverse[9], det = 0.0;
  INV_3X3(full, inverse, &det);
  stiffness[0] = inverse[0];
  stiffness[1] = inverse[4];
  stiffness[2] = inverse[8];
  // Entries 3, 7 and 6 are the 12, 23 and 13 terms in row or column order alike, because the
  // inverse of a symmetric matrix is symmetric.
  stiffness[3] = inverse[3];
  stiffness[4] = inverse[7];
  stiffness[5] = inverse[6];
}

void stop_material_axes_missing() {
  report_run_time_error(RunTimeMessage::material_directions_missing, 0);
  // The function is declared noreturn, so this call must not come back.
  exit_program(1);
}
