#include "materials/mat_hjc_concrete.h"

#include <algorithm>
#include <cmath>

#include "materials/mat_jh_ceramic.h"
#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"
#include "state/run_control.h"

namespace {

}  // namespace

void init_mat_hjc_concrete(double* prm) {
  using namespace hjc;
  if (std::max(slot(prm, d1), slot(prm, d2)) == 0.0) set_slot(prm, d1, 1e20);
  if (slot(prm, eps0) == 0.0) set_slot(prm, eps0, field_default(*field_of_slot(fields, eps0), 1.0));
  set_slot(prm, crush_modulus, (slot(prm, pl) - slot(prm, pc)) / (slot(prm, ul) - slot(prm, uc)));
  const int32_t record = rounded(slot(prm, curve));
  if (record != 0) {
    const double value = load_curve_value(record, slot(prm, pl));
    set_slot(prm, curve_at_pl, value);
    set_slot(prm, k1, slot(prm, pl) / (value - slot(prm, ul)));
    set_slot(prm, k2, 0.0);
    set_slot(prm, k3, 0.0);
  } else {
    set_slot(prm, curve_at_pl, 0.0);
  }
}

void mat_hjc_concrete(const double* eps, const double* deps, double* sig, int32_t& fail,
                      double* his, const double* prm, double& k2) {
  const double dt = time_step, g = slot(prm, slot_shear_modulus);
  const double a = slot(prm, hjc::a), b = slot(prm, hjc::b), n = slot(prm, hjc::n),
               c = slot(prm, hjc::c), fc = slot(prm, hjc::fc), t = slot(prm, hjc::t);
  const double pc = slot(prm, hjc::pc), uc = slot(prm, hjc::uc), pl = slot(prm, hjc::pl),
               ul = slot(prm, hjc::ul), k1 = slot(prm, hjc::k1);
  const double ki = pc / uc, crush_modulus = slot(prm, hjc::crush_modulus);
  const int32_t curve = rounded(slot(prm, hjc::curve)), erode = rounded(slot(prm, hjc::erode));

  // 1. Volumetric state (the exponential in single precision).
  const double mu =
      1.0 - static_cast<double>(std::exp(static_cast<float>(eps[0] + eps[1] + eps[2])));
  hjc::History h(his);
  double d = h.damage;
  const double p_min = -t * (1.0 - d);

  // 2. Unloading modulus; a pressure kept continuous when the crushing
  // modulus takes over.
  const double r = std::max(0.0, h.plastic_volume / ul);
  double ku = ki * (1.0 - r) + k1 * r;
  if (mu > uc && ku < crush_modulus) {
    const double p_old = -mean_normal(sig);
    h.plastic_volume += p_old / ku - p_old / crush_modulus;
    ku = crush_modulus;
  }

  // 3. Pressure.
  double p, dmup = 0.0;
  bool tension = false;
  if (r < 1.0) {
    p = (mu - h.plastic_volume) * ku;
    const double pcr = curve == 0 ? (1.0 - r) * pc + r * pl : std::max(pc, load_curve_value(curve, mu));
    if (p > pcr) {
      dmup = (p - pcr) / ku;
      p = pcr;
      if (pcr - ki * mu >= 0.0) {
        h.plastic_volume += dmup;
      } else {
        const double qa = (k1 - ki) * ul;
        const double qb = (ki * (mu + ul) - k1 * mu) / qa;
        h.plastic_volume = (std::sqrt(0.25 * qb * qb - (pcr - ki * mu) / qa) - 0.5 * qb) * ul;
      }
    } else if (p < p_min) {
      // The trial pressure was formed with Ku: the same modulus gives the
      // shift of mu_p that puts the pressure on the cut-off, so the next
      // step starts from it (with Ki the pressure jumped after compaction).
      dmup = (p_min - p) / ku;
      h.plastic_volume -= dmup;
      p = p_min;
      tension = true;
    }
    k2 = std::max(k2, ku);
  } else {
    double kt;
    if (curve != 0 && mu >= slot(prm, hjc::curve_at_pl)) {
      p = load_curve_value(curve, mu);
      kt = (load_curve_value(curve, mu + 0.001) - p) / 0.001;
    } else {
      const double mb = mu - ul;
      const double k2c = slot(prm, hjc::k2), k3c = slot(prm, hjc::k3);
      p = ((k3c * mb + k2c) * mb + k1) * mb;
      kt = k1 + (2.0 * k2c + 3.0 * k3c * mb) * mb;
    }
    if (p < p_min) tension = true;
    p = std::max(p, p_min);
    k2 = std::max(k2, kt);
  }

  // 4. Deviatoric trial.
  double s[6];
  deviatoric_trial(sig, deps, g, s);
  double q = von_mises_of(s);
  double eq = q / (3.0 * g);

  // 5. Rate factor (the logarithm in single precision).
  const double rate = equivalent_deviatoric_rate(deps, dt);
  const double rf = 1.0 + c * static_cast<double>(std::log(
                                  static_cast<float>(std::max(1.0, rate / slot(prm, hjc::eps0)))));

  // 6. Normalized strength.
  const double ps = p / fc;
  auto strength = [&](double dmg) {
    return ps <= 0.0 ? (1.0 - dmg) * a * (1.0 + p / t) * rf
                     : (1.0 - dmg) * a * rf + b * rf * std::pow(ps, n);
  };
  double sn = strength(d);

  // 7. Fracture strain.
  const double ef =
      std::max(slot(prm, hjc::efmin),
               slot(prm, hjc::d1) * std::pow(std::max(1e-20, ps + t / fc), slot(prm, hjc::d2)));

  // 8. Volumetric damage.
  if (dmup > 0.0) {
    if (erode < 2 || !tension) {
      d = std::min(1.0, d + dmup / ef);
      sn = strength(d);
    } else if (d < 1.0) {
      h.tensile_damage = std::min(1.0, h.tensile_damage + dmup / ef);
    }
  }

  // 9. Maximum strength.
  double dep = 0.0;
  const double smax = slot(prm, hjc::sfmax) * fc;
  if (q > smax) {
    const double f = smax / q;
    for (double& x : s) x *= f;
    dep = (1.0 - f) * eq;
    eq *= f;
    q = smax;
    d = std::min(1.0, d + dep / ef);
  }

  // 10. Yield.
  if (sn * fc < q) {
    d = std::min(1.0, d + (q - sn * fc) / (3.0 * g * ef - a * fc * rf));
    const double f = fc * strength(d) / q;
    for (double& x : s) x *= f;
    dep += (1.0 - f) * eq;
  }

  // 11. Stress and history.
  store_stress(s, p, sig);
  h.ep += dep;
  h.damage = d;
  h.volumetric = mu;

  // 12. Failure of the point.
  if (d >= 1.0 && erode == 1) {
    fail += 1;
    for (int i = 0; i < 6; ++i) sig[i] = 0.0;
  }
}
