// Dense 3x3 and 4x4 linear algebra: inverses and determinants, the closed-form
// eigen-solution of a symmetric 3x3 tensor, polar decompositions of a
// deformation gradient and small least-squares solvers.
//
// Layouts: a 3x3 (4x4) matrix is 9 (16) doubles in column order, A(i,j) at
// [(i-1) + 3(j-1)]; a symmetric tensor is 6 doubles in the order 11, 22, 33,
// 12, 23, 13 with tensor (not engineering) shears unless stated otherwise.
// An eigenvalue triple is (largest, smallest, middle) - not sorted.
//
// Singular or degenerate input is not reported: a zero determinant gives
// infinite or NaN results and the caller judges. Nothing here allocates or
// keeps state.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/export.h"

// User-material interface. B = inverse of A, det = determinant of A (first-row
// expansion). A and B may be the same array.
KESTOVA_EXPORT void INV_3X3(const double* a, double* b, double* det);

// User-material interface. Eigenvalues of the symmetric tensor s in the order
// largest, smallest, middle (trigonometric closed form, no iteration).
KESTOVA_EXPORT void EIGVAL_3X3_SYMM(const double* s, double* lambda);

// User-material interface. Unit eigenvectors of s as the columns of v: column 1
// for lambda[0], column 2 for lambda[1], column 3 their cross product. Three
// exactly equal values give the identity.
KESTOVA_EXPORT void EIGVEC_3X3_SYMM(const double* s, const double* lambda, double* v);

// User-material interface. F = R U with R a rotation and U the symmetric right
// stretch; uinv = U^-1. U and U^-1 follow from the eigenvalues of F^T F - I
// alone (no eigenvectors), in a form that keeps small strains accurate; then
// R = F U^-1. f must not share storage with r, u or uinv.
KESTOVA_EXPORT void POLAR_DECOMPOSITION(const double* f, double* r, double* u, double* uinv);

// B = inverse of the 4x4 matrix A by cofactors, det its determinant.
void inv_4x4(const double a[16], double b[16], double& det);

// Determinant of a 3x3 matrix.
inline double det3(const double a[9]) {
  return (a[4] * a[8] - a[5] * a[7]) * a[0] + (a[5] * a[6] - a[8] * a[3]) * a[1] +
         (a[7] * a[3] - a[4] * a[6]) * a[2];
}

// delta solving [c1 c2 c3] delta = r (the three columns given apart), as a
// Newton step of a projection takes it; false for a singular or non-finite
// matrix or result, delta then unspecified.
bool solve_3x3_columns(const double c1[3], const double c2[3], const double c3[3], const double r[3],
                       double delta[3]);

inline bool is_nan(double x) { return std::isnan(x); }

// Rotation r, logarithmic strain eps = ln U (engineering shears), principal
// directions v (columns, in eigenvalue-triple order) and principal stretches.
void polar_decomposition_log(const double f[9], double r[9], double eps[6], double v[9],
                             double stretch[3]);

// Iterative polar decomposition by plane rotations that symmetrise R^T F. When
// start < 10 the r passed in is the starting guess (typically the previous
// step's rotation); otherwise the start is a diagonal sign matrix. Writes a
// line to standard output when it has not converged after 1000 iterations and
// returns its last iterate.
void polar_decomposition2(const double f[9], double r[9], double u[6], double uinv[6],
                          int32_t start);

// x (m = 2 or 3 values) solving the normal equations of A x = b, A given as m
// columns at a fixed stride of 3 of which the first n rows are used. Any other
// m is a programming error: the run stops with exit code 1.
void least_squares(const double* a, double* x, const double* b, int32_t n, int32_t m);

// x = N+ c with N = sum of v v^T and c = sum of w v over n vectors v (3
// doubles each). With pinv = 1 directions whose eigenvalue of N is at most
// 1e-9 of the largest are dropped (the data does not determine them).
void least_squares_pseudo_inverse(const double* v, double x[3], const double* w, int32_t n,
                                  int32_t pinv);

// The same N and c solved by elimination without pivoting.
void least_squares_fit3(const double* v, double x[3], const double* w, int32_t n);
