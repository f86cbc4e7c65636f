/*
 * Prepares the ceramic's parameters and history, then updates one point per call through the
 * shared point routine. Set-up comes first, because the update divides by the reference rate
 * defaulted there. The pressure scan uses neither.
 */
#include "materials/mat_jh_ceramic.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/material_fields.h"
#include "state/run_control.h"

// Tries about 10000 values of mu, up to ten times the linear estimate hel / (K1 + 4G/3), and keeps
// the pressure whose axial stress lies nearest hel.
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
    // The negated test also stops on a NaN step, which would otherwise loop forever.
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
  double tangent = 0.0;
  const bool fails =
      jh_ceramic::point_update(jh_ceramic::point_constants(prm), deps, sig, his, vol, vol0, time_step, tangent);
  k2 = std::max(k2, tangent);
  // Later failing points find fail already 1 and do not raise erosion again.
  if (fails && fail != 1) {
    fail = 1;
    raise_erosion_in_step();
  }
}
