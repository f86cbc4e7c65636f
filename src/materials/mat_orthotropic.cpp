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
  const double* q = his + orthotropic_axes_position - 1;
  double e[6];
  tensor_into_axes(eps, q, e);
  const double c11 = slot(prm, 24), c22 = slot(prm, 25), c12 = slot(prm, 26), c23 = slot(prm, 27);
  const double g12x2 = slot(prm, 28), g23x2 = slot(prm, 29);
  double s[6] = {c11 * e[0] + c12 * (e[1] + e[2]),
                 c12 * e[0] + c22 * e[1] + c23 * e[2],
                 c12 * e[0] + c23 * e[1] + c22 * e[2],
                 g12x2 * e[3],
                 g23x2 * e[4],
                 g12x2 * e[5]};
  const double c = slot(prm, 7);
  if (c != 0.0) {
    double d[6];
    tensor_into_axes(deps, q, d);
    const double dt = time_step, cdec = slot(prm, 8);
    const double r = cdec == 0.0 ? 0.0 : std::exp(-dt / cdec);
    for (int k = 0; k < 6; ++k) {
      his[k] = r * his[k] + (1.0 - r) * rate_over_step(d[k], dt);
      s[k] += c * his[k];
    }
    k4 = r;
  } else {
    k4 = 0.0;
  }

  const double xt = slot(prm, 9), xc = slot(prm, 10), yt = slot(prm, 11), yc = slot(prm, 12);
  const double beta = slot(prm, 13), strength = slot(prm, 14);
  const double t = std::fabs(s[3]);
  double& fibre_tension = his[6];
  double& fibre_compression = his[7];
  double& matrix_tension = his[8];
  double& matrix_compression = his[9];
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

  const double f = slot(prm, 16);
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
  s3 = slot(prm, 7) / std::sqrt(2.0 * slot(prm, 3) * slot(prm, 1));
  for (int32_t k : {9, 10, 11, 12, 14})
    if (prm[k - 1] == 0.0) prm[k - 1] = 1e20;
  const double e1 = slot(prm, 2), e2 = slot(prm, 3), pr12 = slot(prm, 5), pr23 = slot(prm, 6);
  const double compliance[6] = {1.0 / e1, 1.0 / e2, 1.0 / e2, -pr12 / e1, -pr23 / e2, -pr12 / e1};
  double c[6];
  stiffness_of_compliance(compliance, c);
  prm[23] = c[0];
  prm[24] = c[1];
  prm[25] = c[3];
  prm[26] = c[4];
  prm[27] = 2.0 * slot(prm, 4);
  prm[28] = 2.0 * e2 / (2.0 * (1.0 + pr23));
  if (axes_missing(his + orthotropic_axes_position - 1)) stop_material_axes_missing();
}
