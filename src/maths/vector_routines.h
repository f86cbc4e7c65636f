// Small routines on 3-vectors, 3x3 rotation matrices and six-component
// symmetric tensors: products, normalisation, rotation into and out of a local
// frame, the strain increment of the solid elements, stress invariants, the
// axis and angle of a rotation and a few array routines.
//
// Layouts as in tensor_algebra.h. A rotation flag of 1 selects R^T (global to
// local frame); any other value selects R itself. Every routine reads all of
// its inputs before writing an output, so outputs may share storage with
// inputs where noted.
#pragma once

#include <cmath>
#include <cstdint>

// The rotation of a symmetric tensor is also device code (the device damage
// models rotate stresses as the host does).
#include "platform/host_device.h"

// c = a x b; c may be the same array as a or b.
inline void cross3(const double a[3], const double b[3], double c[3]) {
  const double a1 = a[0], a2 = a[1], a3 = a[2];
  const double b1 = b[0], b2 = b[1], b3 = b[2];
  c[0] = a2 * b3 - a3 * b2;
  c[1] = a3 * b1 - a1 * b3;
  c[2] = a1 * b2 - a2 * b1;
}

inline double dot3(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Sum of the six component products, without a factor 2 on the shears.
inline double dot6(const double a[6], const double b[6]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] + a[4] * b[4] + a[5] * b[5];
}

// len = |v|; v is divided by len unless len is 0, in which case it is left
// unchanged and the caller tests len.
inline void normalize3(double v[3], double& len) {
  len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len != 0.0) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}

// y = R^T d (flag 1) or R d with d = x; y may be x.
inline void rotate_point(const double x[3], double y[3], const double r[9], int32_t flag) {
  const double d0 = x[0], d1 = x[1], d2 = x[2];
  if (flag == 1) {
    y[0] = r[0] * d0 + r[1] * d1 + r[2] * d2;
    y[1] = r[3] * d0 + r[4] * d1 + r[5] * d2;
    y[2] = r[6] * d0 + r[7] * d1 + r[8] * d2;
  } else {
    y[0] = r[0] * d0 + r[3] * d1 + r[6] * d2;
    y[1] = r[1] * d0 + r[4] * d1 + r[7] * d2;
    y[2] = r[2] * d0 + r[5] * d1 + r[8] * d2;
  }
}

// y = R^T (x - origin) (flag 1) or R (x - origin).
inline void to_local_coords(const double x[3], double y[3], const double origin[3],
                            const double r[9], int32_t flag) {
  const double d[3] = {x[0] - origin[0], x[1] - origin[1], x[2] - origin[2]};
  rotate_point(d, y, r, flag);
}

namespace vector_detail {

// The frame vectors c1, c2, c3 of a tensor rotation: the columns of R for
// flag 1 (T = R^T S R), its rows otherwise (T = R S R^T).
KESTOVA_HOST_DEVICE inline void frame_vectors(const double r[9], int32_t flag, double c[3][3]) {
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) c[k][i] = (flag == 1) ? r[i + 3 * k] : r[k + 3 * i];
}

// t = a . S b with S the full symmetric form of the six components.
KESTOVA_HOST_DEVICE inline double quadratic_form(const double s[6], const double a[3], const double b[3]) {
  const double sb0 = s[0] * b[0] + s[3] * b[1] + s[5] * b[2];
  const double sb1 = s[3] * b[0] + s[1] * b[1] + s[4] * b[2];
  const double sb2 = s[5] * b[0] + s[4] * b[1] + s[2] * b[2];
  return a[0] * sb0 + a[1] * sb1 + a[2] * sb2;
}

