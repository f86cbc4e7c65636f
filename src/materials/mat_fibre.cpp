/*
 * Replaces the stress of an integration point by a mixture of an elastic-plastic matrix and one
 * fibre. init_mat_orthotropic_2 has to run first, as it stores the reference fibre direction that
 * the update stretches. The matrix stress advances step by step in the history, while the fibre
 * stress comes afresh from the deformation gradient. The history keeps the unmixed matrix stress,
 * so sig is output only.
 */
#include "materials/mat_fibre.h"

#include <algorithm>
#include <cmath>

#include "materials/material_axes.h"
#include "materials/material_common.h"
#include "materials/principal_directions.h"
#include "numerics/curves/curve_table.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"

void mat_orthotropic_2(const double* eps, const double* deps, double* sig, double* his,
                       const double* fmat, int32_t& nfail, const double* prm) {
  const double g = slot(prm, slot_shear_modulus), bulk = slot(prm, slot_bulk_modulus);
  fibre::History h(his);
  const int32_t curve = rounded(slot(prm, fibre::curve));
  double* matrix = h.matrix;
  // 1-2. Trial deviator and the pressure of the total strain.
  const double old_mean = (matrix[0] + matrix[1] + matrix[2]) / 3.0;
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  double s[6];
  // The stored matrix stress includes the pressure, so its mean comes off first; the shears below
  // take g, not 2 g, as deps holds engineering shears.
  for (int k = 0; k < 3; ++k) s[k] = matrix[k] - old_mean + 2.0 * g * (deps[k] - dv);
  for (int k = 3; k < 6; ++k) s[k] = matrix[k] + g * deps[k];
  const double p = -bulk * (eps[0] + eps[1] + eps[2]);
  // 3-4. Radial return with a secant estimate of the hardening.
  double& plastic = h.ep;
  double yield = 0.0;
  yield = load_curve_value(curve, plastic);
  const double q = vonmises_norm(s);
  double dp = 0.0;
  if (q > 1.0001 * yield) {
    const double excess = q - yield;
    const double dp0 = excess / (3.0 * g);
    double yield2 = 0.0;
    yield2 = load_curve_value(curve, plastic + dp0);
    // The curve is taken as straight between the two yields. With yield 100, q 130 and yield2 110,
    // t is 30 / 40 = 0.75 and the deviator shrinks to 107.5, which is the yield interpolated at
    // 0.75 dp0.
    const double t = excess / ((yield2 - yield) + excess);
    dp = dp0 * t;
    plastic += dp;
    const double scale = (q - t * excess) / q;
    for (double& x : s) x *= scale;
  }
  // 5. Ductile damage from the plastic work of the largest principal stress.
  double damage = h.damage;
  if (dp > 0.0 && slot(prm, fibre::wc) != 0.0) {
    double values[3];
    EIGVAL_3X3_SYMM(s, values);
    // Subtracting p turns the deviatoric value into the full principal stress; a compressive one
    // adds no damage.
    damage += std::max(values[0] - p, 0.0) * dp / slot(prm, fibre::wc);
    h.damage = std::min(damage, 1.0);
  }
  // 6. Matrix stress; no shear once fully damaged.
  for (int k = 0; k < 3; ++k) matrix[k] = s[k] - p;
  for (int k = 3; k < 6; ++k) matrix[k] = s[k];
  // The capped damage is read back as 1, so later steps clear the shears again and, with erode
  // set, count the point again.
  if (damage >= 1.0) {
    matrix[3] = matrix[4] = matrix[5] = 0.0;
    if (slot(prm, fibre::erode) != 0.0) ++nfail;
  }
  // 7. Fibre along the stretched reference direction.
  double fibre_stress = 0.0, n[3] = {};
  // Once the fibre has failed, n stays zero and the point keeps only the (1 - eta) share of the
  // matrix stress.
  if (h.fibre_failed < 1.0) {
    double r[9], u[6], uinv[6];
    POLAR_DECOMPOSITION(fmat, r, u, uinv);
    const double* a = h.direction;
    n[0] = u[0] * a[0] + u[3] * a[1] + u[5] * a[2];
    n[1] = u[3] * a[0] + u[1] * a[1] + u[4] * a[2];
    n[2] = u[5] * a[0] + u[4] * a[1] + u[2] * a[2];
    double stretch = 0.0;
    normalize3(n, stretch);
    fibre_stress = slot(prm, fibre::ef) * (stretch - 1.0);
    if (fibre_stress > slot(prm, fibre::sig_fail)) {
      h.fibre_failed = 1.0;
      fibre_stress = 0.0;
    }
  }
  // 8. Mixture.
  const double eta = slot(prm, fibre::eta);
  const double nn[6] = {n[0] * n[0], n[1] * n[1], n[2] * n[2], n[0] * n[1], n[1] * n[2], n[0] * n[2]};
  for (int k = 0; k < 6; ++k) sig[k] = (1.0 - eta) * matrix[k] + eta * fibre_stress * nn[k];
}

void init_mat_orthotropic_2(const double* prm, double* his, double* stiffness,
                            const double* node_coord, int32_t elem, int32_t fam) {
  const double x0[3] = {slot(prm, fibre::x0), slot(prm, fibre::x0 + 1), slot(prm, fibre::x0 + 2)};
  const double a[3] = {slot(prm, fibre::direction), slot(prm, fibre::direction + 1),
                       slot(prm, fibre::direction + 2)};
  double q[9];
  if (is_hexahedron_family(fam)) {
    double corners[8][3];
    element_corners(elem, fam, node_coord, corners);
    hexahedron_axes(corners, x0, a, slot(prm, fibre::alpha) * axes_degree, q);
  } else {
    direction_axes(a, q);
  }
  fibre::History h(his);
  for (int i = 0; i < 3; ++i) h.direction[i] = q[i];
  const double ef = slot(prm, fibre::ef), eta = slot(prm, fibre::eta);
  stiffness[0] = ef * eta / 2.0 + slot(prm, slot_shear_modulus) * (1.0 - eta);
  stiffness[1] = ef * eta / 3.0 + slot(prm, slot_bulk_modulus) * (1.0 - eta);
}
