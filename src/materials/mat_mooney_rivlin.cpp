#include "materials/mat_mooney_rivlin.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/principal_directions.h"
#include "state/run_control.h"

void mat_mooney_rivlin(const double* eps, const double* deps, double* sig, const double* fmat,
                       double* his, const double* prm, double& k4) {
  // C = F^T F from the columns of F.
  const double* f1 = fmat;
  const double* f2 = fmat + 3;
  const double* f3 = fmat + 6;
  auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const double c[6] = {dot(f1, f1), dot(f2, f2), dot(f3, f3), dot(f1, f2), dot(f2, f3), dot(f1, f3)};
  double l2[3], v[9];
  principal_directions_near_identity(c, l2, v);
  const double u = std::pow(l2[0] * l2[1] * l2[2], -1.0 / 3.0);
  const double a1 = u * l2[0], a2 = u * l2[1], a3 = u * l2[2];
  // The bulk modulus from slot 44: the material report leaves the small-strain
  // Young's modulus 6 (C1 + C2) in slot 2.
  const double c1 = slot(prm, mooney::c1), c2 = slot(prm, mooney::c2);
  const double bulk = slot(prm, slot_bulk_modulus);
  const double h1 = 2.0 * c1 * (a1 - a3) - 2.0 * c2 * (1.0 / a1 - 1.0 / a3);
  const double h2 = 2.0 * c1 * (a2 - a3) - 2.0 * c2 * (1.0 / a2 - 1.0 / a3);
  const double volumetric = bulk * (eps[0] + eps[1] + eps[2]);
  const double principal[3] = {(2.0 * h1 - h2) / 3.0 + volumetric,
                               (2.0 * h2 - h1) / 3.0 + volumetric,
                               -(h1 + h2) / 3.0 + volumetric};
  from_principal(principal, v, sig);

  const double dt = time_step;
  if (dt <= 1e-20) return;
  // Deviatoric increment with tensor shears.
  const double mean = (deps[0] + deps[1] + deps[2]) / 3.0;
  const double de[6] = {deps[0] - mean, deps[1] - mean, deps[2] - mean,
                        0.5 * deps[3],  0.5 * deps[4],  0.5 * deps[5]};
  mooney::History hv(his);
  double viscous[6] = {};
  for (int32_t i = 0; i < mooney_rivlin_maxwell_elements; ++i) {
    const double g = slot(prm, mooney::maxwell_g(i)), beta = slot(prm, mooney::maxwell_beta(i));
    if (g == 0.0) break;
    const double xi = beta == 0.0 ? 0.0 : std::exp(-dt / beta);
    double* h = hv.rate + 6 * i;
    for (int k = 0; k < 6; ++k) {
      h[k] = xi * h[k] + (1.0 - xi) * de[k] / dt;
      viscous[k] += 2.0 * g * h[k];
    }
    k4 = std::min(k4, xi);
  }
  for (int k = 0; k < 6; ++k) sig[k] += viscous[k];
  hv.work += viscous[0] * de[0] + viscous[1] * de[1] + viscous[2] * de[2] +
             2.0 * (viscous[3] * de[3] + viscous[4] * de[4] + viscous[5] * de[5]);
}

void init_mat_mooney_rivlin(const double* prm, double& s3) {
  double sum = 0.0;
  for (int32_t i = 0; i < mooney_rivlin_maxwell_elements; ++i) sum += slot(prm, mooney::maxwell_g(i));
  s3 = sum / std::sqrt(2.0 * slot(prm, slot_bulk_modulus) * slot(prm, slot_density));
}
