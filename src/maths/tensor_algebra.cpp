/*
 * Solves the small dense problems behind strain and fitting work: inverses, eigen-systems, polar
 * decompositions and least squares. The exported routines are thin entries to tensor_kernels,
 * while the rest is worked out here. The logarithmic polar decomposition is spectral: eigenvalues
 * come first, the directions are built from them, and strain and rotation are then summed over the
 * three directions. The iterative one instead turns a starting rotation until R^T F is symmetric.
 * The least-squares solvers form normal equations and differ in how they solve them, so dependent
 * data shows up as a zero pivot, determinant or eigenvalue.
 */
#include "maths/tensor_algebra.h"

#include <cmath>
#include <cstdio>

#include "maths/tensor_kernels.h"
#include "state/run_control.h"

using tensor_kernels::stretch_tensor_e;
using tensor_kernels::symmetric_eigenvalues;
using tensor_kernels::symmetric_eigenvectors;

namespace {

// Principal stretches and directions of F through E = F^T F - I.
inline void stretch_eigensystem(const double f[9], double n[9], double stretch[3]) {
  double e[6];
  stretch_tensor_e(f, e);
  double mu[3];
  symmetric_eigenvalues(e, mu);
  symmetric_eigenvectors(e, mu, n);
  // Adding 1 restores the identity taken off in E, whose directions are those of F^T F. For F =
  // diag(2, 1, 1) the largest mu is 3 and its stretch is 2.
  for (int k = 0; k < 3; ++k) stretch[k] = std::sqrt(mu[k] + 1.0);
}

// R = sum over k of (F n_k / s_k) n_k^T.
inline void rotation_from_stretch(const double f[9], const double n[9], const double stretch[3],
                                  double r[9]) {
  for (int i = 0; i < 9; ++i) r[i] = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double* nk = n + 3 * k;
    const double inv = 1.0 / stretch[k];
    double fn[3];
    // F carries the unit direction n_k to a vector of length s_k, so the division leaves the
    // rotated unit direction. A zero stretch makes it infinite or NaN.
    for (int i = 0; i < 3; ++i) fn[i] = (f[i] * nk[0] + f[i + 3] * nk[1] + f[i + 6] * nk[2]) * inv;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) r[i + 3 * j] += fn[i] * nk[j];
  }
}

// t += c n n^T as a symmetric tensor.
inline void add_dyad(double t[6], double c, const double nk[3]) {
  t[0] += c * nk[0] * nk[0];
  t[1] += c * nk[1] * nk[1];
  t[2] += c * nk[2] * nk[2];
  t[3] += c * nk[0] * nk[1];
  t[4] += c * nk[1] * nk[2];
  t[5] += c * nk[0] * nk[2];
}

// Solves the symmetric 3x3 system n x = c by Gaussian elimination without
// pivoting (first variable from rows 2 and 3, second from row 3, then back
// substitution).
inline void solve3_no_pivot(double n[3][3], double c[3], double x[3]) {
  for (int p = 0; p < 2; ++p) {
    for (int row = p + 1; row < 3; ++row) {
      // Both n and c are overwritten. A zero pivot is not caught; with a normal matrix it arises
      // when the vectors do not span three dimensions.
      const double factor = n[row][p] / n[p][p];
      for (int col = p; col < 3; ++col) n[row][col] -= factor * n[p][col];
      c[row] -= factor * c[p];
    }
  }
  x[2] = c[2] / n[2][2];
  x[1] = (c[1] - n[1][2] * x[2]) / n[1][1];
  x[0] = (c[0] - n[0][1] * x[1] - n[0][2] * x[2]) / n[0][0];
}

