#include "materials/mat_glass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "materials/material_common.h"
#include "maths/tensor_algebra.h"
#include "state/run_control.h"

namespace {

// Damage growth over one step from the overstress ratio.
double grown(double d, double ratio, double t_c, double a_c, double dt) {
  if (t_c != 0.0) return d + dt / t_c * std::pow(ratio, a_c);
  return std::floor(d) + 1.0;
}

}  // namespace

double glass_flaw_factor(double e) {
  const double m = (1.13 - 0.09 * e) / std::sqrt(1.0 + 1.464 * std::pow(e, 1.65));
  double best = 0.0;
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
  h.flaw_factor = h.flaw_depth != 0.0 ? glass_flaw_factor(h.flaw_factor) : 0.0;
  s1 = slot(prm, slot_shear_modulus);
  s2 = slot(prm, slot_bulk_modulus);
  s3 = slot(prm, glass::c) /
       std::sqrt(2.0 * slot(prm, slot_youngs_modulus) * slot(prm, slot_density));
}

void mat_glass(const double* eps, const double* deps, double* sig, double* his, const double* prm,
               double& k4) {
  const double dt = time_step;
  const double g = slot(prm, slot_shear_modulus), k = slot(prm, slot_bulk_modulus);
  glass::History h(his);
  // 1. Elastic stress of the total strain.
  const double tr = eps[0] + eps[1] + eps[2];
  for (int i = 0; i < 3; ++i) sig[i] = 2.0 * g * (eps[i] - tr / 3.0) + k * tr;
  for (int i = 3; i < 6; ++i) sig[i] = g * eps[i];

  // 2. Principal stress criterion.
  const double sig_c = slot(prm, glass::sig_c), t_c = slot(prm, glass::t_c),
               a_c = slot(prm, glass::a_c);
  double lambda[3];
  EIGVAL_3X3_SYMM(sig, lambda);
  if (lambda[0] > sig_c) h.damage = grown(h.damage, lambda[0] / sig_c, t_c, a_c, dt);

  // 3. Flaw criterion.
  if (h.flaw_depth > 0.0) {
    const double n[3] = {h.flaw_normal[0], h.flaw_normal[1], h.flaw_normal[2]};
    const double t[3] = {sig[0] * n[0] + sig[3] * n[1] + sig[5] * n[2],
                         sig[3] * n[0] + sig[1] * n[1] + sig[4] * n[2],
                         sig[5] * n[0] + sig[4] * n[1] + sig[2] * n[2]};
    const double sn = n[0] * t[0] + n[1] * t[1] + n[2] * t[2];
    const double ki =
        std::max(0.0, std::sqrt(std::numbers::pi * h.flaw_depth) * h.flaw_factor * sn);
    h.intensity = ki;
    const double k_c = slot(prm, glass::k_c);
    if (ki > k_c) h.damage = grown(h.damage, ki / k_c, t_c, a_c, dt);
  }

  // 4. Viscous stress.
  const double c = slot(prm, glass::c);
  if (c > 0.0) {
    const double c_dec = slot(prm, glass::c_dec);
    const double alpha = c_dec != 0.0 ? std::exp(-dt / c_dec) : 0.0;
    k4 = alpha;
    const double dm = (deps[0] + deps[1] + deps[2]) / 3.0;
    // The set-up cycle runs with the step still at 1e-20: a round-off strain
    // there is no rate, so the step's rate counts as 0.
    double rate[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    if (dt > 1e-20) {
      for (int i = 0; i < 3; ++i) rate[i] = (deps[i] - dm) / dt;
      for (int i = 3; i < 6; ++i) rate[i] = 0.5 * deps[i] / dt;
    }
    for (int i = 0; i < 6; ++i) {
      h.viscous[i] = alpha * h.viscous[i] + 2.0 * c * (1.0 - alpha) * rate[i];
      sig[i] += h.viscous[i];
    }
  }
}
