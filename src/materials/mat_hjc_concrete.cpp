#include "materials/mat_hjc_concrete.h"

#include <algorithm>
#include <cmath>

#include "materials/mat_jh_ceramic.h"
#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"
#include "state/run_control.h"

namespace {

constexpr int32_t s_a = 7, s_b = 8, s_n = 9, s_c = 10, s_fc = 11, s_t = 12, s_eps0 = 13,
                  s_efmin = 14, s_sfmax = 15, s_pc = 16, s_uc = 17, s_pl = 18, s_ul = 19, s_d1 = 20,
                  s_d2 = 21, s_k1 = 22, s_k2 = 23, s_k3 = 24, s_erode = 25, s_curve = 26,
                  s_crush_modulus = 27, s_curve_at_pl = 28;

double curve_at(int32_t curve, double x) {
  double value = 0.0;
  load_curve(curve, x, value);
  return value;
}

}  // namespace

void init_mat_hjc_concrete(double* prm) {
  if (std::max(slot(prm, s_d1), slot(prm, s_d2)) == 0.0) prm[s_d1 - 1] = 1e20;
  if (slot(prm, s_eps0) == 0.0) prm[s_eps0 - 1] = 1.0;
  prm[s_crush_modulus - 1] =
      (slot(prm, s_pl) - slot(prm, s_pc)) / (slot(prm, s_ul) - slot(prm, s_uc));
  const int32_t curve = rounded(slot(prm, s_curve));
  if (curve != 0) {
    const double value = curve_at(curve, slot(prm, s_pl));
    prm[s_curve_at_pl - 1] = value;
    prm[s_k1 - 1] = slot(prm, s_pl) / (value - slot(prm, s_ul));
    prm[s_k2 - 1] = 0.0;
    prm[s_k3 - 1] = 0.0;
  } else {
    prm[s_curve_at_pl - 1] = 0.0;
  }
}

void mat_hjc_concrete(const double* eps, const double* deps, double* sig, int32_t& fail,
                      double* his, const double* prm, double& k2) {
  const double dt = time_step, g = slot(prm, slot_shear_modulus);
  const double a = slot(prm, s_a), b = slot(prm, s_b), n = slot(prm, s_n), c = slot(prm, s_c),
               fc = slot(prm, s_fc), t = slot(prm, s_t);
  const double pc = slot(prm, s_pc), uc = slot(prm, s_uc), pl = slot(prm, s_pl),
               ul = slot(prm, s_ul), k1 = slot(prm, s_k1);
  const double ki = pc / uc, crush_modulus = slot(prm, s_crush_modulus);
  const int32_t curve = rounded(slot(prm, s_curve)), erode = rounded(slot(prm, s_erode));

  // 1. Volumetric state (the exponential in single precision).
  const double mu =
      1.0 - static_cast<double>(std::exp(static_cast<float>(eps[0] + eps[1] + eps[2])));
  double d = his[1];
  const double p_min = -t * (1.0 - d);

  // 2. Unloading modulus; a pressure kept continuous when the crushing
  // modulus takes over.
  const double r = std::max(0.0, his[2] / ul);
  double ku = ki * (1.0 - r) + k1 * r;
  if (mu > uc && ku < crush_modulus) {
    const double p_old = -mean_normal(sig);
    his[2] += p_old / ku - p_old / crush_modulus;
    ku = crush_modulus;
  }

  // 3. Pressure.
  double p, dmup = 0.0;
  bool tension = false;
  if (r < 1.0) {
    p = (mu - his[2]) * ku;
    const double pcr = curve == 0 ? (1.0 - r) * pc + r * pl : std::max(pc, curve_at(curve, mu));
    if (p > pcr) {
      dmup = (p - pcr) / ku;
      p = pcr;
      if (pcr - ki * mu >= 0.0) {
        his[2] += dmup;
      } else {
        const double qa = (k1 - ki) * ul;
        const double qb = (ki * (mu + ul) - k1 * mu) / qa;
        his[2] = (std::sqrt(0.25 * qb * qb - (pcr - ki * mu) / qa) - 0.5 * qb) * ul;
      }
    } else if (p < p_min) {
      // The trial pressure was formed with Ku: the same modulus gives the
      // shift of mu_p that puts the pressure on the cut-off, so the next
      // step starts from it (with Ki the pressure jumped after compaction).
      dmup = (p_min - p) / ku;
      his[2] -= dmup;
      p = p_min;
      tension = true;
    }
    k2 = std::max(k2, ku);
  } else {
    double kt;
    if (curve != 0 && mu >= slot(prm, s_curve_at_pl)) {
      p = curve_at(curve, mu);
      kt = (curve_at(curve, mu + 0.001) - p) / 0.001;
    } else {
      const double mb = mu - ul;
      const double k2c = slot(prm, s_k2), k3c = slot(prm, s_k3);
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
                              static_cast<float>(std::max(1.0, rate / slot(prm, s_eps0)))));

  // 6. Normalized strength.
  const double ps = p / fc;
  auto strength = [&](double dmg) {
    return ps <= 0.0 ? (1.0 - dmg) * a * (1.0 + p / t) * rf
                     : (1.0 - dmg) * a * rf + b * rf * std::pow(ps, n);
  };
  double sn = strength(d);

  // 7. Fracture strain.
  const double ef = std::max(slot(prm, s_efmin),
                             slot(prm, s_d1) * std::pow(std::max(1e-20, ps + t / fc), slot(prm, s_d2)));

  // 8. Volumetric damage.
  if (dmup > 0.0) {
    if (erode < 2 || !tension) {
      d = std::min(1.0, d + dmup / ef);
      sn = strength(d);
    } else if (d < 1.0) {
      his[3] = std::min(1.0, his[3] + dmup / ef);
    }
  }

  // 9. Maximum strength.
  double dep = 0.0;
  const double smax = slot(prm, s_sfmax) * fc;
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
  his[0] += dep;
  his[1] = d;
  his[4] = mu;

  // 12. Failure of the point.
  if (d >= 1.0 && erode == 1) {
    fail += 1;
    for (int i = 0; i < 6; ++i) sig[i] = 0.0;
  }
}