// N = sum of v v^T and c = sum of w v over n vectors of 3 doubles.
inline void normal_matrix(const double* v, const double* w, int32_t n, double nn[3][3],
                          double c[3]) {
  for (int i = 0; i < 3; ++i) {
    c[i] = 0.0;
    for (int j = 0; j < 3; ++j) nn[i][j] = 0.0;
  }
  for (int32_t p = 0; p < n; ++p) {
    const double* vp = v + 3 * p;
    for (int i = 0; i < 3; ++i) {
      // N x = c is the condition for x to minimise the sum of (v . x - w)^2 over the vectors.
      c[i] += w[p] * vp[i];
      for (int j = 0; j < 3; ++j) nn[i][j] += vp[i] * vp[j];
    }
  }
}

}  // namespace

// det is written through unconditionally, so it must point to a double even if the caller has no
// use for the determinant.
KESTOVA_EXPORT void INV_3X3(const double* a, double* b, double* det) {
  tensor_kernels::inverse_3x3(a, b, *det);
}

void inv_4x4(const double a[16], double b[16], double& det) {
  double m[16];
  // The minors are read from this copy while b is being filled, so a and b may be the same array.
  for (int i = 0; i < 16; ++i) m[i] = a[i];
  // Cofactor C(i,j) from the 3x3 minor without row i and column j; the
  // adjugate B(j,i) = C(i,j).
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double minor[9];
      int idx = 0;
      for (int col = 0; col < 4; ++col) {
        if (col == j) continue;
        for (int row = 0; row < 4; ++row) {
          if (row == i) continue;
          minor[idx++] = m[row + 4 * col];
        }
      }
      const double sign = ((i + j) % 2 == 0) ? 1.0 : -1.0;
      b[j + 4 * i] = sign * det3(minor);
    }
  }
  // Expansion along the first row of A, whose cofactors lie in b[0] to b[3]. It has to come before
  // the division below, while b still holds the plain adjugate.
  const double d = m[0] * b[0] + m[4] * b[1] + m[8] * b[2] + m[12] * b[3];
  det = d;
  for (int i = 0; i < 16; ++i) b[i] /= d;
}

KESTOVA_EXPORT void EIGVAL_3X3_SYMM(const double* s, double* lambda) {
  tensor_kernels::symmetric_eigenvalues(s, lambda);
}

// lambda must hold the eigenvalues of this same s in the order EIGVAL_3X3_SYMM writes them, since
// the columns of v follow that order.
KESTOVA_EXPORT void EIGVEC_3X3_SYMM(const double* s, const double* lambda, double* v) {
  symmetric_eigenvectors(s, lambda, v);
}

KESTOVA_EXPORT void POLAR_DECOMPOSITION(const double* f, double* r, double* u, double* uinv) {
  tensor_kernels::polar_decomposition(f, r, u, uinv);
}

void polar_decomposition_log(const double f[9], double r[9], double eps[6], double v[9],
                             double stretch[3]) {
  stretch_eigensystem(f, v, stretch);
  for (int i = 0; i < 6; ++i) eps[i] = 0.0;
  for (int k = 0; k < 3; ++k) add_dyad(eps, std::log(stretch[k]), v + 3 * k);
  // add_dyad sums tensor shears; doubling them once, after all three directions are in, gives
  // engineering shears.
  eps[3] *= 2.0;
  eps[4] *= 2.0;
  eps[5] *= 2.0;
  rotation_from_stretch(f, v, stretch, r);
}

