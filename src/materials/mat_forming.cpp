/*
 * Advances an elastic-plastic point whose yield surface changes shape with the plastic strain
 * gathered in the texture tensor. init_mat_forming has to run first, as it sets the yield, axes,
 * texture and back stress in the history. Each update rotates the trial deviator and the back
 * stress into the principal frame of the texture, takes six weights from forming_weights and
 * iterates back to the yield surface there. The results are rotated back and the plastic strain
 * joins the texture, so it shapes the weights of the next step only.
 */
#include "materials/mat_forming.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "state/expression_state.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"

namespace {

constexpr int32_t plastic_strain_variable = 150 + cell_epsp;

// With weights 1, 1, 1, 2, 2, 2 this is the von Mises stress of a deviator, which is nearly what
// forming_weights gives for a zero texture.
double weighted_equivalent(const double w[6], const double x[6]) {
  double sum = 0.0;
  for (int i = 0; i < 6; ++i) sum += w[i] * x[i] * x[i];
  return std::sqrt(1.5 * sum);
}

}  // namespace

void forming_weights(const double* prm, const double l[3], double d, double w[6]) {
  // The floor keeps the division by t below defined for a zero texture. For l = (0.1, -0.05,
  // -0.05) t is 0.0833, so with a1 = 1 the first weight falls to about 0.983 and the other two
  // rise to 1.033.
  const double t =
      std::max(1e-6, std::sqrt(25.0 / 54.0 * (l[0] * l[0] + l[1] * l[1] + l[2] * l[2])));
  const double a0 = slot(prm, forming::a0), a1 = slot(prm, forming::a1);
  for (int i = 0; i < 3; ++i)
    w[i] = std::max(0.0, 1.0 + a1 * std::atan(t) * (1.0 - std::fabs(l[i]) / t));
  for (int i = 3; i < 6; ++i) w[i] = 2.0 * (1.0 + a0 * t);
  const double start = slot(prm, forming::damage_start);
  if (d > start) {
    const double lmax = std::max({l[0], l[1], l[2]});
    if (lmax > 0.0) {
      double a[3];
      for (int i = 0; i < 3; ++i) a[i] = std::max(0.0, l[i]) / lmax;
      const double c =
          1.0 - (1.0 - slot(prm, forming::damage_factor)) * (d - start) / (1.0 - start);
      // c falls from 1 at the damage start to damage_factor at d = 1. With start 0.2, factor 0.5
      // and d 0.6, c is 0.75 and big_c 1.167; on unit normal weights, a pull along the most
      // stretched direction then yields at 0.75 of its former stress.
      const double big_c = 1.5 / (c * c) - 1.5;
      for (int i = 0; i < 3; ++i) w[i] *= 1.0 + a[i] * a[i] * big_c;
      w[3] *= 1.0 + a[0] * a[1] * big_c;  // pair (1, 2)
      w[4] *= 1.0 + a[1] * a[2] * big_c;  // pair (2, 3)
      w[5] *= 1.0 + a[0] * a[2] * big_c;  // pair (1, 3)
    }
  }
}

