/*
 * Wraps the shared fabric point update for the host and prepares each point's fibre directions,
 * normal and element stiffness numbers.
 */
#include "materials/mat_fabric.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "state/run_control.h"

void fabric_fibre_stress(double ek, double e, double locking, double xi, double& s, double& w) {
  fabric::fibre_stress(ek, e, locking, xi, s, w);
}

void mat_fabric(const double* eps, const double* deps, double* sig, double* his, double vol,
                const double* prm, const double* umat, int32_t& nfail) {
  if (fabric::point_update<4>(fabric::point_constants(prm), eps, deps, sig, his, vol, umat, time_step, sim_time))
    ++nfail;
}

void init_mat_fabric(double* prm, double* his, double& s1, double& s2, double& s3) {
  fabric::History h(his);
  double* q = h.directions;  // the axis matrix before set-up
  // Copied first because the directions are written over the same words; a second set-up would
  // therefore take fibre directions for axes.
  double a[3] = {q[0], q[1], q[2]}, b[3] = {q[3], q[4], q[5]}, c[3] = {q[6], q[7], q[8]};
  if (a[0] == 0.0 && a[1] == 0.0 && a[2] == 0.0) {
    a[0] = b[1] = c[2] = 1.0;
    a[1] = a[2] = b[0] = b[2] = c[0] = c[1] = 0.0;
  }
  int32_t families = 0;
  for (int32_t k = 0; k < 4; ++k) {
    // At t = 0 the fibre runs along a, at t = pi/2 along b; absent families get a direction too.
    const double t = slot(prm, fabric::angle1 + k);
    for (int i = 0; i < 3; ++i) h.directions[3 * k + i] = std::cos(t) * a[i] + std::sin(t) * b[i];
    if (slot(prm, fabric::fraction1 + k) > 0.0) ++families;
  }
  for (int i = 0; i < 3; ++i) h.normal[i] = c[i];
  for (int k = 0; k < 4; ++k) h.last_strain[k] = 0.0;
  set_slot(prm, fabric::families, families);
  const double ef = slot(prm, fabric::e_f);
  s1 = ef / 2.0 + fabric::matrix_shear(prm);
  s2 = slot(prm, slot_bulk_modulus) + ef / 3.0;
  // The stiffer of matrix and fibre enters the root: E = 2 with ef = 8 uses 8.
  s3 = slot(prm, fabric::c) /
       std::sqrt(2.0 * slot(prm, slot_density) * std::max(slot(prm, slot_youngs_modulus), ef));
}