void polar_decomposition2(const double f[9], double r[9], double u[6], double uinv[6],
                          int32_t start) {
  if (start >= 10) {
    // Diagonal start whose signs follow the diagonal cofactors of F, so that
    // reflections of single axes are taken out before the iteration.
    const double c11 = f[4] * f[8] - f[7] * f[5];
    const double c22 = f[0] * f[8] - f[6] * f[2];
    const double c33 = f[0] * f[4] - f[3] * f[1];
    for (int i = 0; i < 9; ++i) r[i] = 0.0;
    // A half turn about axis 3, F = diag(-1, -1, 1), has cofactors -1, -1, 1. R then equals F, S
    // is the identity and the loop ends on its first pass.
    r[0] = c11 < 0.0 ? -1.0 : 1.0;
    r[4] = c22 < 0.0 ? -1.0 : 1.0;
    r[8] = c33 < 0.0 ? -1.0 : 1.0;
  }
  // S = R^T F, held as s[row][col].
  double s[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      s[i][j] = r[3 * i] * f[3 * j] + r[3 * i + 1] * f[3 * j + 1] + r[3 * i + 2] * f[3 * j + 2];

  // One plane rotation G in the plane (p, q) applied as R = R G, S = G^T S:
  // column p of R becomes c Rp - sn Rq, column q becomes sn Rp + c Rq.
  auto rotate = [&](int p, int q, double c, double sn) {
    // Since G G^T = I, the product R S stays equal to F, so S is updated along with R and never
    // formed again from F.
    for (int i = 0; i < 3; ++i) {
      const double rp = r[i + 3 * p], rq = r[i + 3 * q];
      r[i + 3 * p] = c * rp - sn * rq;
      r[i + 3 * q] = sn * rp + c * rq;
      const double sp = s[p][i], sq = s[q][i];
      s[p][i] = c * sp - sn * sq;
      s[q][i] = sn * sp + c * sq;
    }
  };

  for (int iteration = 1;; ++iteration) {
    if (iteration == 1000) std::printf(" Error: Slow convergence in polar_decomposition2\n");
    const double a23 = std::fabs((s[1][2] - s[2][1]) / (s[1][1] + s[2][2]));
    const double a13 = std::fabs((s[2][0] - s[0][2]) / (s[0][0] + s[2][2]));
    const double a12 = std::fabs((s[0][1] - s[1][0]) / (s[0][0] + s[1][1]));
    double g = 0.0;
    if (a23 > g) g = a23;
    if (a13 > g) g = a13;
    if (a12 > g) g = a12;
    // Exact symmetry ends the loop here. Three NaN measures do too, because they fail the
    // comparisons above and leave g at zero.
    if (!(g > 0.0)) break;
    if (a23 == g) {
      const double t = s[1][2] - s[2][1], h = s[1][1] + s[2][2];
      // For positive h the angle has tangent t / h, which makes the two off-diagonal terms equal.
      // With s23 = 3, s32 = 0 and s22 = s33 = 2, t = 3 and h = 4 give sn = 0.6 and c = 0.8, and
      // both terms become 1.2.
      const double sn = t / std::sqrt(t * t + h * h);
      rotate(1, 2, std::sqrt(1.0 - sn * sn), sn);
    } else if (a13 == g) {
      // In the 1-3 plane the sense is reversed: column 1 takes +sn R3.
      const double t = s[2][0] - s[0][2], h = s[0][0] + s[2][2];
      const double sn = t / std::sqrt(t * t + h * h);
      rotate(0, 2, std::sqrt(1.0 - sn * sn), -sn);
    } else {
      const double t = s[0][1] - s[1][0], h = s[0][0] + s[1][1];
      const double sn = t / std::sqrt(t * t + h * h);
      rotate(0, 1, std::sqrt(1.0 - sn * sn), sn);
    }
    // g was measured before the rotation just made, so the largest asymmetry has been treated once
    // more when the loop stops.
    if (!(g > 1e-4) || iteration >= 1000) break;
  }

  u[0] = s[0][0];
  u[1] = s[1][1];
  u[2] = s[2][2];
  // The planes not turned last may keep a small asymmetry, so the shears are averaged to make U
  // symmetric.
  u[3] = 0.5 * (s[0][1] + s[1][0]);
  u[4] = 0.5 * (s[1][2] + s[2][1]);
  u[5] = 0.5 * (s[0][2] + s[2][0]);
  // Cofactors of the first row of U; they serve both the determinant and the inverse.
  const double c11 = u[1] * u[2] - u[4] * u[4];
  const double c12 = u[4] * u[5] - u[3] * u[2];
  const double c13 = u[3] * u[4] - u[1] * u[5];
  const double rd = 1.0 / (u[0] * c11 + u[3] * c12 + u[5] * c13);
  uinv[0] = c11 * rd;
  uinv[1] = (u[0] * u[2] - u[5] * u[5]) * rd;
  uinv[2] = (u[0] * u[1] - u[3] * u[3]) * rd;
  uinv[3] = c12 * rd;
  uinv[4] = (u[3] * u[5] - u[0] * u[4]) * rd;
  uinv[5] = c13 * rd;
}

void least_squares(const double* a, double* x, const double* b, int32_t n, int32_t m) {
  if (m != 2 && m != 3) {
    std::printf(" Error: leastsquare\n");
    exit_program(1);
  }
  double nn[3][3] = {}, c[3] = {};
  for (int i = 0; i < m; ++i) {
    // Columns lie 3 apart, so n above 3 would run into the next column.
    for (int32_t row = 0; row < n; ++row) c[i] += a[row + 3 * i] * b[row];
    for (int j = 0; j < m; ++j)
      for (int32_t row = 0; row < n; ++row) nn[i][j] += a[row + 3 * i] * a[row + 3 * j];
  }
  if (m == 2) {
    // Cramer's rule. Columns (1, 0) and (1, 1) with b = (3, 2) give N = [1 1; 1 2], c = (3, 5) and
    // x = (1, 2).
    const double rd = 1.0 / (nn[0][0] * nn[1][1] - nn[0][1] * nn[1][0]);
    x[0] = (c[0] * nn[1][1] - nn[0][1] * c[1]) * rd;
    x[1] = (nn[0][0] * c[1] - nn[1][0] * c[0]) * rd;
  } else {
    solve3_no_pivot(nn, c, x);
  }
}

void least_squares_pseudo_inverse(const double* v, double x[3], const double* w, int32_t n,
                                  int32_t pinv) {
  double nn[3][3], c[3];
  normal_matrix(v, w, n, nn, c);
  const double ns[6] = {nn[0][0], nn[1][1], nn[2][2], nn[0][1], nn[1][2], nn[0][2]};
  double lambda[3], e[9];
  symmetric_eigenvalues(ns, lambda);
  symmetric_eigenvectors(ns, lambda, e);
  double largest = 0.0;
  for (double l : lambda) largest = std::fmax(largest, std::fabs(l));
  x[0] = x[1] = x[2] = 0.0;
  for (int k = 0; k < 3; ++k) {
    // The magnitude is compared because rounding can turn a zero eigenvalue slightly negative. A
    // single v = (2, 0, 0) with w = 6 gives eigenvalues 4, 0, 0 and c = (12, 0, 0); only the first
    // direction is kept and x = (3, 0, 0). Without pinv the others would divide by zero.
    if (pinv == 1 && std::fabs(lambda[k]) <= 1e-9 * largest) continue;
    const double* ek = e + 3 * k;
    const double coef = (ek[0] * c[0] + ek[1] * c[1] + ek[2] * c[2]) / lambda[k];
    for (int i = 0; i < 3; ++i) x[i] += coef * ek[i];
  }
}

void least_squares_fit3(const double* v, double x[3], const double* w, int32_t n) {
  double nn[3][3], c[3];
  normal_matrix(v, w, n, nn, c);
  solve3_no_pivot(nn, c, x);
}

bool solve_3x3_columns(const double c1[3], const double c2[3], const double c3[3], const double r[3],
                       double delta[3]) {
  const double a[9] = {c1[0], c1[1], c1[2], c2[0], c2[1], c2[2], c3[0], c3[1], c3[2]};
  double b[9], det = 0.0;
  INV_3X3(a, b, &det);
  // Written as a negated comparison so that a NaN determinant is rejected along with zero.
  if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
  for (int i = 0; i < 3; ++i) delta[i] = b[i] * r[0] + b[i + 3] * r[1] + b[i + 6] * r[2];
  // A tiny but nonzero determinant passes the test above and can still overflow the inverse, hence
  // this second check.
  return std::isfinite(delta[0]) && std::isfinite(delta[1]) && std::isfinite(delta[2]);
}
