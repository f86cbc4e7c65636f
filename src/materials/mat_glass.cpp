/*
 * Prepares the flaw factor and elastic constants of a glass point, then passes each step to the
 * shared point_update with the run's current time step.
 */
#include "materials/mat_glass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "materials/material_common.h"
#include "maths/tensor_algebra.h"
#include "state/run_control.h"

double glass_flaw_factor(double e) {
  const double m = (1.13 - 0.09 * e) / std::sqrt(1.0 + 1.464 * std::pow(e, 1.65));
  double best = 0.0;
  // Both ends are included because either can govern: for e = 1 the largest value, about 0.729,
  // lies at 0 degrees.
  for (int deg = 0; deg <= 90; ++deg) {
    const double phi = deg * std::numbers::pi / 180.0;
    const double sn = std::sin(phi), cs = std::cos(phi);
    const double y = m * (1.0 + 0.1 * (1.0 - sn) * (1.0 - sn)) *
                     std::pow(sn * sn + e * e * cs * cs, 0.25);
    best = std::max(best, y);
  }
  return best;
}

void init_mat_glass(const double* prm, double* his, double& s1, double& s2, double& s3) {
  glass::History h(his);
  // The aspect ratio is overwritten by its factor, so this must run just once per point.
  h.flaw_factor = h.flaw_depth != 0.0 ? glass_flaw_factor(h.flaw_factor) : 0.0;
  s1 = slot(prm, slot_shear_modulus);
  s2 = slot(prm, slot_bulk_modulus);
  s3 = slot(prm, glass::c) /
       std::sqrt(2.0 * slot(prm, slot_youngs_modulus) * slot(prm, slot_density));
}

void mat_glass(const double* eps, const double* deps, double* sig, double* his, const double* prm,
               double& k4) {
  glass::point_update(glass::point_constants(prm), eps, deps, sig, his, time_step, k4);
}
