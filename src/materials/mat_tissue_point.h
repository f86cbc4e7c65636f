// The point update of material type 30 (*MAT_TISSUE_DISPERSED), written once
// for the host model (mat_tissue_dispersed) and the device unit: the
// neo-Hookean matrix, the volumetric term and one or two dispersed fibre
// families (exponential or crimped law) on the axes a, b, c that the point
// keeps as the rows of its history's first nine words; the stress pushed
// forward with the stretch U, and the element's two stiffness estimates.
#pragma once

#include <cmath>
#include <cstdint>

#include "maths/tensor_kernels.h"
#include "materials/material_common.h"
#include "platform/host_device.h"

namespace tissue {

// Parameter slots.
inline constexpr int32_t mu = 2;         // shear modulus of the ground matrix
inline constexpr int32_t zeta = 7;       // dispersion of the fibre directions
inline constexpr int32_t f = 8;          // share of the dispersion in the plane of a and b
inline constexpr int32_t kappa = 9;      // bulk parameter
inline constexpr int32_t law = 15;       // fibre law: 1 crimped, else exponential
inline constexpr int32_t k1 = 16;        // exponential k1; crimped: the amplitude ratio v
inline constexpr int32_t k2 = 17;        // exponential k2; crimped: the crimp ratio w0
inline constexpr int32_t ef = 18;        // fibre modulus of the crimped law
inline constexpr int32_t families = 19;  // 2: two fibre families, else one
inline constexpr int32_t theta = 20;     // half-angle between the two families
inline constexpr int32_t stiffness = 21; // 1: the time-step estimate from the fibre laws
inline constexpr int32_t texture = 23;   // 1: weights from the initial direction lengths

inline constexpr int32_t history_length = 12;

// The constants of a point update, taken from the parameter block: the
// sines and cosines of +theta and -theta and the dispersion weights are
// formed here, on the host, so that both sides use the same bits.
struct PointConstants {
  double mu = 0.0, kappa = 0.0;
  double k1 = 0.0, k2 = 0.0, ef = 0.0;  // exponential k1, k2; crimped v, w0, Ef
  double cos_t[2] = {1.0, 1.0}, sin_t[2] = {0.0, 0.0};
  double weight_a = 0.0, weight_b = 0.0, weight_c = 0.0;  // from zeta and f
  int32_t crimped = 0;         // fibre law 1
  int32_t families = 1;        // 2 or 1
  int32_t weights_from_history = 0;
  int32_t stiffness_from_laws = 0;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.mu = slot(prm, mu);
  q.kappa = slot(prm, kappa);
  q.k1 = slot(prm, k1);
  q.k2 = slot(prm, k2);
  q.ef = slot(prm, ef);
  q.crimped = rounded(slot(prm, law)) == 1 ? 1 : 0;
  q.families = rounded(slot(prm, families)) == 2 ? 2 : 1;
  for (int32_t n = 0; n < 2; ++n) {
    const double t = n == 0 ? slot(prm, theta) : -slot(prm, theta);
    q.cos_t[n] = std::cos(t);
    q.sin_t[n] = std::sin(t);
  }
  const double x = std::exp(-2.0 * slot(prm, zeta) * slot(prm, zeta)), fv = slot(prm, f);
  q.weight_a = 0.5 * (1.0 + x);
  q.weight_b = fv * (1.0 - x) / 2.0;
  q.weight_c = (1.0 - fv) * (1.0 - x) / 2.0;
  q.weights_from_history = rounded(slot(prm, texture)) == 1 ? 1 : 0;
  q.stiffness_from_laws = rounded(slot(prm, stiffness)) == 1 ? 1 : 0;
  return q;
}

// std::max as the host takes it, on both sides.
KESTOVA_HOST_DEVICE inline double larger(double x, double y) { return x < y ? y : x; }

// Symmetric 3x3 as nine values (column order) from six (11, 22, 33, 12, 23, 13).
KESTOVA_HOST_DEVICE inline void full(const double s[6], double m[9]) {
  m[0] = s[0], m[4] = s[1], m[8] = s[2];
  m[1] = m[3] = s[3];
  m[5] = m[7] = s[4];
  m[2] = m[6] = s[5];
}

// c = a b of two 3x3 matrices in column order, summed term by term from 0.
KESTOVA_HOST_DEVICE inline void product(const double a[9], const double b[9], double c[9]) {
  for (int i = 0; i < 9; ++i) c[i] = 0.0;
  for (int j = 0; j < 3; ++j)
    for (int l = 0; l < 3; ++l) {
      const double blj = b[l + 3 * j];
      for (int i = 0; i < 3; ++i) c[i + 3 * j] += a[i + 3 * l] * blj;
    }
}

// The structure tensors of the point in global axes (one or two), built on
// the rows a, b, c of the history's axes; the count returned.
KESTOVA_HOST_DEVICE inline int32_t structure_tensors(const PointConstants& q, const double* his, double h[2][6]) {
  double ka = q.weight_a, kb = q.weight_b, kc = q.weight_c;
  if (q.weights_from_history != 0) ka = his[9], kb = his[10], kc = his[11];
  const double* axis[3] = {his, his + 3, his + 6};
  for (int32_t n = 0; n < q.families; ++n) {
    double local[3][3] = {{ka, 0, 0}, {0, kb, 0}, {0, 0, kc}};
    if (q.families == 2) {
      const double c = q.cos_t[n], s = q.sin_t[n];
      local[0][0] = ka * c * c + kb * s * s;
      local[1][1] = ka * s * s + kb * c * c;
      local[0][1] = local[1][0] = (kb - ka) * s * c;
    }
    for (int k = 0; k < 6; ++k) h[n][k] = 0.0;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        const double w = local[a][b];
        if (w == 0.0) continue;
        const double* u = axis[a];
        const double* v = axis[b];
        h[n][0] += w * u[0] * v[0];
        h[n][1] += w * u[1] * v[1];
        h[n][2] += w * u[2] * v[2];
        h[n][3] += w * 0.5 * (u[0] * v[1] + u[1] * v[0]);
        h[n][4] += w * 0.5 * (u[1] * v[2] + u[2] * v[1]);
        h[n][5] += w * 0.5 * (u[0] * v[2] + u[2] * v[0]);
      }
  }
  return q.families;
}

