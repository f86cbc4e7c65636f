#include "materials/mat_orthotropic.h"

#include <algorithm>
#include <cmath>

#include "materials/material_axes.h"
#include "materials/material_common.h"
#include "state/run_control.h"

namespace {

// Engineering shears halved, then into material axes.
void tensor_into_axes(const double* x, const double* q, double t[6]) {
  const double s[6] = {x[0], x[1], x[2], 0.5 * x[3], 0.5 * x[4], 0.5 * x[5]};
  to_material_axes(s, q, t);
}

}  // namespace

void mat_orthotropic(const double* eps, const double* deps, double* sig, int32_t& fail,
                     double* his, const double* prm, double& k4) {
  orthotropic::History h(his);
  const double* q = h.axes;
  double e[6];
  tensor_into_axes(eps, q, e);
  const double c11 = slot(prm, orthotropic::c11), c22 = slot(prm, orthotropic::c22);
  const double c12 = slot(prm, orthotropic::c12), c23 = slot(prm, orthotropic::c23);
  const double g12x2 = slot(prm, orthotropic::g12x2), g23x2 = slot(prm, orthotropic::g23x2);
  double s[6] = {c11 * e[0] + c12 * (e[1] + e[2]),
                 c12 * e[0] + c22 * e[1] + c23 * e[2],
                 c12 * e[0] + c23 * e[1] + c22 * e[2],
                 g12x2 * e[3],
                 g23x2 * e[4],
                 g12x2 * e[5]};
  const double c = slot(prm, orthotropic::c);
  if (c != 0.0) {
    double d[6];
    tensor_into_axes(deps, q, d);
    const double dt = time_step, cdec = slot(prm, orthotropic::cdec);
    const double r = cdec == 0.0 ? 0.0 : std::exp(-dt / cdec);
    for (int k = 0; k < 6; ++k) {
      h.rate[k] = r * h.rate[k] + (1.0 - r) * rate_over_step(d[k], dt);
      s[k] += c * h.rate[k];
    }
    k4 = r;
  } else {
    k4 = 0.0;
  }

  const double xt = slot(prm, orthotropic::xt), xc = slot(prm, orthotropic::xc);
  const double yt = slot(prm, orthotropic::yt), yc = slot(prm, orthotropic::yc);
  const double beta = slot(prm, orthotropic::beta), strength = slot(prm, orthotropic::s);
  const double t = std::fabs(s[3]);
  double& fibre_tension = h.fibre_tension;
  double& fibre_compression = h.fibre_compression;
  double& matrix_tension = h.matrix_tension;
  double& matrix_compression = h.matrix_compression;
  if (s[0] > 0.0) {
    if (beta * t / strength + (s[0] / xt) * (s[0] / xt) >= 1.0) fibre_tension = 1.0;
  } else if ((s[0] / xc) * (s[0] / xc) > 1.0) {
    fibre_compression = 1.0;
  }
  if (s[1] > 0.0) {
    if (beta * t / strength + (s[1] / yt) * (s[1] / yt) > 1.0) matrix_tension = 1.0;
  } else if (s[1] < 0.0) {
    const double h = yc / (2.0 * strength);
    const double m = s[1] / (2.0 * strength);
    if (m * m + s[1] * (h * h - 1.0) / yc + (t / strength) * (t / strength) > 1.0)
      matrix_compression = 1.0;
  }

  const double f = slot(prm, orthotropic::residual);
  const int32_t mode = rounded(slot(prm, slot_erosion_flag));
  if (fibre_tension == 1.0 && mode <= 1) {
    for (double& x : s) x *= f;
    if (mode == 1) fail = 1;
  }
  if (fibre_compression == 1.0) {
    s[0] = std::max(s[0], f * s[0]);
    s[3] *= f;
  }
  if (matrix_tension == 1.0 || matrix_compression == 1.0) {
    s[1] = std::min(s[1], f * s[1]);
    s[3] *= f;
  }
  to_global_axes(s, q, sig);
}

void init_mat_orthotropic(double* prm, const double* his, double& s3) {
  using namespace orthotropic;
  s3 = slot(prm, c) / std::sqrt(2.0 * slot(prm, e2) * slot(prm, slot_density));
  // Strengths of 0 mean no limit.
  apply_field_defaults(fields, prm, 1.0);
  const double e1v = slot(prm, e1), e2v = slot(prm, e2), pr12v = slot(prm, pr12),
               pr23v = slot(prm, pr23);
  const double compliance[6] = {1.0 / e1v,    1.0 / e2v,    1.0 / e2v,
                                -pr12v / e1v, -pr23v / e2v, -pr12v / e1v};
  double cs[6];
  stiffness_of_compliance(compliance, cs);
  set_slot(prm, c11, cs[0]);
  set_slot(prm, c22, cs[1]);
  set_slot(prm, c12, cs[3]);
  set_slot(prm, c23, cs[4]);
  set_slot(prm, g12x2, 2.0 * slot(prm, g12));
  set_slot(prm, g23x2, 2.0 * e2v / (2.0 * (1.0 + pr23v)));
  if (axes_missing(his + orthotropic_axes_position - 1)) stop_material_axes_missing();
}
