/*
 * Connects the shared foam update to the host's curve lookup and damage models, which it receives
 * as callbacks. Set-up must copy the starting damage before the first update can advance it.
 */
#include "materials/mat_crushable_foam.h"

#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"
#include "state/run_control.h"

void mat_foam(const double* eps, const double* deps, double* sig, double esize, double* his,
              const double* prm, int32_t& nfail) {
  const foam::PointConstants q = foam::point_constants(prm);
  const bool failed = foam::point_update(
      q, eps, deps, sig, esize, his, time_step,
      [&](double x) { return load_curve_value(q.curve, x); },
      [&](double& d, double& r, double* s, double& equivalent, double p, const double* e,
          double plastic_strain, double increment, double& rate, double temperature, double ev) {
        // The foam keeps no material axes: the damage models measure along
        // the global ones.
        material_damage(prm, d, r, s, equivalent, p, e, plastic_strain, increment, rate, temperature,
                        ev, global_axes);
      });
  // A fully damaged point under erosion flag 1 is reported at every call, not just when it fails.
  if (failed) ++nfail;
}

void init_mat_foam(double* his) {
  foam::History h(his);
  h.initial_damage = h.damage;
}