void mat_forming(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
                 const double* prm) {
  forming::History h(his);
  const double g = slot(prm, slot_shear_modulus), k = slot(prm, slot_bulk_modulus);
  const double ev =
      eps[0] + eps[1] + eps[2] -
      slot(prm, slot_heat_expansion) * (h.temperature - slot(prm, slot_reference_temperature));
  double p = -k * ev;
  double s[6];
  deviatoric_trial(sig, deps, g, s);
  forming_last_passes = 0;

  double* x = h.texture;
  double* alpha_global = h.back;
  double l[3], frame[9];
  EIGVAL_3X3_SYMM(x, l);
  EIGVEC_3X3_SYMM(x, l, frame);
  double sl[6], al[6];
  rotate_sym_tensor6(s, frame, sl, 1);
  rotate_sym_tensor6(alpha_global, frame, al, 1);
  double d = h.damage;
  double w[6];
  forming_weights(prm, l, d, w);
  double xi[6];
  for (int i = 0; i < 6; ++i) xi[i] = sl[i] - al[i];
  double dstar = weighted_equivalent(w, xi);
  double sy = h.yield;
  if (dstar > sy) {
    const double xk = slot(prm, forming::xi);
    double on_surface[6];
    // Scales the trial back towards the back stress onto the yield surface; the von Mises stress
    // there picks the point of the curve whose slope serves the whole iteration.
    for (int i = 0; i < 6; ++i) on_surface[i] = al[i] + sy / dstar * xi[i];
    double slope = 0.0, abscissa = h.abscissa;
    curve_inverse(rounded(slot(prm, forming::curve)), von_mises_of(on_surface), slope, abscissa,
                  0.01, plastic_strain_variable);
    double dp[6] = {0, 0, 0, 0, 0, 0};
    double dep = 0.0;
    if (1e-6 * sy < 1e20) {
      while (forming_last_passes < forming_max_passes && std::fabs(dstar - sy) > 1e-6 * sy) {
        ++forming_last_passes;
        double n[6], nd[6];
        // The gradient of dstar. Its shear terms pair with engineering shears, hence g instead of
        // 2 g and the halved factors in the shear updates below.
        for (int i = 0; i < 6; ++i) n[i] = 1.5 * w[i] * xi[i] / dstar;
        const double nm = (n[0] + n[1] + n[2]) / 3.0;
        // Unequal weights give the gradient a mean part; removing it keeps the plastic flow free
        // of volume change.
        for (int i = 0; i < 6; ++i) nd[i] = i < 3 ? n[i] - nm : n[i];
        const double nn = nd[0] * nd[0] + nd[1] * nd[1] + nd[2] * nd[2] +
                          0.5 * (nd[3] * nd[3] + nd[4] * nd[4] + nd[5] * nd[5]);
        const double r = std::sqrt(2.0 / 3.0 * nn);
        // The overshoot over the estimated closing per unit of dl. An xk of 0 puts all hardening
        // into sy, 1 all into the back stress.
        const double dl = (dstar - sy) / (nn * (2.0 * g + xk * slope) + (1.0 - xk) * slope * r);
        for (int i = 0; i < 3; ++i) {
          sl[i] -= 2.0 * g * dl * nd[i];
          al[i] += 2.0 / 3.0 * xk * slope * dl * nd[i];
          dp[i] += dl * nd[i];
        }
        for (int i = 3; i < 6; ++i) {
          sl[i] -= g * dl * n[i];
          al[i] += 1.0 / 3.0 * xk * slope * dl * n[i];
          dp[i] += 0.5 * dl * n[i];
        }
        sy += (1.0 - xk) * slope * r * dl;
        dep += r * dl;
        for (int i = 0; i < 6; ++i) xi[i] = sl[i] - al[i];
        dstar = weighted_equivalent(w, xi);
      }
    }
    double t = h.temperature;
    const double cp = slot(prm, slot_heat_capacity);
    if (cp != 0.0 && dep != 0.0)
      t += slot(prm, slot_work_conversion) * sy * dep / (slot(prm, slot_density) * cp);
    double dpg[6];
    rotate_sym_tensor6(sl, frame, s, 0);
    rotate_sym_tensor6(al, frame, alpha_global, 0);
    rotate_sym_tensor6(dp, frame, dpg, 0);
    for (int i = 0; i < 6; ++i) x[i] += dpg[i];
    double ep = h.ep + dep;
    if (rounded(slot(prm, slot_damage_type)) != 0 && d < 1.0) {
      double equivalent = 0.0, rate = 0.0;
      material_damage(prm, d, h.damage2, s, equivalent, p, eps, ep, dep, rate, t, ev, h.axes);
    }
    h.ep = ep;
    h.yield = sy;
    h.damage = d;
    h.temperature = t;
    h.abscissa = abscissa;
  }
  // A failed point carries no deviatoric stress in any step, yielding or not.
  const int32_t erosion = rounded(slot(prm, slot_erosion_flag));
  // Flag 1 clears the stress and counts the point, a smaller flag only clears it, and a larger one
  // leaves the stress as it is.
  if (d >= 1.0 && erosion <= 1) {
    for (double& c : s) c = 0.0;
    p = failed_point_pressure(p);
    if (erosion == 1) ++nfail;
  }
  store_stress(s, p, sig);
}

void init_mat_forming(double* prm, double* sig, double* his) {
  double sigma0 = 0.0;
  load_curve(rounded(slot(prm, forming::curve)), 0.0, sigma0);
  // Both left at 0 means no weakening by damage; taken literally, they would make c equal to 1 -
  // d.
  if (slot(prm, forming::damage_start) == 0.0 && slot(prm, forming::damage_factor) == 0.0) {
    set_slot(prm, forming::damage_start, 1e20);
    set_slot(prm, forming::damage_factor, 1.0);
  }
  forming::History h(his);
  double* axes = h.axes;
  if (axes[0] == 0.0 && axes[3] == 0.0 && axes[6] == 0.0)
    for (int i = 0; i < 9; ++i) axes[i] = (i % 4 == 0) ? 1.0 : 0.0;
  const double pre = -slot(prm, slot_bulk_modulus) * slot(prm, slot_heat_expansion) *
                     (h.temperature - slot(prm, slot_reference_temperature));
  sig[0] = sig[1] = sig[2] = pre;
  h.ep = 0.0;
  const double texture[6] = {slot(prm, forming::texture),
                             slot(prm, forming::texture + 1),
                             slot(prm, forming::texture + 2),
                             0.0,
                             0.0,
                             0.0};
  const double back[6] = {slot(prm, forming::back),
                          slot(prm, forming::back + 1),
                          slot(prm, forming::back + 2),
                          0.0,
                          0.0,
                          0.0};
  rotate_sym_tensor6(texture, axes, h.texture, 0);
  rotate_sym_tensor6(back, axes, h.back, 0);
  // The back stress uses up part of the initial yield: with sigma0 200 and back (20, -10, -10) the
  // yield is 170, so under unit normal weights a pull along the first axis still yields at 200.
  h.yield = sigma0 - std::sqrt(1.5 * (back[0] * back[0] + back[1] * back[1] + back[2] * back[2]));
}
