/*
 * Hands the point to cable::point_update and merges the resulting stiffness into the caller's
 * running maxima.
 */
#include "materials/mat_cable.h"

#include <algorithm>

#include "materials/mat_cable_point.h"
#include "materials/material_common.h"

void mat_cable(const double* eps, const double* umat, double* sig, const double* prm, double& k1,
               double& k2) {
  double shear = 0.0, bulk = 0.0;
  cable::point_update(cable::point_constants(prm), eps, umat, sig, shear, bulk);
  k1 = std::max(k1, shear);
  k2 = std::max(k2, bulk);
}

void init_mat_cable(const double* prm, double& s1, double& s2) {
  // The stiffness point_update gives with no fibre stretched, where its Ef2 term is zero.
  s1 = 0.5 * slot(prm, cable::ef) + slot(prm, slot_shear_modulus);
  s2 = slot(prm, cable::ef) / 3.0 + slot(prm, slot_bulk_modulus);
}
