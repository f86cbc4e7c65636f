/*
 * Wraps the shared two-network rubber update for the host and derives the chain constants it
 * relies on. Set-up must precede the first update.
 */
#include "materials/mat_eight_chain.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "state/run_control.h"

double inverse_langevin(double y) { return bergstrom_boyce::inverse_langevin_value(y); }

void mat_bergstrom_boyce(const double* eps, const double* deps, double* sig, const double* fmat,
                         double* his, const double* prm, double vol, double& k4, int32_t& nfail) {
  bool failed = false;
  const double relax = bergstrom_boyce::point_update(bergstrom_boyce::point_constants(prm), eps, deps, sig, fmat, his,
                                                     vol, time_step, failed);
  // Keeps the largest filter factor of the points passed through.
  k4 = std::max(k4, relax);
  if (failed) ++nfail;
}

void init_mat_bergstrom_boyce(double* prm, double* his, double& s1, double& s2, double& s3) {
  const double bulk = slot(prm, slot_bulk_modulus);
  s1 = 20.0 * slot(prm, slot_shear_modulus);
  s2 = bulk;
  namespace bb = bergstrom_boyce;
  s3 = std::max(slot(prm, bb::tau0), slot(prm, bb::b0)) /
       std::sqrt(2.0 * slot(prm, slot_density) * std::max(slot(prm, slot_youngs_modulus), bulk));
  const double lock = slot(prm, bb::lam_lock);
  // The chain at stretch 1; a locking stretch above 1 keeps the argument below 1, where the
  // approximation is capped.
  const double b = inverse_langevin(1.0 / lock);
  set_slot(prm, bb::b_ref, b);
  // Needs b from above, and depends on the locking stretch alone, so repeating set-up gives the
  // same value.
  set_slot(prm, bb::w0, lock * (b + lock * std::log(b / std::sinh(b))));
  his[bb::his_chain] = 1.0;
}
