#include "materials/mat_cable.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/principal_directions.h"

void mat_cable(const double* eps, const double* umat, double* sig, const double* prm, double& k1,
               double& k2) {
  const double g = slot(prm, slot_shear_modulus), bulk = slot(prm, slot_bulk_modulus);
  const double ef = slot(prm, cable::ef), ef2 = slot(prm, cable::ef2);
  const double volumetric = eps[0] + eps[1] + eps[2];
  const double mean = volumetric / 3.0;
  sig[0] = 2.0 * g * (eps[0] - mean) + bulk * volumetric;
  sig[1] = 2.0 * g * (eps[1] - mean) + bulk * volumetric;
  sig[2] = 2.0 * g * (eps[2] - mean) + bulk * volumetric;
  sig[3] = g * eps[3];
  sig[4] = g * eps[4];
  sig[5] = g * eps[5];

  double stretch[3], v[9];
  principal_directions_near_identity(umat, stretch, v);
  double strain[3], fibre[3], largest = 0.0;
  for (int i = 0; i < 3; ++i) {
    strain[i] = stretch[i] > 1.0 ? std::log(stretch[i]) : 0.0;
    largest = std::max(largest, strain[i]);
    fibre[i] = (ef2 * strain[i] + ef) * strain[i];
  }
  k1 = std::max(k1, 0.5 * ef + g + ef2 * largest);
  k2 = std::max(k2, ef / 3.0 + bulk + ef2 * largest);
  add_principal(fibre, v, sig);
}

void init_mat_cable(const double* prm, double& s1, double& s2) {
  s1 = 0.5 * slot(prm, cable::ef) + slot(prm, slot_shear_modulus);
  s2 = slot(prm, cable::ef) / 3.0 + slot(prm, slot_bulk_modulus);
}
