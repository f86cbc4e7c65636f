#include "materials/mat_hoek_brown.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "maths/tensor_algebra.h"

namespace {

// The degree factor of the dilation angle as the model has always used it.
constexpr double degree = 0.017453;

double von_mises_principal(double a, double b, double c) {
  const double m = (a + b + c) / 3.0;
  return std::sqrt(1.5 * ((a - m) * (a - m) + (b - m) * (b - m) + (c - m) * (c - m)));
}

}  // namespace

double hoek_brown_strength(const double* prm, double s3) {
  const double sig_ci = slot(prm, hoek_brown::sig_ci);
  const double base = slot(prm, hoek_brown::m_b) * s3 / sig_ci + slot(prm, hoek_brown::s);
  return sig_ci * std::pow(std::max(1e-6, base), slot(prm, hoek_brown::a));
}

void init_mat_hoek_brown(double* prm) {
  const double gsi = slot(prm, hoek_brown::gsi), d = slot(prm, hoek_brown::d);
  const double m_b = slot(prm, hoek_brown::m_i) * std::exp((gsi - 100.0) / (28.0 - 14.0 * d));
  const double s = std::exp((gsi - 100.0) / (9.0 - 3.0 * d));
  set_slot(prm, hoek_brown::m_b, m_b);
  set_slot(prm, hoek_brown::s, s);
  set_slot(prm, hoek_brown::a, 0.5 + (std::exp(-gsi / 15.0) - 0.0012726338013398079) / 6.0);
  set_slot(prm, hoek_brown::tension, s * slot(prm, hoek_brown::sig_ci) / m_b);
}

void mat_hoek_brown(const double* eps, const double* deps, double* sig, double* his,
                    const double* prm) {
  const double g = slot(prm, slot_shear_modulus), k = slot(prm, slot_bulk_modulus);
  hoek_brown::History h(his);
  const double dv = deps[0] + deps[1] + deps[2];
  for (int i = 0; i < 3; ++i) sig[i] += k * dv + 2.0 * g * (deps[i] - dv / 3.0);
  for (int i = 3; i < 6; ++i) sig[i] += g * deps[i];

  double lambda[3], v[9];
  EIGVAL_3X3_SYMM(sig, lambda);  // largest, smallest, middle
  // Compression positive: s1 the largest compression.
  const double s1 = -lambda[1], s2 = -lambda[2], s3 = -lambda[0];
  const double d = s1 - s3;
  const double f3 = hoek_brown_strength(prm, s3);
  if (d > f3) {
    EIGVEC_3X3_SYMM(sig, lambda, v);  // columns: largest, smallest, middle
    const double sig_psi = slot(prm, hoek_brown::sig_psi);
    const double psi_max = slot(prm, hoek_brown::psi_max);
    double psi;
    if (sig_psi < s3) {
      psi = 0.0;
    } else if (s3 > 0.0) {
      psi = psi_max * (sig_psi - s3) / sig_psi;
    } else {
      psi = std::min(90.0, psi_max - (90.0 - psi_max) * s3 / slot(prm, hoek_brown::tension));
    }
    const double sn = std::sin(psi * degree);
    const double kpsi = (1.0 + sn) / (1.0 - sn);
    double lo = f3 / d, hi = 1.0, m = lo;
    double n1 = s1, n2 = s2, n3 = s3;
    for (int32_t pass = 1; pass <= hoek_brown_max_evaluations; ++pass) {
      const double pp = d * (1.0 - m) / (2.0 * g), o = -kpsi * d * (1.0 - m) / (2.0 * g);
      const double r = (pp + o) / 3.0, shift = k * r;
      n1 = s1 - shift - (pp - r) * 2.0 * g;
      n3 = s3 - shift - (o - r) * 2.0 * g;
      n2 = std::clamp(s2 - shift + r * 2.0 * g, n3, n1);
      const double f = hoek_brown_strength(prm, n3);
      const double residual = (n1 - n3 - f) / f;
      if (residual > 0.0) hi = std::min(hi, m);
      else lo = std::max(lo, m);
      m = 0.5 * (lo + hi);
      if (std::fabs(residual) <= 0.001) break;
    }
    // Rebuild from the principal values (tension positive) on the trial axes.
    const double value[3] = {-n3, -n1, -n2};
    double out[6] = {};
    for (int c = 0; c < 3; ++c) {
      const double* a = v + 3 * c;
      out[0] += value[c] * a[0] * a[0];
      out[1] += value[c] * a[1] * a[1];
      out[2] += value[c] * a[2] * a[2];
      out[3] += value[c] * a[0] * a[1];
      out[4] += value[c] * a[1] * a[2];
      out[5] += value[c] * a[0] * a[2];
    }
    for (int i = 0; i < 6; ++i) sig[i] = out[i];
    h.ep += (von_mises_principal(s1, s2, s3) - von_mises_principal(n1, n2, n3)) / (3.0 * g);
  }
  h.volumetric = (sig[0] + sig[1] + sig[2]) / (3.0 * k) - (eps[0] + eps[1] + eps[2]);
}