// The rotated components in the order 11, 22, 33, 12, 23, 13. T33 is taken
// from the trace, which a rotation preserves, unless direct33 asks for it.
KESTOVA_HOST_DEVICE inline void rotated_components(const double s[6], const double r[9], int32_t flag, bool direct33,
                               double t[6]) {
  double c[3][3];
  frame_vectors(r, flag, c);
  const double t11 = quadratic_form(s, c[0], c[0]);
  const double t22 = quadratic_form(s, c[1], c[1]);
  const double t12 = quadratic_form(s, c[1], c[0]);
  const double t23 = quadratic_form(s, c[1], c[2]);
  const double t13 = quadratic_form(s, c[2], c[0]);
  const double t33 =
      direct33 ? quadratic_form(s, c[2], c[2]) : s[0] + s[1] + s[2] - t11 - t22;
  t[0] = t11;
  t[1] = t22;
  t[2] = t33;
  t[3] = t12;
  t[4] = t23;
  t[5] = t13;
}

}  // namespace vector_detail

// T = R^T S R (flag 1) or R S R^T; T33 from the preserved trace. T may be S.
// Inline: the element kernels call it at every point.
KESTOVA_HOST_DEVICE inline void rotate_sym_tensor(const double s[6], const double r[9], double t[6], int32_t flag) {
  vector_detail::rotated_components(s, r, flag, false, t);
}

// As rotate_sym_tensor with T33 computed directly. T may be S.
KESTOVA_HOST_DEVICE inline void rotate_sym_tensor6(const double s[6], const double r[9], double t[6], int32_t flag) {
  vector_detail::rotated_components(s, r, flag, true, t);
}

// As rotate_sym_tensor, each component into its own argument.
void sym_tensor_frame_components(const double s[6], const double r[9], double& t11, double& t22,
                                 double& t33, double& t12, double& t23, double& t13,
                                 int32_t flag);

// Strain increment between two stretch states: (Unew - Uold) times the mean
// of the two inverse stretches, with engineering shears.
inline void strain_increment_midpoint(const double unew[6], const double uold[6],
                                      const double ninew[6], const double niold[6],
                                      double deps[6]) {
  // A = Unew - Uold and M = (Ninew + Niold)/2 as full symmetric matrices.
  double a[6], m[6];
  for (int i = 0; i < 6; ++i) {
    a[i] = unew[i] - uold[i];
    m[i] = 0.5 * (ninew[i] + niold[i]);
  }
  const double a_full[3][3] = {{a[0], a[3], a[5]}, {a[3], a[1], a[4]}, {a[5], a[4], a[2]}};
  const double m_full[3][3] = {{m[0], m[3], m[5]}, {m[3], m[1], m[4]}, {m[5], m[4], m[2]}};
  double p[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      p[i][j] = a_full[i][0] * m_full[0][j] + a_full[i][1] * m_full[1][j] +
                a_full[i][2] * m_full[2][j];
  deps[0] = p[0][0];
  deps[1] = p[1][1];
  deps[2] = p[2][2];
  deps[3] = p[0][1] + p[1][0];
  deps[4] = p[1][2] + p[2][1];
  deps[5] = p[0][2] + p[2][0];
}

// Von Mises norm of a deviatoric tensor (no mean stress is subtracted).
KESTOVA_HOST_DEVICE inline double vonmises_norm(const double s[6]) {
  return std::sqrt(1.5 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) +
                   3.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
}

// Largest minus smallest principal value; never negative.
double tresca_equivalent(const double s[6]);

// Largest principal value of the symmetric part of A.
double largest_principal_value(const double a[9]);

// Lode angle parameter of three principal values, 1 for uniaxial tension;
// s is replaced by its deviatoric part. Three equal values give NaN.
double lode_angle_parameter(double s[3]);

// Unit axis and signed angle (radians) of the rotation matrix R. When the
// axis is undetermined (R the identity) the pivot component keeps the value
// the caller's array held and the angle is 0.
void rotation_axis(const double r[9], double axis[3], double& angle);

// C (m x n) = A (m x k) B (k x n), column order; A and C have column stride
// m, B has column stride ldb.
void mat_mul(const double* a, const double* b, double* c, int32_t m, int32_t k, int32_t ldb,
             int32_t n);

// a(i) += b(i) for n values.
void add_single_to_double(double* a, const float* b, int32_t n);

// s(i) = d(i) rounded to single precision for n values.
void copy_double_to_single(float* s, const double* d, int32_t n);
