/*
 * Updates the stress of an orthotropic fibre composite at one integration point from its total
 * strain. The strain is turned into the material axes, where it drives failure functions whose
 * largest values so far are kept as thresholds in the history. The thresholds give damage
 * variables, and these reduce the stiffness that yields the new stress. The set-up has to run
 * first: it stores the axes, starts the thresholds at 1 and replaces strengths of 0, which the
 * update would divide by. The old stress is not read, so the thresholds carry the memory of
 * earlier loading.
 */
#include "materials/mat_composite_damage.h"

#include <algorithm>
#include <cmath>

#include "materials/composite_common.h"
#include "materials/material_axes.h"
#include "materials/material_common.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Positive part of x: a stress passed as it is counts in tension, a negated one in compression.
double bracket(double x) { return std::max(x, 0.0); }

}  // namespace

void mat_composite_damage(const double* eps, double* sig, int32_t& fail, double* his,
                          const double* prm, double vol, double vol0) {
  comp_damage::History h(his);
  const double e11 = slot(prm, comp_damage::e11), e22 = slot(prm, comp_damage::e22),
               e33 = slot(prm, comp_damage::e33);
  const double nu21 = slot(prm, comp_damage::nu21), nu31 = slot(prm, comp_damage::nu31),
               nu32 = slot(prm, comp_damage::nu32);
  const double g12 = slot(prm, comp_damage::g12), g23 = slot(prm, comp_damage::g23),
               g13 = slot(prm, comp_damage::g13);
  const double* q = h.axes;
  double e[6];
  to_material_axes(eps, q, e);
  const double e1 = e[0], e2 = e[1], e3 = e[2], y12 = e[3], y23 = e[4], y31 = e[5];
  // 2-3. Failure functions and thresholds.
  const double friction = bracket(-e2) * e22 * std::tan(slot(prm, comp_damage::phic) * pi / 180.0);
  // These names are references into the history, so the maxima taken below are stored at once and
  // a threshold never falls on unloading.
  double& r14 = h.threshold[0];  // fibre tension
  double& r15 = h.threshold[1];  // matrix tension
  double& r16 = h.threshold[2];  // fibre compression
  double& r18 = h.threshold[4];  // crush
  double& r19 = h.threshold[5];  // matrix compression
  const double xt = slot(prm, comp_damage::xt), xc = slot(prm, comp_damage::xc),
               yt = slot(prm, comp_damage::yt), yc = slot(prm, comp_damage::yc);
  const double zc = slot(prm, comp_damage::zc), sfs = slot(prm, comp_damage::sfs),
               s12 = slot(prm, comp_damage::s12), s23 = slot(prm, comp_damage::s23);
  // Transverse compression relieves the fibre: with e11 * e1 = -900, both transverse products at
  // -100 and xc = 1000, the function is (900 - 100) / 1000 = 0.8, which leaves a threshold of 1
  // unchanged.
  r16 = std::max(r16, bracket(-e11 * e1 - bracket(-(e22 * e2 + e33 * e3) / 2.0)) / xc);
  r19 = std::max(r19, bracket(-e22 * e2) / yc);
  r18 = std::max(r18, bracket(-e33 * e3) / zc);
  const double ft = bracket(e11 * e1) / xt;
  // Tension and shear combine as a root of squares, so neither has to reach its own strength:
  // ratios of 0.8 and 0.6 already give 1.
  r14 = std::max(r14, std::sqrt(ft * ft + ((g13 * y31) * (g13 * y31) + (g12 * y12) * (g12 * y12)) /
                                              (sfs * sfs)));
  // Friction raises both shear strengths under transverse compression: e22 * e2 = -50 at 45
  // degrees adds 50, so a strength of 80 acts as 130. In tension friction is 0, so it never acts
  // together with mt.
  const double mt = bracket(e2) * e22 / yt, m12 = g12 * y12 / (s12 + friction),
               m23 = g23 * y23 / (s23 + friction);
  r15 = std::max(r15, std::sqrt(mt * mt + m12 * m12 + m23 * m23));
  // 4-5. Damage.
  const double d_ft = composite_damage(r14, slot(prm, comp_damage::am1));
  double d_fc = composite_damage(r16, slot(prm, comp_damage::am1));
  const double d_cr = composite_damage(r18, slot(prm, comp_damage::am3));
  const double d_mc = composite_damage(r19, slot(prm, comp_damage::am2));
  const double d_mt = composite_damage(r15, slot(prm, comp_damage::am4));
  // While the fibre is compressed, its damage is held so that the fraction sffc / r16 of the
  // stiffness remains: sffc = 0.4 and r16 = 2 limit d_fc to 0.8. The threshold starts at 1, so the
  // division is defined. Once e1 is no longer negative the limit is gone and the full d_fc counts
  // again.
  if (e1 < 0.0) d_fc = std::min(d_fc, 1.0 - slot(prm, comp_damage::sffc) / r16);
  const double omax = slot(prm, comp_damage::omax);
  // Crush damage enters every variable, while direction 3 is damaged by crush alone. The in-plane
  // shear variable w12 takes the largest of all five damages.
  const double w1 = std::min(std::max({d_ft, d_fc, d_cr}), omax);
  const double w2 = std::min(std::max({d_cr, d_mc, d_mt}), omax);
  const double w3 = std::min(d_cr, omax);
  const double w12 = std::min(std::max({d_ft, d_fc, d_cr, d_mc, d_mt}), omax);
  // Stored in the order 11, 22, 33, 12, 23, 31: shear 23 shares the matrix variable and shear 31
  // the fibre variable, as in the stress below.
  double* w = h.damage;
  w[0] = w1;
  w[1] = w2;
  w[2] = w3;
  w[3] = w12;
  w[4] = w2;
  w[5] = w1;
  // 6. Damaged stiffness.
  const double q1 = 1.0 - w1, q2 = 1.0 - w2, q3 = 1.0 - w3, p = q1 * q2 * q3;
  // The inverse of the damaged compliance, multiplied through by q1, q2 and q3 so that nothing is
  // divided by them. A damage of exactly 1 is therefore allowed: with all three at 1, z is 1 and
  // the stiffness terms are 0.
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
  // The exact comparison works because std::min returned omax itself when the limit was reached.
  // The strain limit counts only at that point, whereas either volume limit is enough alone.
  if ((w1 == omax && e1 > slot(prm, comp_damage::elim)) ||
      relative < slot(prm, comp_damage::ecrh) || relative > slot(prm, comp_damage::eexp))
    fail = 1;
  // The test looks at fail itself, which is not reset on entry, so a 1 already set by the caller
  // is also turned into kept_failure.
  if (rounded(slot(prm, comp_damage::erode)) > 1 && fail == 1) {
    fail = 0;
    h.kept_failure = 1.0;
  }
  // 9. Stiffness.
  h.stiffness[0] = c11;
  h.stiffness[1] = c22;
  h.stiffness[2] = c33;
  h.stiffness[3] = c12;
  h.stiffness[4] = c23;
  h.stiffness[5] = c13;
  h.shear[0] = g12 * (1.0 - w12);
  h.shear[1] = g23 * q2;
  h.shear[2] = g13 * q1;
}

