#include "materials/mat_tissue.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/material_report.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "report/input_errors.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double pi2 = 9.869604401089358;

bool two_families(const double* prm) {
  return rounded(slot(prm, tissue::families)) == 2;
}

// Symmetric 3x3 as nine values (column order) from six (11, 22, 33, 12, 23, 13).
void full(const double s[6], double m[9]) {
  m[0] = s[0], m[4] = s[1], m[8] = s[2];
  m[1] = m[3] = s[3];
  m[5] = m[7] = s[4];
  m[2] = m[6] = s[5];
}

// The structure tensors of the point in global axes (one or two).
int32_t structure_tensors(const double* his, const double* prm, double h[2][6]) {
  const tissue::ConstHistory hs(his);
  double ka, kb, kc;
  if (rounded(slot(prm, tissue::texture)) == 1) {
    ka = hs.weight_a, kb = hs.weight_b, kc = hs.weight_c;
  } else {
    const double x = std::exp(-2.0 * slot(prm, tissue::zeta) * slot(prm, tissue::zeta)),
                 f = slot(prm, tissue::f);
    ka = 0.5 * (1.0 + x);
    kb = f * (1.0 - x) / 2.0;
    kc = (1.0 - f) * (1.0 - x) / 2.0;
  }
  const int32_t families = two_families(prm) ? 2 : 1;
  const double* axis[3] = {hs.axes, hs.axes + 3, hs.axes + 6};
  for (int32_t n = 0; n < families; ++n) {
    double local[3][3] = {{ka, 0, 0}, {0, kb, 0}, {0, 0, kc}};
    if (families == 2) {
      const double t = n == 0 ? slot(prm, tissue::theta) : -slot(prm, tissue::theta);
      const double c = std::cos(t), s = std::sin(t);
      local[0][0] = ka * c * c + kb * s * s;
      local[1][1] = ka * s * s + kb * c * c;
      local[0][1] = local[1][0] = (kb - ka) * s * c;
    }
    for (double& x : h[n]) x = 0.0;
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
  return families;
}

// Full contraction of two symmetric tensors in six-value form.
double contract(const double a[6], const double b[6]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + 2.0 * (a[3] * b[3] + a[4] * b[4] + a[5] * b[5]);
}

// Second-kind stress at C; the largest fibre stiffness in ff_max.
void second_kind_stress(const double c[6], const double h[2][6], int32_t families,
                        const double* prm, double s[6], double& ff_max) {
  double cm[9], ci[9], det = 0.0;
  full(c, cm);
  INV_3X3(cm, ci, &det);
  const double cinv[6] = {ci[0], ci[4], ci[8], ci[3], ci[7], ci[6]};
  const double i1 = c[0] + c[1] + c[2];
  const double j = std::sqrt(det), jm23 = std::cbrt(1.0 / det);
  const double mu = slot(prm, tissue::mu), kappa = slot(prm, tissue::kappa);
  const double identity[6] = {1, 1, 1, 0, 0, 0};
  for (int k = 0; k < 6; ++k)
    s[k] = 2.0 * mu * jm23 * (identity[k] - i1 / 3.0 * cinv[k]) + kappa * (j * j - 1.0) * cinv[k];
  ff_max = 0.0;
  for (int32_t n = 0; n < families; ++n) {
    const double i4 = contract(h[n], c);
    double g = 0.0, ff = 0.0;
    tissue_fibre_law(prm, jm23 * i4, g, ff);
    ff_max = std::max(ff_max, ff);
    for (int k = 0; k < 6; ++k) s[k] += jm23 * g * (h[n][k] - i4 / 3.0 * cinv[k]);
  }
}

}  // namespace

void tissue_fibre_law(const double* prm, double i4b, double& g, double& ff) {
  const double l = std::sqrt(i4b);
  if (rounded(slot(prm, tissue::law)) != 1) {
    const double k1 = slot(prm, tissue::k1), k2 = slot(prm, tissue::k2);
    const double e = std::exp(k2 * (i4b - 1.0) / 2.0);
    g = k1 * (e - 1.0) / l;
    ff = l * k1 * k2 * e;
    return;
  }
  const double v = slot(prm, tissue::k1), w0 = slot(prm, tissue::k2), ef = slot(prm, tissue::ef);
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
  const double q = ((4.0 * pi2 - 1.0) * i4b + ls2) * 6.0 * pi2 * l / (ls * n);
  const double t =
      ((((i4b * (28.0 * pi2 - 3.0) + 3.0 * ls2) * ls2 + i4b * i4b * ((32.0 * pi2 - 8.0) * pi2 - 3.0)) * ls2 +
        i4b * i4b * i4b * (3.0 + (32.0 * pi2 - 20.0) * pi2)) *
           18.0 * v * v +
       ((i4b * (117.0 * pi2 - 2.0) + 10.0 * ls2) * ls2 + i4b * i4b * (10.0 + (12.0 * pi2 - 43.0) * pi2)) *
           48.0 * pi2) *
      pi2 / (n * ls * n);
  g = q * (l - 1.0) * gc / i4b;
  ff = gc * (q / i4b + (l - 1.0) * t / l);
}

