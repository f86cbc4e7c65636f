#include "materials/mat_multilayer.h"

#include <algorithm>
#include <cmath>

#include "geometry_update/geometry_state.h"
#include "materials/material_axes.h"
#include "materials/material_common.h"
#include "state/run_control.h"

void mat_multilayer_orthotropic(const double* eps, const double* deps, double* sig,
                                int32_t& nfail, double* his, const double* prm) {
  using namespace multilayer;
  History h(his);
  double damage = h.damage;
  const int32_t erode = rounded(slot(prm, multilayer::erode));
  for (int k = 0; k < 6; ++k)
    if (std::fabs(deps[k]) > 1.0) {
      for (int i = 0; i < 6; ++i) sig[i] = 0.0;
      h.damage = 1.0;
      if (erode == 1) ++nfail;
      return;
    }
  const double* q = h.axes;
  const double halved[6] = {eps[0], eps[1], eps[2], 0.5 * eps[3], 0.5 * eps[4], 0.5 * eps[5]};
  double e[6];
  to_material_axes(halved, q, e);
  const double s11 = slot(prm, c11), s22 = slot(prm, c22), s33 = slot(prm, c33);
  const double s12 = slot(prm, c12), s23 = slot(prm, c23), s13 = slot(prm, c13);
  double s[6] = {};
  if (damage != 1.0 || erode == 2) {
    s[0] = s11 * e[0] + s12 * e[1] + s13 * e[2];
    s[1] = s12 * e[0] + s22 * e[1] + s23 * e[2];
    s[2] = s13 * e[0] + s23 * e[1] + s33 * e[2];
    s[3] = slot(prm, shear12) * e[3];
    s[4] = slot(prm, shear23) * e[4];
    s[5] = slot(prm, shear13) * e[5];
    const int32_t plies = std::clamp(rounded(slot(prm, ndir)), 0, 7);
    for (int32_t k = 0; k < plies; ++k) {
      const double t = slot(prm, dir1 + k);
      const double ply = 0.5 * (e[0] + e[1]) + 0.5 * (e[0] - e[1]) * std::cos(2.0 * t) +
                         e[3] * std::sin(2.0 * t);
      const double r = ply > 0.0 ? ply / slot(prm, eps_t) : ply / slot(prm, eps_c);
      damage = std::min(std::max(damage, r), 1.0);
    }
  }
  // Erode values other than 0, 1 and 2 behave as 0.
  if (erode != 2 && damage == 1.0) {
    const double pressure = std::min({s11, s22, s33}) * (e[0] + e[1] + e[2]) / 3.0;
    s[0] = s[1] = s[2] = pressure;
    s[3] = s[4] = s[5] = 0.0;
    if (erode == 1) ++nfail;
  }
  h.energy =
      0.5 * (s[0] * e[0] + s[1] * e[1] + s[2] * e[2]) + s[3] * e[3] + s[4] * e[4] + s[5] * e[5];
  to_global_axes(s, q, sig);
  const double viscous = slot(prm, c);
  if (viscous != 0.0 && dropping_step_reference > 1e-20)
    for (int k = 0; k < 6; ++k) sig[k] += viscous * deps[k] / time_step;
  h.damage = damage;
}

void init_mat_multilayer_orthotropic(double* prm, double* his, double& s3) {
  using namespace multilayer;
  const double y1 = slot(prm, e1), y2 = slot(prm, e2), y3 = slot(prm, e3);
  s3 = slot(prm, c) / std::sqrt(2.0 * slot(prm, slot_density) * std::min({y1, y2, y3}));
  apply_field_defaults(fields, prm, 1.0);  // no failure strain: no limit
  const double p12 = slot(prm, pr12), p13 = slot(prm, pr13), p23 = slot(prm, pr23);
  const double compliance[6] = {1.0 / y1, 1.0 / y2, 1.0 / y3, -p12 / y1, -p23 / y2, -p13 / y1};
  double stiffness[6];
  stiffness_of_compliance(compliance, stiffness);
  const int32_t stiffness_slots[6] = {c11, c22, c33, c12, c23, c13};
  for (int i = 0; i < 6; ++i) set_slot(prm, stiffness_slots[i], stiffness[i]);
  set_slot(prm, shear12, 2.0 * slot(prm, g12));
  set_slot(prm, shear23, 2.0 * y2 / (2.0 * (1.0 + p23)));
  set_slot(prm, shear13, 2.0 * slot(prm, g13));
  if (axes_missing(History(his).axes)) stop_material_axes_missing();
}
