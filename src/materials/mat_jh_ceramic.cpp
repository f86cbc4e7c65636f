#include "materials/mat_jh_ceramic.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/material_fields.h"
#include "state/run_control.h"

double ceramic_cubic_pressure(double k1, double k2, double k3, double mu, double& tangent) {
  if (mu > 0.0) {
    tangent = (k1 + 2.0 * k2 * mu + 3.0 * k3 * mu * mu) * std::exp(mu);
    return k1 * mu + k2 * mu * mu + k3 * mu * mu * mu;
  }
  tangent = k1;
  return k1 * mu;
}

double equivalent_deviatoric_rate(const double* deps, double dt) {
  const double dm = (deps[0] + deps[1] + deps[2]) / 3.0;
  const double e0 = deps[0] - dm, e1 = deps[1] - dm, e2 = deps[2] - dm;
  const double h3 = 0.5 * deps[3], h4 = 0.5 * deps[4], h5 = 0.5 * deps[5];
  return std::sqrt(2.0 / 3.0 * (e0 * e0 + e1 * e1 + e2 * e2 + 2.0 * (h3 * h3 + h4 * h4 + h5 * h5))) /
         dt;
}

double jh_ceramic_hel_pressure(double hel, double k1, double k2, double k3, double g) {
  const double g43 = 4.0 * g / 3.0;
  const double limit = 10.0 * hel / (k1 + g43);
  const double step = hel / (k1 + g43) * 0.001;
  double best = static_cast<double>(1e20f), found = 0.0;
  for (int64_t i = 1;; ++i) {
    const double mu = static_cast<double>(i) * step;
    const double p = ((k3 * mu + k2) * mu + k1) * mu;
    const double miss = std::fabs(mu / (1.0 + mu) * g43 - hel + p);
    if (miss < best) {
      best = miss;
      found = p;
    }
    if (mu >= limit || !(step > 0.0)) break;
  }
  return found;
}

void init_mat_jh_ceramic(double* prm, double* his) {
  // eps0 (1 where the report did not set it) and D1.
  apply_field_defaults(jh_ceramic::fields, prm, 1.0);
  jh_ceramic::History h(his);
  if (h.volume_ratio == 0.0) h.volume_ratio = 1.0;
}

void mat_jh_ceramic(const double* deps, double* sig, int32_t& fail, double* his,
                    const double* prm, double vol, double vol0, double& k2, int32_t /*elem*/,
                    int32_t /*ip*/) {
  const double dt = time_step, g = slot(prm, slot_shear_modulus);
  jh_ceramic::History h(his);
  const double k1 = slot(prm, jh_ceramic::k1);
  const int32_t erode = rounded(slot(prm, jh_ceramic::erode));

  // 1, 2. Pressure law.
  const double mu = vol0 / vol - 1.0;
  double tangent = 0.0;
  const double p =
      ceramic_cubic_pressure(k1, slot(prm, jh_ceramic::k2), slot(prm, jh_ceramic::k3), mu, tangent);
  k2 = std::max(k2, tangent);

  // 3. Deviatoric trial.
  double s[6];
  deviatoric_trial(sig, deps, g, s);
  const double q = von_mises_of(s);

  // 4. Filtered equivalent stress.
  double qf = q;
  const double y = slot(prm, jh_ceramic::y);
  if (y != 0.0) {
    const double z = std::exp(-y * dt);
    qf = h.filtered * z + (1.0 - z) * q;
  }
  h.filtered = qf;

  // 5. Rate factor.
  const double rate = equivalent_deviatoric_rate(deps, dt);
  const double rf =
      1.0 + slot(prm, jh_ceramic::c) * std::log(std::max(1.0, rate / slot(prm, jh_ceramic::eps0)));

  // 6, 7. Strengths and fracture strain.
  double bulking = h.bulking;
  const double phel = slot(prm, jh_ceramic::phel), shel = slot(prm, jh_ceramic::shel);
  const double ps = (p + bulking) / phel, ts = slot(prm, jh_ceramic::t) / phel;
  const double sum = std::max(0.0, ps + ts);
  const double si = slot(prm, jh_ceramic::a) * shel * std::pow(sum, slot(prm, jh_ceramic::n)) * rf;
  const double sf = erode < 2 ? slot(prm, jh_ceramic::b) * shel *
                                    std::pow(std::max(0.0, ps), slot(prm, jh_ceramic::m)) * rf
                              : si;
  const double d2 = slot(prm, jh_ceramic::d2);
  const double ef =
      d2 != 0.0 ? slot(prm, jh_ceramic::d1) * std::pow(sum, d2) : slot(prm, jh_ceramic::d1);

  // 8, 9. Yield with damage and bulking.
  double d = h.damage;
  const double sd = si + d * (sf - si);
  if (qf > sd && q > sd) {
    double a;
    if (d < 1.0) {
      const double num = sd * 3.0 * g * ef + q * (sf - si);
      if (num > 0.0) a = num / (3.0 * g * ef * q + q * (sf - si));
      else a = sd > 0.0 ? sf / sd : 0.0;
    } else {
      a = sd / q;
    }
    for (double& x : s) x *= a;
    const double dep = q * (1.0 - a) / (3.0 * g);
    h.ep += dep;
    d = std::min(1.0, d + dep / ef);
    if (mu > 0.0) {
      const double snew = si + (sf - si) * d;
      // The released energy can be smaller than the stored bulking energy
      // when the fractured strength exceeds the intact one: the radicand is
      // held at 0 then, so the pressure stays a number.
      const double radicand =
          (bulking + k1 * mu) * (bulking + k1 * mu) +
          2.0 * slot(prm, jh_ceramic::beta) * k1 * (sd * sd - snew * snew) / (6.0 * g);
      bulking = std::sqrt(std::max(0.0, radicand)) - k1 * mu;
    }
    h.bulking = bulking;
    h.damage = d;
  }

  // 10, 11. Total pressure, failure.
  h.volume_ratio = mu + 1.0;
  double total = p + bulking;
  if (erode < 2 && d == 1.0) total = std::max(0.0, total);
  store_stress(s, total, sig);
  if (erode == 1 && d == 1.0 && fail != 1) {
    fail = 1;
    raise_erosion_in_step();
  }
}
