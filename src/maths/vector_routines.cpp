#include "maths/vector_routines.h"

#include <cmath>

#include "maths/tensor_algebra.h"

void sym_tensor_frame_components(const double s[6], const double r[9], double& t11, double& t22,
                                 double& t33, double& t12, double& t23, double& t13,
                                 int32_t flag) {
  double t[6];
  vector_detail::rotated_components(s, r, flag, false, t);
  t11 = t[0];
  t22 = t[1];
  t33 = t[2];
  t12 = t[3];
  t23 = t[4];
  t13 = t[5];
}

double tresca_equivalent(const double s[6]) {
  double lambda[3];
  EIGVAL_3X3_SYMM(s, lambda);
  // The triple is (largest, smallest, middle).
  return lambda[0] - lambda[1];
}

double largest_principal_value(const double a[9]) {
  // The symmetric part of A, whose largest eigenvalue comes first in the
  // closed-form triple. (A damped Rayleigh-quotient iteration from the axis of
  // the largest diagonal entry drifts to the most negative eigenvalue when
  // that quotient starts out negative, and barely moves for small entries.)
  const double sym[6] = {a[0], a[4], a[8], 0.5 * (a[3] + a[1]), 0.5 * (a[7] + a[5]),
                         0.5 * (a[6] + a[2])};
  double lambda[3];
  EIGVAL_3X3_SYMM(sym, lambda);
  return lambda[0];
}

double lode_angle_parameter(double s[3]) {
  const double m = (s[0] + s[1] + s[2]) / 3.0;
  s[0] -= m;
  s[1] -= m;
  s[2] -= m;
  const double e = 1.5 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  double xi = 13.5 * s[0] * s[1] * s[2] / (e * std::sqrt(e));
  // Written so that a NaN passes through the limits unchanged.
  if (xi > 1.0) xi = 1.0;
  if (xi < -1.0) xi = -1.0;
  double result = 1.0 - 0.63622 * std::acos(xi);
  if (result > 1.0) result = 1.0;
  if (result < -1.0) result = -1.0;
  return result;
}

void rotation_axis(const double r[9], double axis[3], double& angle) {
  auto R = [r](int i, int j) { return r[i + 3 * j]; };
  // Pivot on the largest diagonal entry: R(p,p) = cos + (1 - cos) n_p^2 is
  // largest where the axis component is largest, so the pivot component of
  // the axis is never zero for a proper rotation.
  int p = 0;
  if (R(1, 1) > R(p, p)) p = 1;
  if (R(2, 2) > R(p, p)) p = 2;
  const int i = (p == 0) ? 1 : 0;
  const int j = (p == 2) ? 1 : 2;
  // Rows i and j of (R - I) n = 0 with n_p = 1, by Cramer's rule.
  const double b11 = R(i, i) - 1.0, b12 = R(i, j);
  const double b21 = R(j, i), b22 = R(j, j) - 1.0;
  const double det = b11 * b22 - b12 * b21;
  if (det == 0.0) {
    axis[i] = 0.0;
    axis[j] = 0.0;
  } else {
    const double rhs1 = -R(i, p), rhs2 = -R(j, p);
    axis[p] = 1.0;
    axis[i] = (rhs1 * b22 - b12 * rhs2) / det;
    axis[j] = (b11 * rhs2 - b21 * rhs1) / det;
  }
  const double len = std::sqrt(dot3(axis, axis));
  if (len != 0.0)
    for (int k = 0; k < 3; ++k) axis[k] /= len;

  const double n0 = std::fabs(axis[0]), n1 = std::fabs(axis[1]), n2 = std::fabs(axis[2]);
  // Cosine from the smallest axis component, where 1 - n_k^2 is best away from 0.
  const int small = (n0 <= n1 && n0 <= n2) ? 0 : (n1 <= n2 ? 1 : 2);
  double c = (R(small, small) - axis[small] * axis[small]) / (1.0 - axis[small] * axis[small]);
  // Sign of the sine from the largest axis component.
  const int large = (n0 >= n1 && n0 >= n2) ? 0 : (n1 >= n2 ? 1 : 2);
  const double nx = axis[0], ny = axis[1], nz = axis[2];
  double t;
  if (large == 0)
    t = (R(2, 1) - ny * nz * (1.0 - c)) / nx;
  else if (large == 1)
    t = (R(0, 2) - nx * nz * (1.0 - c)) / ny;
  else
    t = (R(1, 0) - nx * ny * (1.0 - c)) / nz;
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  angle = std::acos(c);
  if (t < 0.0) angle = -angle;
}

void mat_mul(const double* a, const double* b, double* c, int32_t m, int32_t k, int32_t ldb,
             int32_t n) {
  for (int32_t idx = 0; idx < m * n; ++idx) c[idx] = 0.0;
  for (int32_t j = 0; j < n; ++j)
    for (int32_t l = 0; l < k; ++l) {
      const double blj = b[l + ldb * j];
      for (int32_t i = 0; i < m; ++i) c[i + m * j] += a[i + m * l] * blj;
    }
}

void add_single_to_double(double* a, const float* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) a[i] += b[i];
}

void copy_double_to_single(float* s, const double* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) s[i] = static_cast<float>(d[i]);
}