// The fibre factor g and stiffness ff of one family at the isochoric fibre
// invariant i4b.
KESTOVA_HOST_DEVICE inline void fibre_law(const PointConstants& q, double i4b, double& g, double& ff) {
  constexpr double pi = 3.14159265358979323846;
  constexpr double pi2 = 9.869604401089358;
  const double l = std::sqrt(i4b);
  if (q.crimped == 0) {
    const double e = std::exp(q.k2 * (i4b - 1.0) / 2.0);
    g = q.k1 * (e - 1.0) / l;
    ff = l * q.k1 * q.k2 * e;
    return;
  }
  const double v = q.k1, w0 = q.k2, ef = q.ef;
  const double w = std::sqrt(v * v + (2.0 * pi * w0) * (2.0 * pi * w0));
  const double ls = w / v, ls2 = ls * ls;
  const double gc = ef / ((v / w) * (v / w) +
                          (w - v) * v / (w * w) * (37.0 / (6.0 * pi2) + 1.0 + 2.0 * (w / pi) * (w / pi)));
  if (l >= ls) {
    g = (l - ls) * ef / l + (ls - 1.0) * gc / (l * ls);
    ff = ef;
    return;
  }
  const double n = (ls2 - i4b) * 3.0 * v * v * (i4b * (8.0 * pi2 - 3.0) + 3.0 * ls2) +
                   (i4b * (3.0 * pi2 - 10.0) + 10.0 * ls2) * 8.0 * pi2;
  const double r = ((4.0 * pi2 - 1.0) * i4b + ls2) * 6.0 * pi2 * l / (ls * n);
  const double t =
      ((((i4b * (28.0 * pi2 - 3.0) + 3.0 * ls2) * ls2 + i4b * i4b * ((32.0 * pi2 - 8.0) * pi2 - 3.0)) * ls2 +
        i4b * i4b * i4b * (3.0 + (32.0 * pi2 - 20.0) * pi2)) *
           18.0 * v * v +
       ((i4b * (117.0 * pi2 - 2.0) + 10.0 * ls2) * ls2 + i4b * i4b * (10.0 + (12.0 * pi2 - 43.0) * pi2)) *
           48.0 * pi2) *
      pi2 / (n * ls * n);
  g = r * (l - 1.0) * gc / i4b;
  ff = gc * (r / i4b + (l - 1.0) * t / l);
}

// Full contraction of two symmetric tensors in six-value form.
KESTOVA_HOST_DEVICE inline double contract(const double a[6], const double b[6]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + 2.0 * (a[3] * b[3] + a[4] * b[4] + a[5] * b[5]);
}

