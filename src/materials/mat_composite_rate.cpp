/*
 * Updates the stress of a rate-dependent fibre composite, unidirectional or woven, at one
 * integration point. One shared routine scales moduli and strengths with the logarithm of the
 * strain rate, derives effective strains from the old stress and the previous damage, and raises
 * the thresholds of the failure functions with them. The resulting damage softens the stiffness,
 * which is applied to the total strain. Because the old stress and damage are inputs, sig and the
 * history must pass unchanged from one step to the next. The set-up comes first, as it supplies
 * the starting thresholds and stiffness and replaces zero strengths.
 */
#include "materials/mat_composite_rate.h"

#include <algorithm>
#include <cmath>

#include "materials/composite_common.h"
#include "materials/material_axes.h"
#include "materials/material_common.h"
#include "state/run_control.h"

namespace {

double bracket(double x) { return std::max(x, 0.0); }

// The largest damage a variable may reach: omax, kept below 1 because the
// effective strains divide by 1 - w.
double damage_cap(const double* prm) {
  return std::min(slot(prm, composite_rate::omax), 1.0 - 1e-6);
}

// Stiffness C (11, 22, 33, 12, 23, 13) of the damaged compliance.
void damaged_stiffness(double ea, double eb, double ec, const double w[3], const double* prm,
                       double c[6]) {
  const double nuba = slot(prm, composite_rate::nuba), nuca = slot(prm, composite_rate::nuca),
               nucb = slot(prm, composite_rate::nucb);
  // Damage divides only the diagonal terms; the Poisson terms keep their undamaged values. A
  // modulus of 1000 at w = 0.5 gives 1 / 500, and w = 1 would divide by 0.
  const double s[6] = {1.0 / (ea * (1.0 - w[0])), 1.0 / (eb * (1.0 - w[1])),
                       1.0 / (ec * (1.0 - w[2])), -nuba / eb, -nucb / ec, -nuca / ec};
  stiffness_of_compliance(s, c);
}

// Damage is judged on the stress of the previous step, so a new strain peak reaches the thresholds
// one call later. The flag woven selects the failure functions, a stricter failure test and a
// check of the stiffness.
void update(bool woven, const double* eps, const double* deps, double* sig, int32_t& fail,
            double* his, const double* prm, double vol, double vol0) {
  composite::History h(his);
  const double* q = h.axes;
  double s0[6], e[6], d[6];
  to_material_axes(sig, q, s0);
  to_material_axes(eps, q, e);
  to_material_axes(deps, q, d);
  // 2-3. Rate logarithms, rate-scaled moduli and strengths.
  const double dt = time_step, eref = slot(prm, composite_rate::eref);
  // Zero up to the reference rate, so slow loading leaves the properties unscaled. At 100 times
  // eref it is 4.605, and a coefficient of 0.02 then gives a factor of 1.092. A value of 0 for
  // eref would make the logarithm of a nonzero rate infinite.
  auto rate_log = [&](double x) { return std::log(std::max(1.0, x / eref)); };
  double l[6];
  for (int k = 0; k < 6; ++k) l[k] = rate_log(rate_over_step(std::fabs(d[k]), dt));
  // The fibre shear strength follows the combined rate of the two shears 23 and 31, not that of a
  // single component.
  const double ls = rate_log(rate_over_step(std::sqrt(d[4] * d[4] + d[5] * d[5]), dt));
  const double cral = slot(prm, composite_rate::cral), cra2 = slot(prm, composite_rate::cra2),
               cra3 = slot(prm, composite_rate::cra3), cra4 = slot(prm, composite_rate::cra4);
  const double ea = slot(prm, composite_rate::ea) * (1.0 + cra2 * l[0]),
               eb = slot(prm, composite_rate::eb) * (1.0 + cra2 * l[1]);
  const double ec = slot(prm, composite_rate::ec) * (1.0 + cra4 * l[2]);
  const double gab = slot(prm, composite_rate::gab) * (1.0 + cra3 * l[3]),
               gbc = slot(prm, composite_rate::gbc) * (1.0 + cra3 * l[4]);
  const double gca = slot(prm, composite_rate::gca) * (1.0 + cra3 * l[5]);
  const double sfs = slot(prm, composite_rate::sfs) * (1.0 + cral * ls);
  const double ra = 1.0 + cral * l[0], rb = 1.0 + cral * l[1], rc = 1.0 + cral * l[2];
  // 4. Effective strains from the old stress and the previous damage.
  double* w = h.damage;
  // Each stress is divided by its own damaged modulus, without Poisson coupling, so a11 differs
  // from the total strain e[0]. A stress of 50 at w = 0.5 and ea = 1000 gives 0.1, and a11 * ea =
  // 100 is the stress on the undamaged part. This must precede the writing of the new damage into
  // w.
  const double a11 = s0[0] / ((1.0 - w[0]) * ea), a22 = s0[1] / ((1.0 - w[1]) * eb);
  const double a33 = s0[2] / ((1.0 - w[2]) * ec);
  // Here g12, g23 and g13 are shear strains; the moduli are gab, gbc and gca.
  const double g12 = s0[3] / ((1.0 - w[3]) * gab), g23 = s0[4] / ((1.0 - w[4]) * gbc);
  const double g13 = s0[5] / ((1.0 - w[5]) * gca);
  const double sat = slot(prm, composite_rate::sat), sac = slot(prm, composite_rate::sac),
               sbt = slot(prm, composite_rate::sbt), sbc = slot(prm, composite_rate::sbc);
  const double sfc = slot(prm, composite_rate::sfc), sab = slot(prm, composite_rate::sab),
               sffc = slot(prm, composite_rate::sffc);
  const double am1 = slot(prm, composite_rate::am1), am2 = slot(prm, composite_rate::am2),
               am3 = slot(prm, composite_rate::am3), am4 = slot(prm, composite_rate::am4);
  double* r = h.threshold;
  double wa, wb, wc, wab;
  if (!woven) {
    const double f =
        std::tan(slot(prm, composite_rate::phic) * 3.14159265 / 180.0) * eb * bracket(-a22);
    const double ft = bracket(a11) * ea / (sat * ra);
    const double f14 = std::sqrt(ft * ft + ((gab * g12) * (gab * g12) + (gca * g13) * (gca * g13)) / (sfs * sfs));
    // The mean transverse compression is taken off the fibre compression: stresses of -900 along
    // the fibre and -100 across it in both directions leave 800 to compare with the strength.
    const double f15 = bracket(-a11 - bracket(-(eb * a22 + ec * a33)) / (2.0 * ea)) * ea / (ra * sac);
    const double f16 = bracket(-a33) * ec / (sfc * rc);
    const double f17 = bracket(-a22) * eb / (sbc * rb);
    // The transverse term takes the shear strength plus the friction term,
    // as the in-plane term does (the friction term alone is 0 in tension).
    const double mt = bracket(a22) * eb / (rb * sbt), m23 = gbc * g23 / (sab + f),
                 m12 = gab * g12 / (sab + f);
    const double f18 = std::sqrt(mt * mt + m23 * m23 + m12 * m12);
    // The order fixes the meaning of the thresholds: fibre tension, fibre compression, crush,
    // matrix compression, matrix tension.
    const double fn[5] = {f14, f15, f16, f17, f18};
    for (int k = 0; k < 5; ++k) r[k] = std::max(r[k], fn[k]);
    const double d_ft = composite_damage(r[0], am1);
    double d_fc = composite_damage(r[1], am1);
    // Keeps the fraction sffc / r[1] of the stiffness while the fibre is compressed; with sffc =
    // 0.5 and r[1] = 2 the damage stays at or below 0.75.
    if (a11 < 0.0) d_fc = std::min(d_fc, 1.0 - sffc / r[1]);
    const double d_cr = composite_damage(r[2], am3), d_mc = composite_damage(r[3], am2);
    const double d_mt = composite_damage(r[4], am4);
    wa = std::max({d_ft, d_fc, d_cr});
    wb = std::max({d_cr, d_mc, d_mt});
    wc = d_cr;
    wab = std::max({d_ft, d_fc, d_cr, d_mc, d_mt});
  } else {
    // Directions a and b are both fibres here, so each has its own tension and compression
    // function. The thresholds are ordered differently from the other branch, so a point's history
    // cannot switch between the two.
    const double ta = bracket(a11) * ea / (sat * ra), tb = bracket(a22) * eb / (sbt * rb);
    const double f14 = std::sqrt(ta * ta + (gca * g13 / sfs) * (gca * g13 / sfs));
    // The shear strength for b is sfs scaled by the ratio of the rate-scaled tensile strengths:
    // sfs = 60 with strengths of 400 for b and 800 for a gives 30.
    const double sb = gbc * g23 / (sbt * rb * sfs / (sat * ra));
    const double f15 = std::sqrt(tb * tb + sb * sb);
    // Through-thickness compression is subtracted in full, not halved, since only one transverse
    // stress enters.
    const double f16 = bracket(-a11 - bracket(-a33) * ec / ea) * ea / (ra * sac);
    const double f17 = bracket(-a22 - bracket(-a33) * ec / eb) * eb / (rb * sbc);
    const double f18 = bracket(-a33) * ec / (sfc * rc);
    const double f19 = std::fabs(g12 * gab / sab);
    const double fn[6] = {f14, f15, f16, f17, f18, f19};
    for (int k = 0; k < 6; ++k) r[k] = std::max(r[k], fn[k]);
    const double d1 = composite_damage(r[0], am1), d2 = composite_damage(r[1], am2);
    double d3 = composite_damage(r[2], am1), d4 = composite_damage(r[3], am2);
    if (a11 < 0.0) d3 = std::min(d3, 1.0 - sffc / r[2]);
    if (a22 < 0.0) d4 = std::min(d4, 1.0 - sffc / r[3]);
    const double d5 = composite_damage(r[4], am3), d6 = composite_damage(r[5], am4);
    wa = std::max({d1, d3, d5});
    wb = std::max({d2, d4, d5});
    wc = d5;
    // In-plane shear damage d6 enters only this variable, so shearing alone leaves the stiffness
    // along a and b intact.
    wab = std::max({d1, d2, d3, d4, d5, d6});
  }
  // 7. Damage limited by omax.
  const double cap = damage_cap(prm);
  // Must come before w is stored: the compliance below and the effective strains of the next step
  // both divide by 1 - w.
  wa = std::min(wa, cap);
  wb = std::min(wb, cap);
  wc = std::min(wc, cap);
  wab = std::min(wab, cap);
  w[0] = wa, w[1] = wb, w[2] = wc, w[3] = wab, w[4] = wb, w[5] = wa;
  // 8-9. Damaged stiffness.
  double c[6];
  damaged_stiffness(ea, eb, ec, w, prm, c);
  for (int k = 0; k < 6; ++k) h.stiffness[k] = c[k];
  h.shear[0] = gab * (1.0 - wab);
  h.shear[1] = gbc * (1.0 - wb);
  h.shear[2] = gca * (1.0 - wa);
  // A negative rate coefficient can push a modulus below zero as the rate grows: -0.3 at a
  // logarithm of 4 gives the factor -0.2. The negated test also catches NaN.
  if (woven && !(ea > 0.0 && eb > 0.0 && ec > 0.0 && gab > 0.0 && gbc > 0.0 && gca > 0.0 &&
                 c[0] > 0.0 && c[1] > 0.0 && c[2] > 0.0))
    stop_unstable_composite(c[0], c[1], c[2]);
  // 10. Stress from the total strain.
  const double s[6] = {c[0] * e[0] + c[3] * e[1] + c[5] * e[2],
                       c[3] * e[0] + c[1] * e[1] + c[4] * e[2],
                       c[5] * e[0] + c[4] * e[1] + c[2] * e[2],
                       h.shear[0] * e[3],
                       h.shear[1] * e[4],
                       h.shear[2] * e[5]};
  // 11. Element failure.
  const double elim = slot(prm, composite_rate::elim);
  // Equality with cap is reached exactly because std::min returns cap itself. The strain tested is
  // the effective one from the old stress; a woven point must fail along both a and b.
  bool failed = a11 > elim && wa == cap;
  if (woven) failed = failed && a22 > elim && wb == cap;
  const double relative = vol / vol0;
  if (failed || relative < slot(prm, composite_rate::erch) ||
      relative > slot(prm, composite_rate::eexp))
    fail = 1;
  // Also converts a failure the caller had already set, since fail is not cleared on entry.
  if (rounded(slot(prm, composite_rate::erode)) > 1 && fail == 1) {
    fail = 0;
    h.kept_failure = 1.0;
  }
  to_global_axes(s, q, sig);
}

}  // namespace

