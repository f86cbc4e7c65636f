#include "materials/mat_composite_damage.h"

#include <algorithm>
#include <cmath>

#include "materials/composite_common.h"
#include "materials/material_axes.h"
#include "materials/material_common.h"

namespace {

constexpr double pi = 3.14159265358979323846;

double bracket(double x) { return std::max(x, 0.0); }

}  // namespace

void mat_composite_damage(const double* eps, double* sig, int32_t& fail, double* his,
                          const double* prm, double vol, double vol0) {
  const double e11 = slot(prm, 2), e22 = slot(prm, 3), e33 = slot(prm, 4);
  const double nu21 = slot(prm, 5), nu31 = slot(prm, 6), nu32 = slot(prm, 7);
  const double g12 = slot(prm, 8), g23 = slot(prm, 9), g13 = slot(prm, 10);
  const double* q = his;
  double e[6];
  to_material_axes(eps, q, e);
  const double e1 = e[0], e2 = e[1], e3 = e[2], y12 = e[3], y23 = e[4], y31 = e[5];
  // 2-3. Failure functions and thresholds.
  const double friction = bracket(-e2) * e22 * std::tan(slot(prm, 24) * pi / 180.0);
  double& r14 = his[13];
  double& r15 = his[14];
  double& r16 = his[15];
  double& r18 = his[17];
  double& r19 = his[18];
  const double xt = slot(prm, 13), xc = slot(prm, 14), yt = slot(prm, 15), yc = slot(prm, 16);
  const double zc = slot(prm, 18), sfs = slot(prm, 19), s12 = slot(prm, 20), s23 = slot(prm, 21);
  r16 = std::max(r16, bracket(-e11 * e1 - bracket(-(e22 * e2 + e33 * e3) / 2.0)) / xc);
  r19 = std::max(r19, bracket(-e22 * e2) / yc);
  r18 = std::max(r18, bracket(-e33 * e3) / zc);
  const double ft = bracket(e11 * e1) / xt;
  r14 = std::max(r14, std::sqrt(ft * ft + ((g13 * y31) * (g13 * y31) + (g12 * y12) * (g12 * y12)) /
                                              (sfs * sfs)));
  const double mt = bracket(e2) * e22 / yt, m12 = g12 * y12 / (s12 + friction),
               m23 = g23 * y23 / (s23 + friction);
  r15 = std::max(r15, std::sqrt(mt * mt + m12 * m12 + m23 * m23));
  // 4-5. Damage.
  const double d_ft = composite_damage(r14, slot(prm, 32));
  double d_fc = composite_damage(r16, slot(prm, 32));
  const double d_cr = composite_damage(r18, slot(prm, 34));
  const double d_mc = composite_damage(r19, slot(prm, 33));
  const double d_mt = composite_damage(r15, slot(prm, 35));
  if (e1 < 0.0) d_fc = std::min(d_fc, 1.0 - slot(prm, 23) / r16);
  const double omax = slot(prm, 27);
  const double w1 = std::min(std::max({d_ft, d_fc, d_cr}), omax);
  const double w2 = std::min(std::max({d_cr, d_mc, d_mt}), omax);
  const double w3 = std::min(d_cr, omax);
  const double w12 = std::min(std::max({d_ft, d_fc, d_cr, d_mc, d_mt}), omax);
  his[20] = w1;
  his[21] = w2;
  his[22] = w3;
  his[23] = w12;
  his[24] = w2;
  his[25] = w1;
  // 6. Damaged stiffness.
  const double q1 = 1.0 - w1, q2 = 1.0 - w2, q3 = 1.0 - w3, p = q1 * q2 * q3;
  const double z = 1.0 / (1.0 - 2.0 * nu21 * e11 * nu31 * nu32 * p / e33 -
                          q1 * q2 * e11 * nu21 * nu21 / e22 - q3 * q2 * e22 * nu32 * nu32 / e33 -
                          q1 * q3 * e11 * nu31 * nu31 / e33);
  const double c11 = (q1 - e22 * nu32 * nu32 * p / e33) * e11 * z;
  const double c22 = (q2 - e11 * nu31 * nu31 * p / e33) * e22 * z;
  const double c33 = (q3 - e11 * nu21 * nu21 * p / e22) * e33 * z;
  const double c12 = (e22 * nu31 * nu32 * p / e33 + q1 * q2 * nu21) * e11 * z;
  const double c13 = (nu21 * nu32 * p + nu31 * q1 * q3) * e11 * z;
  const double c23 = (e11 * nu21 * nu31 * p + e22 * nu32 * q3 * q2) * z;
  // 7. Stress.
  const double s[6] = {c11 * e1 + c12 * e2 + c13 * e3,
                       c12 * e1 + c22 * e2 + c23 * e3,
                       c13 * e1 + c23 * e2 + c33 * e3,
                       g12 * (1.0 - w12) * y12,
                       g23 * q2 * y23,
                       g13 * q1 * y31};
  to_global_axes(s, q, sig);
  // 8. Element failure.
  const double relative = vol / vol0;
  if ((w1 == omax && e1 > slot(prm, 25)) || relative < slot(prm, 28) || relative > slot(prm, 29))
    fail = 1;
  if (rounded(slot(prm, 39)) > 1 && fail == 1) {
    fail = 0;
    his[9] = 1.0;
  }
  // 9. Stiffness.
  his[30] = c11;
  his[31] = c22;
  his[32] = c33;
  his[33] = c12;
  his[34] = c23;
  his[35] = c13;
  his[36] = g12 * (1.0 - w12);
  his[37] = g23 * q2;
  his[38] = g13 * q1;
}