// Second-kind stress at C; the largest fibre stiffness in ff_max.
KESTOVA_HOST_DEVICE inline void second_kind_stress(const PointConstants& q, const double c[6], const double h[2][6],
                                                   int32_t families, double s[6], double& ff_max) {
  double cm[9], ci[9], det = 0.0;
  full(c, cm);
  tensor_kernels::inverse_3x3(cm, ci, det);
  const double cinv[6] = {ci[0], ci[4], ci[8], ci[3], ci[7], ci[6]};
  const double i1 = c[0] + c[1] + c[2];
  const double j = std::sqrt(det), jm23 = std::cbrt(1.0 / det);
  const double identity[6] = {1, 1, 1, 0, 0, 0};
  for (int k = 0; k < 6; ++k)
    s[k] = 2.0 * q.mu * jm23 * (identity[k] - i1 / 3.0 * cinv[k]) + q.kappa * (j * j - 1.0) * cinv[k];
  ff_max = 0.0;
  for (int32_t n = 0; n < families; ++n) {
    const double i4 = contract(h[n], c);
    double g = 0.0, ff = 0.0;
    fibre_law(q, jm23 * i4, g, ff);
    ff_max = larger(ff_max, ff);
    for (int k = 0; k < 6; ++k) s[k] += jm23 * g * (h[n][k] - i4 / 3.0 * cinv[k]);
  }
}

// One point: the stress replaced from the deformation gradient fmat (nine
// values, column order) and the stretch umat (six); k1 and k2 raised to the
// point's shear and bulk stiffness estimates.
KESTOVA_HOST_DEVICE inline void point_update(const PointConstants& q, double* sig, const double* fmat,
                                             const double* umat, const double* his, double& k1, double& k2) {
  double h[2][6];
  const int32_t families = structure_tensors(q, his, h);
  const double* f1 = fmat;
  const double* f2 = fmat + 3;
  const double* f3 = fmat + 6;
  const double c[6] = {f1[0] * f1[0] + f1[1] * f1[1] + f1[2] * f1[2], f2[0] * f2[0] + f2[1] * f2[1] + f2[2] * f2[2],
                       f3[0] * f3[0] + f3[1] * f3[1] + f3[2] * f3[2], f1[0] * f2[0] + f1[1] * f2[1] + f1[2] * f2[2],
                       f2[0] * f3[0] + f2[1] * f3[1] + f2[2] * f3[2], f1[0] * f3[0] + f1[1] * f3[1] + f1[2] * f3[2]};
  double s[6], ff_max = 0.0;
  second_kind_stress(q, c, h, families, s, ff_max);
  // Cauchy stress in the unrotated frame: U S U / J.
  double um[9], sm[9], us[9], out[9];
  full(umat, um);
  full(s, sm);
  product(um, sm, us);
  product(us, um, out);
  const double* a = fmat;
  const double j = (a[4] * a[8] - a[5] * a[7]) * a[0] + (a[5] * a[6] - a[8] * a[3]) * a[1] +
                   (a[7] * a[3] - a[4] * a[6]) * a[2];
  sig[0] = out[0] / j;
  sig[1] = out[4] / j;
  sig[2] = out[8] / j;
  sig[3] = out[3] / j;
  sig[4] = out[7] / j;
  sig[5] = out[6] / j;

  if (q.stiffness_from_laws != 0) {
    k1 = larger(k1, ff_max);
    k2 = larger(k2, q.kappa);
    return;
  }
  // Tangent of S with respect to the Green strain by central differences,
  // pushed forward with the largest squared stretch over J: the shear
  // estimate is its largest term, the bulk estimate its volumetric part.
  double tangent[6][6];
  for (int m = 0; m < 6; ++m) {
    const double step = 1e-6;
    double plus[6], minus[6], cp[6], cn[6], unused = 0.0;
    for (int k = 0; k < 6; ++k) cp[k] = cn[k] = c[k];
    const double dc = m < 3 ? 2.0 * step : step;
    cp[m] += dc;
    cn[m] -= dc;
    second_kind_stress(q, cp, h, families, plus, unused);
    second_kind_stress(q, cn, h, families, minus, unused);
    for (int k = 0; k < 6; ++k) tangent[k][m] = (plus[k] - minus[k]) / (2.0 * step);
  }
  double stretch2[3];
  tensor_kernels::symmetric_eigenvalues(c, stretch2);
  const double push = larger(1.0, stretch2[0] * stretch2[0] / j);
  double largest = 0.0, volumetric = 0.0;
  for (int a1 = 0; a1 < 6; ++a1)
    for (int b1 = 0; b1 < 6; ++b1) {
      largest = larger(largest, std::fabs(tangent[a1][b1]));
      if (a1 < 3 && b1 < 3) volumetric += tangent[a1][b1] / 9.0;
    }
  k1 = larger(k1, push * largest);
  k2 = larger(k2, push * std::fabs(volumetric));
}

}  // namespace tissue
