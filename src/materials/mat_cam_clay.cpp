/*
 * Updates a point whose stiffness follows its pressure, with p positive in compression while the
 * stresses are positive in tension. init_mat_mcc seeds the preconsolidation pressure and void
 * ratio that mat_mcc reads and rewrites at each call. The update takes its moduli from the stored
 * stress and void ratio, forms an elastic trial, sizes the yield ellipse and returns the trial to
 * it.
 */
#include "materials/mat_cam_clay.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"

namespace {

double shear_of(double k, double nu) { return 3.0 * k * (1.0 - 2.0 * nu) / (2.0 * (1.0 + nu)); }

}  // namespace

void init_mat_mcc(double* prm, const double* sig, double* his, double& s1, double& s2) {
  const double nu = slot(prm, slot_poissons_ratio), kmin = slot(prm, cam_clay::k_min);
  const double p0 = -mean_normal(sig);
  // An unloaded or tensile initial stress gives no positive modulus here, so K_min takes over.
  const double k =
      std::max(kmin, (1.0 + slot(prm, cam_clay::e0)) * p0 / slot(prm, cam_clay::kappa));
  s1 = std::max(s1, shear_of(k, nu));
  s2 = std::max(s2, k);
  // The material's constants are shared by all its points: they hold the
  // zero-stress values, whatever the order of the points.
  set_slot(prm, slot_youngs_modulus, 3.0 * kmin * (1.0 - 2.0 * nu));
  set_slot(prm, slot_shear_modulus, shear_of(kmin, nu));
  set_slot(prm, slot_bulk_modulus, kmin);
  cam_clay::History h(his);
  h.pc = slot(prm, cam_clay::cp);
  h.void_ratio = slot(prm, cam_clay::e0);
}

void mat_mcc(const double* eps, const double* deps, double* sig, double* his, const double* prm,
             double& k1, double& k2) {
  const double nu = slot(prm, slot_poissons_ratio), mslope = slot(prm, cam_clay::m);
  cam_clay::History h(his);
  // 1. Moduli of the stored state.
  const double e = h.void_ratio;
  const double p_old = -mean_normal(sig);
  const double k =
      std::max(slot(prm, cam_clay::k_min), (1.0 + e) * p_old / slot(prm, cam_clay::kappa));
  const double g = shear_of(k, nu);
  k1 = std::max(k1, g);
  k2 = std::max(k2, k);

  // 2. Trial.
  double s[6];
  deviatoric_trial(sig, deps, g, s);
  double q = von_mises_of(s);
  const double dv_step = deps[0] + deps[1] + deps[2];
  double p = p_old - k * dv_step;

  // 3. Hardening from the last step's compaction.
  double pc = h.pc;
  // Hardening lags by one call: the ellipse keeps its size during the projection below.
  if (h.step_compaction > 1e-10)
    pc *= std::exp((1.0 + e) * h.step_compaction /
                   (slot(prm, cam_clay::lambda) - slot(prm, cam_clay::kappa)));
  pc = std::max(pc, 1e-10);
  const double q_max = mslope * pc / 2.0;

  // plastic_volume stays 0 on the dry side, so the next call leaves pc unhardened.
  double qy, plastic_volume = 0.0;
  if (p < pc / 2.0) {
    // 4. Dry side: shear yield only.
    qy = std::max(0.0, mslope * p);
    // Radial return at constant p; for p at or below 0, qy is 0 and the whole deviator vanishes.
    if (q > qy) {
      const double f = qy / q;
      for (double& x : s) x *= f;
      h.ep += q * (1.0 - f) / (3.0 * g);
      q = qy;
    }
  } else {
    // 5. Wet side: projection onto the ellipse.
    qy = std::max(q_max, 1e-10);
    const double a = std::max(pc / 2.0, 1e-10);
    double r = p - pc / 2.0;
    double f = (q / qy) * (q / qy) + (r / a) * (r / a);
    const double ev = static_cast<double>(static_cast<float>(-(eps[0] + eps[1] + eps[2])));
    for (int32_t pass = 0; pass < cam_clay_max_passes && f > 1.0 && std::sqrt(f) - 1.0 > 0.001;
         ++pass) {
      // Linearised step along the gradient of sqrt(f). With pc = 100, p = 120 and q = 0: a = 50, r
      // = 70, w = 1.4, z = 0.02 and x = 0.4 / 0.0004 = 1000, so p falls by z x = 20 to 100, on the
      // ellipse.
      const double w = std::sqrt(f);
      double x = w - 1.0;
      const double y = q / (w * qy * qy), z = r / (w * a * a);
      x /= y * y + z * z;
      if (q != 0.0) {
        const double scale = std::max(0.0, 1.0 - y * x / q);
        for (double& t : s) t *= scale;
        q *= scale;
        h.ep += (1.0 - scale) * q / (3.0 * g);
      }
      if (r != 0.0) {
        const double dv = r * std::min(1.0, z * x / r) / k;
        p -= k * dv;
        h.compaction += dv;
        plastic_volume += dv;
        r = p - pc / 2.0;
        if (ev > h.compaction) h.tension = 0.0;
      }
      f = (q / qy) * (q / qy) + (r / a) * (r / a);
    }
  }

  // 6. History.
  h.step_compaction = plastic_volume;
  h.yield = qy;
  h.pc = pc;
  // Compaction lowers the ratio: e = 1 with dv_step = -0.01 gives 0.98.
  h.void_ratio = e + (1.0 + e) * dv_step;
  h.von_mises = von_mises_of(s);

  // 7. No tensile pressure.
  if (p <= 0.0) h.tension = 1.0;
  const double applied = p >= 0.0 ? p : 0.0;
  h.pressure = applied;
  store_stress(s, applied, sig);
}