void init_mat_composite_damage(double* prm, double* his, const double* node_coord, int32_t elem,
                               int32_t fam) {
  // Strengths of 0 mean no limit (the failure functions would be 0/0).
  apply_field_defaults(comp_damage::fields, prm, 1.0);
  comp_damage::History h(his);
  const double x0[3] = {slot(prm, comp_damage::x0), slot(prm, comp_damage::x0 + 1),
                        slot(prm, comp_damage::x0 + 2)};
  const double a[3] = {slot(prm, comp_damage::xn), slot(prm, comp_damage::xn + 1),
                       slot(prm, comp_damage::xn + 2)};
  if (is_hexahedron_family(fam)) {
    double corners[8][3];
    element_corners(elem, fam, node_coord, corners);
    hexahedron_axes(corners, x0, a, slot(prm, comp_damage::alpha) * axes_degree, h.axes);
  } else {
    direction_axes(a, h.axes);
  }
  const double e11 = slot(prm, comp_damage::e11), e22 = slot(prm, comp_damage::e22),
               e33 = slot(prm, comp_damage::e33);
  const double nu21 = slot(prm, comp_damage::nu21), nu31 = slot(prm, comp_damage::nu31),
               nu32 = slot(prm, comp_damage::nu32);
  // Has to be positive for a stable solid. With equal moduli and all ratios 0.3 it is 1 - 0.27 -
  // 0.054 = 0.676; with all ratios 0.5 it falls to 0.
  const double d = 1.0 - e11 * nu21 * nu21 / e22 - e11 * nu31 * nu31 / e33 -
                   e22 * nu32 * nu32 / e33 - 2.0 * nu21 * e11 * nu31 * nu32 / e33;
  const double c11 = (1.0 - e22 * nu32 * nu32 / e33) * e11 / d;
  const double c22 = (1.0 - e11 * nu31 * nu31 / e33) * e22 / d;
  const double c33 = (1.0 - e11 * nu21 * nu21 / e22) * e33 / d;
  // Written as a negation so that a NaN from bad moduli also stops the run.
  if (!(d > 0.0)) stop_unstable_composite(c11, c22, c33);
  h.stiffness[0] = c11;
  h.stiffness[1] = c22;
  h.stiffness[2] = c33;
  h.stiffness[3] = e11 * (nu21 + e22 * nu31 * nu32 / e33) / d;
  h.stiffness[4] = e11 * (nu31 + nu21 * nu32) / d;
  h.stiffness[5] = (e22 * nu32 + e11 * nu21 * nu31) / d;
  // Kept apart because the update overwrites h.stiffness with damaged values.
  h.undamaged_c11 = c11;
  h.undamaged_c22 = c22;
  h.undamaged_c33 = c33;
  h.shear[0] = slot(prm, comp_damage::g12);
  h.shear[1] = slot(prm, comp_damage::g23);
  h.shear[2] = slot(prm, comp_damage::g13);
  // Every threshold but the fourth (which the type does not use) starts at 1.
  for (int32_t i : {0, 1, 2, 4, 5, 6}) h.threshold[i] = 1.0;
  for (int32_t i = 0; i < 6; ++i) h.damage[i] = 0.0;
}
