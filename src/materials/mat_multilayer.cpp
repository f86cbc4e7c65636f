#include "materials/mat_multilayer.h"

#include <algorithm>
#include <cmath>

#include "geometry_update/geometry_state.h"
#include "materials/material_axes.h"
#include "materials/material_common.h"
#include "state/run_control.h"

void mat_multilayer_orthotropic(const double* eps, const double* deps, double* sig,
                                int32_t& nfail, double* his, const double* prm) {
  double damage = his[0];
  const int32_t erode = rounded(slot(prm, 14));
  for (int k = 0; k < 6; ++k)
    if (std::fabs(deps[k]) > 1.0) {
      for (int i = 0; i < 6; ++i) sig[i] = 0.0;
      his[0] = 1.0;
      if (erode == 1) ++nfail;
      return;
    }
  const double* q = his + multilayer_axes_position - 1;
  const double halved[6] = {eps[0], eps[1], eps[2], 0.5 * eps[3], 0.5 * eps[4], 0.5 * eps[5]};
  double e[6];
  to_material_axes(halved, q, e);
  const double c11 = slot(prm, 31), c22 = slot(prm, 32), c33 = slot(prm, 33);
  const double c12 = slot(prm, 34), c23 = slot(prm, 35), c13 = slot(prm, 36);
  double s[6] = {};
  if (damage != 1.0 || erode == 2) {
    s[0] = c11 * e[0] + c12 * e[1] + c13 * e[2];
    s[1] = c12 * e[0] + c22 * e[1] + c23 * e[2];
    s[2] = c13 * e[0] + c23 * e[1] + c33 * e[2];
    s[3] = slot(prm, 37) * e[3];
    s[4] = slot(prm, 38) * e[4];
    s[5] = slot(prm, 39) * e[5];
    const int32_t plies = std::clamp(rounded(slot(prm, 15)), 0, 7);
    for (int32_t k = 0; k < plies; ++k) {
      const double t = slot(prm, 16 + k);
      const double ply = 0.5 * (e[0] + e[1]) + 0.5 * (e[0] - e[1]) * std::cos(2.0 * t) +
                         e[3] * std::sin(2.0 * t);
      const double r = ply > 0.0 ? ply / slot(prm, 12) : ply / slot(prm, 13);
      damage = std::min(std::max(damage, r), 1.0);
    }
  }
  // Erode values other than 0, 1 and 2 behave as 0.
  if (erode != 2 && damage == 1.0) {
    const double pressure = std::min({c11, c22, c33}) * (e[0] + e[1] + e[2]) / 3.0;
    s[0] = s[1] = s[2] = pressure;
    s[3] = s[4] = s[5] = 0.0;
    if (erode == 1) ++nfail;
  }
  his[10] = 0.5 * (s[0] * e[0] + s[1] * e[1] + s[2] * e[2]) + s[3] * e[3] + s[4] * e[4] +
            s[5] * e[5];
  to_global_axes(s, q, sig);
  const double c = slot(prm, 23);
  if (c != 0.0 && dropping_step_reference > 1e-20)
    for (int k = 0; k < 6; ++k) sig[k] += c * deps[k] / time_step;
  his[0] = damage;
}

void init_mat_multilayer_orthotropic(double* prm, const double* his, double& s3) {
  const double e1 = slot(prm, 2), e2 = slot(prm, 3), e3 = slot(prm, 7);
  s3 = slot(prm, 23) / std::sqrt(2.0 * slot(prm, 1) * std::min({e1, e2, e3}));
  if (prm[11] == 0.0) prm[11] = 1e20;
  if (prm[12] == 0.0) prm[12] = -1e20;
  const double pr12 = slot(prm, 5), pr13 = slot(prm, 10), pr23 = slot(prm, 11);
  const double compliance[6] = {1.0 / e1, 1.0 / e2, 1.0 / e3, -pr12 / e1, -pr23 / e2, -pr13 / e1};
  stiffness_of_compliance(compliance, prm + 30);
  prm[36] = 2.0 * slot(prm, 4);
  prm[37] = 2.0 * e2 / (2.0 * (1.0 + pr23));
  prm[38] = 2.0 * slot(prm, 8);
  if (axes_missing(his + multilayer_axes_position - 1)) stop_material_axes_missing();
}