void init_mat_composite_damage(double* prm, double* his, const double* node_coord, int32_t elem,
                               int32_t fam) {
  // Strengths of 0 mean no limit (the failure functions would be 0/0).
  for (int32_t k = 13; k <= 22; ++k)
    if (prm[k - 1] == 0.0) prm[k - 1] = 1e20;
  const double x0[3] = {slot(prm, 50), slot(prm, 51), slot(prm, 52)};
  const double a[3] = {slot(prm, 53), slot(prm, 54), slot(prm, 55)};
  if (is_hexahedron_family(fam)) {
    double corners[8][3];
    element_corners(elem, fam, node_coord, corners);
    hexahedron_axes(corners, x0, a, slot(prm, 56) * axes_degree, his);
  } else {
    direction_axes(a, his);
  }
  const double e11 = slot(prm, 2), e22 = slot(prm, 3), e33 = slot(prm, 4);
  const double nu21 = slot(prm, 5), nu31 = slot(prm, 6), nu32 = slot(prm, 7);
  const double d = 1.0 - e11 * nu21 * nu21 / e22 - e11 * nu31 * nu31 / e33 -
                   e22 * nu32 * nu32 / e33 - 2.0 * nu21 * e11 * nu31 * nu32 / e33;
  const double c11 = (1.0 - e22 * nu32 * nu32 / e33) * e11 / d;
  const double c22 = (1.0 - e11 * nu31 * nu31 / e33) * e22 / d;
  const double c33 = (1.0 - e11 * nu21 * nu21 / e22) * e33 / d;
  if (!(d > 0.0)) stop_unstable_composite(c11, c22, c33);
  his[30] = c11;
  his[31] = c22;
  his[32] = c33;
  his[33] = e11 * (nu21 + e22 * nu31 * nu32 / e33) / d;
  his[34] = e11 * (nu31 + nu21 * nu32) / d;
  his[35] = (e22 * nu32 + e11 * nu21 * nu31) / d;
  his[53] = c11;
  his[55] = c22;
  his[56] = c33;
  his[36] = slot(prm, 8);
  his[37] = slot(prm, 9);
  his[38] = slot(prm, 10);
  for (int32_t k : {14, 15, 16, 18, 19, 20}) his[k - 1] = 1.0;
  for (int32_t k = 21; k <= 26; ++k) his[k - 1] = 0.0;
}