void mat_tissue_dispersed(double* sig, const double* fmat, const double* umat, const double* his,
                          const double* prm, double& k1, double& k2) {
  // Two families without a separation angle are refused at set-up.
  double h[2][6];
  const int32_t families = structure_tensors(his, prm, h);
  const double* f1 = fmat;
  const double* f2 = fmat + 3;
  const double* f3 = fmat + 6;
  const double c[6] = {dot3(f1, f1), dot3(f2, f2), dot3(f3, f3),
                       dot3(f1, f2), dot3(f2, f3), dot3(f1, f3)};
  double s[6], ff_max = 0.0;
  second_kind_stress(c, h, families, prm, s, ff_max);
  // Cauchy stress in the unrotated frame: U S U / J.
  double um[9], sm[9], us[9], out[9];
  full(umat, um);
  full(s, sm);
  mat_mul(um, sm, us, 3, 3, 3, 3);
  mat_mul(us, um, out, 3, 3, 3, 3);
  const double j = det3(fmat);
  sig[0] = out[0] / j;
  sig[1] = out[4] / j;
  sig[2] = out[8] / j;
  sig[3] = out[3] / j;
  sig[4] = out[7] / j;
  sig[5] = out[6] / j;

  if (rounded(slot(prm, tissue::stiffness)) == 1) {
    k1 = std::max(k1, ff_max);
    k2 = std::max(k2, slot(prm, tissue::kappa));
    return;
  }
  // Tangent of S with respect to the Green strain by central differences,
  // pushed forward with the largest squared stretch over J: the shear
  // estimate is its largest term, the bulk estimate its volumetric part.
  double tangent[6][6];
  for (int m = 0; m < 6; ++m) {
    const double step = 1e-6;
    double plus[6], minus[6], cp[6], cm[6], unused = 0.0;
    for (int k = 0; k < 6; ++k) cp[k] = cm[k] = c[k];
    const double dc = m < 3 ? 2.0 * step : step;
    cp[m] += dc;
    cm[m] -= dc;
    second_kind_stress(cp, h, families, prm, plus, unused);
    second_kind_stress(cm, h, families, prm, minus, unused);
    for (int k = 0; k < 6; ++k) tangent[k][m] = (plus[k] - minus[k]) / (2.0 * step);
  }
  double stretch2[3];
  EIGVAL_3X3_SYMM(c, stretch2);
  const double push = std::max(1.0, stretch2[0] * stretch2[0] / j);
  double largest = 0.0, volumetric = 0.0;
  for (int a = 0; a < 6; ++a)
    for (int b = 0; b < 6; ++b) {
      largest = std::max(largest, std::fabs(tangent[a][b]));
      if (a < 3 && b < 3) volumetric += tangent[a][b] / 9.0;
    }
  k1 = std::max(k1, push * largest);
  k2 = std::max(k2, push * std::fabs(volumetric));
}

void init_mat_tissue_dispersed(double* his, const double* prm) {
  if (slot(prm, tissue::theta) == 0.0 && two_families(prm)) {
    const int32_t entry = material_entry_of(material_index_of_parameters(prm));
    const MaterialField& row = *field_of_slot(tissue::fields, tissue::theta);
    input_error(1030, entry, material_card_line(entry, row.card), row.field - 8 * (row.card - 1),
                104, 1);
  }
  tissue::History hs(his);
  double* a = hs.axes;
  double* b = hs.axes + 3;
  double* c = hs.axes + 6;
  double la = 0.0, lb = 0.0;
  normalize3(a, la);
  normalize3(b, lb);
  if (la == 0.0 || lb == 0.0) {
    for (int i = 0; i < 9; ++i) hs.axes[i] = (i % 4 == 0) ? 1.0 : 0.0;
  } else {
    double length = 0.0;
    cross3(a, b, c);
    normalize3(c, length);
    cross3(c, a, b);
  }
  hs.weight_a = la;
  hs.weight_b = lb;
  hs.weight_c = 1.0 - la - lb;
}
