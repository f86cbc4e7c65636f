// Inline forms of the dense tensor routines that the element kernels call at
// every point: the 3x3 inverse, the closed-form eigenvalues of a symmetric
// tensor and the polar decomposition F = R U. The exported routines of
// tensor_algebra.h call these, so both give the same bits; the kernels call
// them directly so that the compiler can keep the work in registers.
//
// Layouts as in tensor_algebra.h.
#pragma once

#include <cmath>

// The eigenvalues, the symmetric inverse and the polar decomposition are
// also device code: the devices' strain kernels call the same routines, so
// the two sides form F = R U alike.
#include "maths/vector_maths.h"
#include "platform/host_device.h"

namespace tensor_kernels {

inline constexpr double sqrt3_half = 0.8660254037844386;

// The trigonometric solution of the characteristic cubic. theta lies in
// [0, pi/3], so lambda[0] >= lambda[2] >= lambda[1]. A tensor whose deviator
// vanishes (q close to 0) takes the isotropic branch and gets I1/3 three times.
// Written without branches and with the vector forms of acos and sincos, so
// that a loop over an element's points runs as vector code: the isotropic
// case computes the angle of a stand-in q and discards it.
KESTOVA_HOST_DEVICE inline void symmetric_eigenvalues(const double s[6], double lambda[3]) {
  const double s11 = s[0], s22 = s[1], s33 = s[2], s12 = s[3], s23 = s[4], s13 = s[5];
  const double i1 = s11 + s22 + s33;
  const double i2 = s11 * s22 + s22 * s33 + s33 * s11 - s12 * s12 - s23 * s23 - s13 * s13;
  const double i3 = s11 * s22 * s33 + 2.0 * s12 * s23 * s13 - s33 * s12 * s12 -
                    s11 * s23 * s23 - s22 * s13 * s13;
  double q = i2 * (1.0 / 3.0) - i1 * i1 * (1.0 / 9.0);
  q = q > 0.0 ? 0.0 : q;
  const bool spread = q < -1e-50;
  const double qs = spread ? q : -1.0;
  double r = ((i2 / 6.0 - i1 * i1 / 27.0) * (-i1) + 0.5 * i3) / std::sqrt(-qs * qs * qs);
  r = r > 1.0 ? 1.0 : r;
  r = r < -1.0 ? -1.0 : r;
  const double theta = vector_maths::acos(r) / 3.0;
  double sine, cosine;
  vector_maths::sincos(theta, sine, cosine);
  const double amp = 2.0 * std::sqrt(-qs);
  const double a = spread ? amp * sine : 0.0;
  const double b = spread ? amp * cosine : 0.0;
  const double m = i1 / 3.0;
  lambda[0] = m + b;
  lambda[1] = m - 0.5 * b - sqrt3_half * a;
  lambda[2] = m - 0.5 * b + sqrt3_half * a;
}

// Eigenvectors for lambda[0] and lambda[1] from the largest 2x2 minor of
// S - l I (Cramer's rule with one component fixed to 1); a repeated root has
// all minors near zero and is handled by choosing a coordinate axis or a
// vector perpendicular to the first eigenvector found.
//
// The vector of the more isolated of the two roots is found first: near a
// double root the minors are rounding noise and Cramer's rule gives an
// arbitrary vector, which is harmless only for the second vector (it is
// projected into the plane perpendicular to the first, which is then the
// eigenspace of the double root). The triple's order puts a double root at
// the top (largest = middle) second, so that case is swapped.
KESTOVA_HOST_DEVICE inline void symmetric_eigenvectors(const double s[6], const double lambda[3], double v[9]) {
  if (lambda[0] == lambda[1] && lambda[0] == lambda[2]) {
    for (int i = 0; i < 9; ++i) v[i] = (i % 4 == 0) ? 1.0 : 0.0;
    return;
  }
  const double s11 = s[0], s22 = s[1], s33 = s[2], s12 = s[3], s23 = s[4], s13 = s[5];
  const bool top_pair_closer = (lambda[0] - lambda[2]) < (lambda[2] - lambda[1]);
  const int order[2] = {top_pair_closer ? 1 : 0, top_pair_closer ? 0 : 1};
  int first_code = 0;
  double e[3] = {0.0, 0.0, 0.0};
  for (int pass = 0; pass < 2; ++pass) {
    const int k = order[pass];
    const double l = lambda[k];
    const double w = (s22 - l) * (s33 - l) - s23 * s23;
    const double u = (s11 - l) * (s33 - l) - s13 * s13;
    const double r = (s11 - l) * (s22 - l) - s12 * s12;
    // The second vector must not come from the same pair of rows as the first.
    const double aw = (pass == 1 && first_code == 1) ? 0.0 : std::fabs(w);
    const double au = (pass == 1 && first_code == 2) ? 0.0 : std::fabs(u);
    const double ar = (pass == 1 && first_code == 3) ? 0.0 : std::fabs(r);
    double big = aw;
    if (au > big) big = au;
    if (ar > big) big = ar;
    double x[3];
    int code;
    if (big > 1e-20) {
      if (aw == big) {
        x[0] = 1.0;
        x[1] = (s23 * s13 - (s33 - l) * s12) / w;
        x[2] = (s23 * s12 - (s22 - l) * s13) / w;
        code = 1;
      } else if (au == big) {
        x[0] = (s23 * s13 - (s33 - l) * s12) / u;
        x[1] = 1.0;
        x[2] = (s13 * s12 - (s11 - l) * s23) / u;
        code = 2;
      } else {
        x[0] = (s23 * s12 - (s22 - l) * s13) / r;
        x[1] = (s13 * s12 - (s11 - l) * s23) / r;
        x[2] = 1.0;
        code = 3;
      }
    } else if (pass == 0) {
      // Repeated root: the coordinate axis whose diagonal entry is closest.
      const double d1 = std::fabs(s11 - l), d2 = std::fabs(s22 - l), d3 = std::fabs(s33 - l);
      code = (d1 <= d2 && d1 <= d3) ? 1 : (d2 <= d3 ? 2 : 3);
      x[0] = code == 1 ? 1.0 : 0.0;
      x[1] = code == 2 ? 1.0 : 0.0;
      x[2] = code == 3 ? 1.0 : 0.0;
    } else {
      // Repeated root: any vector perpendicular to the first eigenvector.
      const double p = e[0], q = e[1], rr = e[2];
      if (std::fabs(p) >= std::fabs(q) && std::fabs(p) >= std::fabs(rr)) {
        x[0] = -q; x[1] = p; x[2] = 0.0;
      } else {
        x[0] = 0.0; x[1] = rr; x[2] = -q;
      }
      code = 0;
    }
    if (pass == 1) {
      const double proj = x[0] * e[0] + x[1] * e[1] + x[2] * e[2];
      x[0] -= proj * e[0];
      x[1] -= proj * e[1];
      x[2] -= proj * e[2];
    }
    const double len = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    for (int i = 0; i < 3; ++i) v[3 * k + i] = x[i] / len;
    if (pass == 0) {
      first_code = code;
      for (int i = 0; i < 3; ++i) e[i] = v[3 * k + i];
    }
  }
  v[6] = v[1] * v[5] - v[2] * v[4];
  v[7] = v[2] * v[3] - v[0] * v[5];
  v[8] = v[0] * v[4] - v[1] * v[3];
}

// B = inverse of A, det = determinant of A (first-row expansion). A and B may
// be the same array.
KESTOVA_HOST_DEVICE inline void inverse_3x3(const double* a, double* b, double& det) {
  const double a11 = a[0], a21 = a[1], a31 = a[2];
  const double a12 = a[3], a22 = a[4], a32 = a[5];
  const double a13 = a[6], a23 = a[7], a33 = a[8];
  const double c11 = a22 * a33 - a23 * a32;
  const double c12 = a23 * a31 - a21 * a33;
  const double c13 = a21 * a32 - a22 * a31;
  const double c21 = a13 * a32 - a12 * a33;
  const double c22 = a11 * a33 - a13 * a31;
  const double c23 = a12 * a31 - a11 * a32;
  const double c31 = a12 * a23 - a13 * a22;
  const double c32 = a13 * a21 - a11 * a23;
  const double c33 = a11 * a22 - a12 * a21;
  const double d = a11 * c11 + a12 * c12 + a13 * c13;
  det = d;
  const double rd = 1.0 / d;
  // B(i,j) = C(j,i) / det.
  b[0] = c11 * rd; b[1] = c12 * rd; b[2] = c13 * rd;
  b[3] = c21 * rd; b[4] = c22 * rd; b[5] = c23 * rd;
  b[6] = c31 * rd; b[7] = c32 * rd; b[8] = c33 * rd;
}

// t = inverse of the symmetric tensor s (six components) by its adjugate.
// t must not share storage with s.
KESTOVA_HOST_DEVICE inline void symmetric_inverse(const double s[6], double t[6]) {
  const double s11 = s[0], s22 = s[1], s33 = s[2], s12 = s[3], s23 = s[4], s13 = s[5];
  const double c11 = s22 * s33 - s23 * s23;
  const double c22 = s11 * s33 - s13 * s13;
  const double c33 = s11 * s22 - s12 * s12;
  const double c12 = s13 * s23 - s12 * s33;
  const double c23 = s12 * s13 - s11 * s23;
  const double c13 = s12 * s23 - s13 * s22;
  const double rd = 1.0 / (s11 * c11 + s12 * c12 + s13 * c13);
  t[0] = c11 * rd;
  t[1] = c22 * rd;
  t[2] = c33 * rd;
  t[3] = c12 * rd;
  t[4] = c23 * rd;
  t[5] = c13 * rd;
}

// E = F^T F - I of F given by rows (f, f + 3, f + 6), as (11, 22, 33, 12,
// 23, 13).
KESTOVA_HOST_DEVICE inline void stretch_tensor_e(const double* f, double e[6]) {
  const double* f1 = f;
  const double* f2 = f + 3;
  const double* f3 = f + 6;
  e[0] = f1[0] * f1[0] + f1[1] * f1[1] + f1[2] * f1[2] - 1.0;
  e[1] = f2[0] * f2[0] + f2[1] * f2[1] + f2[2] * f2[2] - 1.0;
  e[2] = f3[0] * f3[0] + f3[1] * f3[1] + f3[2] * f3[2] - 1.0;
  e[3] = f1[0] * f2[0] + f1[1] * f2[1] + f1[2] * f2[2];
  e[4] = f2[0] * f3[0] + f2[1] * f3[1] + f2[2] * f3[2];
  e[5] = f1[0] * f3[0] + f1[1] * f3[1] + f1[2] * f3[2];
}

// U and U^-1 as functions of E = F^T F - I without its eigenvectors: a
// function g of a symmetric tensor with eigenvalues a, b, c equals its
// Newton interpolation polynomial through them,
//   g(E) = g(a) I + g[a,b] (E - a I) + g[a,b,c] (E - a I)(E - b I),
// exact also for repeated eigenvalues. For g(mu) = sqrt(1 + mu) - 1 and
// g(mu) = 1 / sqrt(1 + mu) the divided differences have closed forms in the
// principal stretches l = sqrt(1 + mu) without differences of eigenvalues:
//   U - I:  g(a) = a / (1 + la), g[a,b] = 1 / (la + lb),
//           g[a,b,c] = -1 / ((la + lb)(lb + lc)(la + lc));
//   U^-1:   g(a) = 1 / la, g[a,b] = -1 / (la lb (la + lb)),
//           g[a,b,c] = (la + lb + lc) / (la lb lc (la + lb)(lb + lc)(la + lc)).
// So U - I keeps the accuracy of small strains, and an error of the
// eigenvalues (near a double root the trigonometric solution loses digits)
// enters only to second order. R = F U^-1.
// Forced inline: the compiler keeps it out of line otherwise, and inlined
// the strain kernel runs about 60 fewer instructions per point.
[[gnu::always_inline]] KESTOVA_HOST_DEVICE inline void polar_decomposition(const double* f, double* r, double* u,
                                                      double* uinv) {
  double e[6];
  stretch_tensor_e(f, e);
  double mu[3];
  symmetric_eigenvalues(e, mu);
  const double a = mu[0], b = mu[1];
  const double la = std::sqrt(1.0 + a), lb = std::sqrt(1.0 + b), lc = std::sqrt(1.0 + mu[2]);
  const double sab = la + lb, sbc = lb + lc, sac = la + lc;
  const double pab = la * lb, pabc = pab * lc;
  const double rs = 1.0 / (sab * sbc * sac);
  // A = E - a I, B = E - b I and their product A B (symmetric: A and B
  // commute).
  const double a11 = e[0] - a, a22 = e[1] - a, a33 = e[2] - a;
  const double b11 = e[0] - b, b22 = e[1] - b, b33 = e[2] - b;
  const double e12 = e[3], e23 = e[4], e13 = e[5];
  const double ab[6] = {
      a11 * b11 + e12 * e12 + e13 * e13,
      e12 * e12 + a22 * b22 + e23 * e23,
      e13 * e13 + e23 * e23 + a33 * b33,
      a11 * e12 + e12 * b22 + e13 * e23,
      e12 * e13 + a22 * e23 + e23 * b33,
      a11 * e13 + e12 * e23 + e13 * b33,
  };
  const double am[6] = {a11, a22, a33, e12, e23, e13};
  const double u0 = a / (1.0 + la), u1 = 1.0 / sab, u2 = -rs;
  const double v0 = 1.0 / la, v1 = -1.0 / (pab * sab), v2 = (la + lb + lc) * rs / pabc;
  for (int i = 0; i < 6; ++i) {
    u[i] = u1 * am[i] + u2 * ab[i];
    uinv[i] = v1 * am[i] + v2 * ab[i];
  }
  for (int i = 0; i < 3; ++i) {
    u[i] += 1.0 + u0;
    uinv[i] += v0;
  }
  // R = F U^-1 (column order).
  const double w[3][3] = {{uinv[0], uinv[3], uinv[5]},
                          {uinv[3], uinv[1], uinv[4]},
                          {uinv[5], uinv[4], uinv[2]}};
  for (int col = 0; col < 3; ++col)
    for (int i = 0; i < 3; ++i)
      r[i + 3 * col] = f[i] * w[0][col] + f[i + 3] * w[1][col] + f[i + 6] * w[2][col];
}

}  // namespace tensor_kernels
