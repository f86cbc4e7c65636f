#include "materials/mat_porous_foam.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/principal_directions.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "maths/vector_routines.h"
#include "state/run_control.h"

namespace {

// Uniaxial stress of one principal direction, positive in compression.
double direction_stress(double projected, double j, const double* prm) {
  if (projected == 1.0) return 0.0;
  const double e = slot(prm, slot_youngs_modulus), eta = slot(prm, viscous_foam::eta),
               solid = 1.0 - eta;
  const double u = std::min(std::max(std::min(1.0, j / projected) - solid, 0.0), eta);
  const double v = 1.0 - projected;
  if (u == 0.0) return e * v;
  if (u > v) {
    double crush = 0.0;
    crush = load_curve_value(rounded(slot(prm, viscous_foam::crush_curve)), eta * v / u);
    return std::min(crush, e * v);
  }
  return std::min((v - u) * e + slot(prm, viscous_foam::crush_at_eta), e * v);
}

}  // namespace

void mat_viscous_foam(const double* deps, const double* umat, double* sig, double* his,
                      const double* prm, double vol, double& k4) {
  viscous_foam::History h(his);
  const double e = slot(prm, slot_youngs_modulus), eta = slot(prm, viscous_foam::eta);
  const double g = slot(prm, slot_shear_modulus), bulk = slot(prm, slot_bulk_modulus);
  const double dt = time_step;
  double* branch = h.branch;
  const double start_damage = h.damage;
  double damage = start_damage;
  // 1. Deviatoric branch.
  const double limit = slot(prm, viscous_foam::deviatoric);
  if (limit > 0.0) {
    const double mean = (deps[0] + deps[1] + deps[2]) / 3.0;
    for (int k = 0; k < 3; ++k) branch[k] += e * (deps[k] - mean);
    for (int k = 3; k < 6; ++k) branch[k] += 0.5 * e * deps[k];
    const double q = vonmises_norm(branch), cap = limit * (1.0 - damage);
    if (q > cap)
      for (int k = 0; k < 6; ++k) branch[k] *= cap / q;
  }
  // 2-4. Principal stretches, unloading factor, projection onto the solid.
  double l[3], d[9];
  principal_directions_near_identity(umat, l, d);
  const double j = l[0] * l[1] * l[2];
  const double smallest = h.smallest_volume;
  const double factor =
      j <= smallest ? 1.0 : std::pow(smallest / std::min(j, 1.0), slot(prm, viscous_foam::gamma));
  const double solid = 1.0 - eta;
  const bool beyond = j < solid;
  double lp[3] = {l[0], l[1], l[2]};
  if (beyond) {
    const double k = std::log(solid) / std::log(j);
    for (double& x : lp) x = std::pow(x, k);
  }
  // 5. Direction stresses (compression positive), tension capped.
  const double strength = slot(prm, viscous_foam::sig_cap),
               range = slot(prm, viscous_foam::softening);
  double s[3];
  for (int i = 0; i < 3; ++i) {
    s[i] = direction_stress(lp[i], j, prm);
    if (s[i] < 0.0) s[i] *= 1.0 - damage;
    if (-s[i] > strength * (1.0 - start_damage)) {
      if (h.cap_stretch == 0.0) h.cap_stretch = l[i];
      s[i] = -strength * (1.0 - start_damage);
      damage = range > 0.0 ? std::min(std::max(damage, (l[i] - h.cap_stretch) / range), 1.0) : 1.0;
    }
  }
  // 6. The solid beyond the porosity.
  if (beyond) {
    const double a = std::log(j / solid);
    for (int i = 0; i < 3; ++i) s[i] -= 2.0 * g * (std::log(l[i] / lp[i]) - a / 3.0) + bulk * a;
  }
  // 7. Viscous stress.
  const int32_t viscous_curve = rounded(slot(prm, viscous_foam::viscous_curve));
  if (viscous_curve != 0 && dt > 1e-20) {
    const double y[6] = {deps[0] / dt,       deps[1] / dt,       deps[2] / dt,
                         0.5 * deps[3] / dt, 0.5 * deps[4] / dt, 0.5 * deps[5] / dt};
    const double norm = std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2] +
                                  2.0 * (y[3] * y[3] + y[4] * y[4] + y[5] * y[5]));
    double sv = 0.0;
    sv = load_curve_value(viscous_curve, norm);
    const double cdec = slot(prm, viscous_foam::cdec);
    const double r = cdec == 0.0 ? 0.0 : std::exp(-dt / cdec);
    k4 = r;
    double* viscous = h.viscous;
    for (int k = 0; k < 6; ++k)
      viscous[k] = r * viscous[k] + (1.0 - r) * sv / std::max(norm, 1e-30) * y[k];
    h.dissipation += (viscous[0] * y[0] + viscous[1] * y[1] + viscous[2] * y[2] +
                      2.0 * (viscous[3] * y[3] + viscous[4] * y[4] + viscous[5] * y[5])) *
                     vol * dt;
  }
  // 8. Stress.
  double principal[6];
  const double tension_positive[3] = {-s[0], -s[1], -s[2]};
  from_principal(tension_positive, d, principal);
  for (int k = 0; k < 6; ++k) sig[k] = factor * (h.viscous[k] + principal[k]) + branch[k];
  // 9. History.
  h.smallest_volume = std::min(j, smallest);
  h.compaction = 1.0 - j;
  h.damage = damage;
}

void init_mat_viscous_foam(double* prm, double* his, double& s1, double& s2, double& s3) {
  apply_field_defaults(viscous_foam::fields, prm, 1.0);  // no tensile limit when 0
  double crush_at_eta = slot(prm, viscous_foam::crush_at_eta);
  load_curve(rounded(slot(prm, viscous_foam::crush_curve)), slot(prm, viscous_foam::eta),
             crush_at_eta);
  set_slot(prm, viscous_foam::crush_at_eta, crush_at_eta);
  viscous_foam::History(his).smallest_volume = 1.0;
  s1 = slot(prm, slot_shear_modulus);
  s2 = slot(prm, slot_bulk_modulus);
  const int32_t viscous_curve = rounded(slot(prm, viscous_foam::viscous_curve));
  if (viscous_curve != 0) {
    double slope = 0.0;
    curve_max_secant_slope(viscous_curve, slope);
    s3 = slope / std::sqrt(2.0 * s2 * slot(prm, slot_density));
  }
}