void mat_composite(const double* eps, const double* deps, double* sig, int32_t& fail,
                   double* his, const double* prm, double vol, double vol0) {
  update(false, eps, deps, sig, fail, his, prm, vol, vol0);
}

void mat_composite_woven(const double* eps, const double* deps, double* sig, int32_t& fail,
                         double* his, const double* prm, double vol, double vol0) {
  update(true, eps, deps, sig, fail, his, prm, vol, vol0);
}

// Has to run before the first update, which divides by the strengths that are replaced at the end
// here.
void init_mat_composite(double* prm, double* his, double& s1, double& s2) {
  using namespace composite_rate;
  const double ea_value = slot(prm, ea), eb_value = slot(prm, eb), ec_value = slot(prm, ec);
  const double gab_value = slot(prm, gab), gbc_value = slot(prm, gbc), gca_value = slot(prm, gca);
  s1 = std::max({gab_value, gbc_value, gca_value});
  // Bulk modulus form E / (3 (1 - 2 nu)) with the largest modulus and the largest ratio, even if
  // they belong to different directions: 120 and 0.3 give 99.9. The largest ratio must stay below
  // 0.5.
  s2 = std::max({ea_value, eb_value, ec_value}) * 0.333 /
       (1.0 - 2.0 * std::max({slot(prm, nuba), slot(prm, nuca), slot(prm, nucb)}));
  // The axes and damage variables are not written here, yet the update reads both on its first
  // call, so they must hold valid values by then.
  composite::History h(his);
  for (int32_t i = 0; i < 7; ++i) h.threshold[i] = 1.0;
  const double none[3] = {0.0, 0.0, 0.0};
  double c[6];
  // With zero damage the shared routine returns the elastic stiffness, in the same order as the
  // update stores it.
  damaged_stiffness(ea_value, eb_value, ec_value, none, prm, c);
  for (int k = 0; k < 6; ++k) h.stiffness[k] = c[k];
  h.shear[0] = gab_value;
  h.shear[1] = gbc_value;
  h.shear[2] = gca_value;
  if (!(ea_value > 0.0 && eb_value > 0.0 && ec_value > 0.0 && gab_value > 0.0 && gbc_value > 0.0 &&
        gca_value > 0.0 && c[0] > 0.0 && c[1] > 0.0 && c[2] > 0.0))
    stop_unstable_composite(c[0], c[1], c[2]);
  // Strengths of 0 mean no limit (the residual fibre compression stays).
  for (int32_t k = sat; k <= sab; ++k)
    if (slot(prm, k) == 0.0) set_slot(prm, k, 1e20);
}
