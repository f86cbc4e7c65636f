#include "materials/mat_eight_chain.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "maths/tensor_algebra.h"
#include "state/run_control.h"

double inverse_langevin(double y) {
  const double a = std::fabs(y);
  if (a < 0.8413599729537964) return 1.314460039138794 * std::tan(1.589859962463379 * y) + 0.912090003490448 * y;
  if (a < 1.0) return 1.0 / ((y > 0.0 ? 1.0 : -1.0) - y);
  return 100.0;
}

namespace {

// Pressure-only stress of a fully damaged point.
void pressure_only(double p, double* sig) {
  sig[0] = sig[1] = sig[2] = -p;
  sig[3] = sig[4] = sig[5] = 0.0;
}

}  // namespace

void mat_bergstrom_boyce(const double* eps, const double* deps, double* sig, const double* fmat,
                         double* his, const double* prm, double vol, double& k4, int32_t& nfail) {
  namespace bb = bergstrom_boyce;
  bb::History hs(his);
  const double bulk = slot(prm, slot_bulk_modulus), mu = slot(prm, bb::mu),
               lock = slot(prm, bb::lam_lock);
  const double dt = time_step;
  const double p = -bulk * (eps[0] + eps[1] + eps[2]);
  const int32_t erode = rounded(slot(prm, bb::erode));
  double damage = hs.damage;
  // 1. Fully damaged: pressure only.
  if (damage == 1.0 && erode <= 1) {
    pressure_only(p, sig);
    if (erode == 1) ++nfail;
    return;
  }
  // 2. Isochoric kinematics and the chain stretch.
  const double* f1 = fmat;
  const double* f2 = fmat + 3;
  const double* f3 = fmat + 6;
  auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const double j = det3(fmat);
  const double scale = std::pow(j, -2.0 / 3.0);
  double cb[6] = {dot(f1, f1), dot(f2, f2), dot(f3, f3), dot(f1, f2), dot(f2, f3), dot(f1, f3)};
  for (double& x : cb) x *= scale;
  const double trace = cb[0] + cb[1] + cb[2];
  const double chain = std::sqrt(trace / 3.0);
  const double y = chain / lock;
  // 3. Softening while the chain stretch grows.
  const double vf_max = slot(prm, bb::vf_max);
  double soft = hs.soft;
  soft += slot(prm, bb::a0) * (vf_max - soft) * std::max(chain - hs.chain, 0.0) *
          std::pow(y, slot(prm, bb::a1));
  soft = std::min(soft, vf_max);
  // 4. Network A.
  const double r = inverse_langevin(y);
  const double factor = mu * (1.0 - soft) / (j * chain) * r / slot(prm, bb::b_ref);
  double stress_a[6];
  for (int k = 0; k < 6; ++k) stress_a[k] = factor * (cb[k] - (k < 3 ? trace / 3.0 : 0.0));
  // 5. Filtered deviatoric rate.
  const double cdec = slot(prm, bb::cdec);
  const double relax = cdec > 0.0 ? std::exp(-dt / cdec) : 0.0;
  k4 = relax;
  const double step = std::max(dt, 1e-10);
  const double mean = (deps[0] + deps[1] + deps[2]) / 3.0;
  double* h = hs.rate;
  for (int k = 0; k < 6; ++k) {
    const double rate = (deps[k] - (k < 3 ? mean : 0.0)) / step;
    h[k] = relax * h[k] + (1.0 - relax) * rate;
  }
  const double g = std::sqrt(2.0 / 3.0 *
                             (h[0] * h[0] + h[1] * h[1] + h[2] * h[2] +
                              2.0 * (h[3] * h[3] + h[4] * h[4] + h[5] * h[5])));
  // 6. Network B.
  double stress_b[6] = {};
  const double gamma0 = slot(prm, bb::gamma0);
  if (g > 0.0 && gamma0 > 0.0) {
    const double b0 = slot(prm, bb::b0), m = slot(prm, bb::m);
    double t = 0.0;
    if (b0 != 0.0) {
      t = b0 * std::pow(std::max(chain - 1.0, 0.0), slot(prm, bb::b1)) *
          std::pow(g / gamma0, slot(prm, bb::b2));
    } else if (m != 0.0) {
      // The stretch term's base is kept positive: at L = 1 with xi = 0 it
      // would divide by zero.
      const double base = std::max(chain - 1.0 + slot(prm, bb::xi), 1e-6);
      const double flow =
          slot(prm, bb::tau0) +
          slot(prm, bb::q) * (1.0 - std::exp(-slot(prm, bb::c) * hs.viscous_strain));
      t = std::pow(g / (gamma0 * std::pow(base, slot(prm, bb::b))), 1.0 / m) * flow;
    }
    for (int k = 0; k < 6; ++k) stress_b[k] = 2.0 / 3.0 * t / g * h[k];
  }
  // 7-8. Viscous strain and damage.
  const double viscous = dt * g;
  hs.viscous_strain += viscous;
  const double wc = slot(prm, bb::wc);
  if (wc != 0.0) {
    double values[3];
    EIGVAL_3X3_SYMM(stress_b, values);
    damage = std::min(damage + std::max(values[0] - p, 0.0) * viscous / wc, 1.0);
  }
  // 9. Stress.
  for (int k = 0; k < 6; ++k) sig[k] = stress_a[k] + stress_b[k];
  for (int k = 0; k < 3; ++k) sig[k] -= p;
  if (damage == 1.0 && erode <= 1) {
    pressure_only(p, sig);
    if (erode == 1) ++nfail;
  }
  // 10. History.
  const double w0 = slot(prm, bb::w0);
  hs.soft = soft;
  hs.damage = damage;
  hs.chain = chain;
  hs.energy = (2.25 * mu * (1.0 - soft) *
                   (lock * (chain * r + lock * std::log(r / std::sinh(r))) - w0) / (w0 * w0) -
               0.5 * (eps[0] + eps[1] + eps[2]) * p) *
              vol;
}

void init_mat_bergstrom_boyce(double* prm, double* his, double& s1, double& s2, double& s3) {
  const double bulk = slot(prm, slot_bulk_modulus);
  s1 = 20.0 * slot(prm, slot_shear_modulus);
  s2 = bulk;
  namespace bb = bergstrom_boyce;
  s3 = std::max(slot(prm, bb::tau0), slot(prm, bb::b0)) /
       std::sqrt(2.0 * slot(prm, slot_density) * std::max(slot(prm, slot_youngs_modulus), bulk));
  const double lock = slot(prm, bb::lam_lock);
  const double b = inverse_langevin(1.0 / lock);
  set_slot(prm, bb::b_ref, b);
  set_slot(prm, bb::w0, lock * (b + lock * std::log(b / std::sinh(b))));
  bb::History(his).chain = 1.0;
}
