/*
 * Host entry points of the model, which run the shared point templates in double precision. The
 * flow stress, rate search and point update each unpack the parameter block afresh, so they keep
 * nothing between calls. init_mat_za must come first, as it writes the athermal stress they read
 * back.
 */
#include "materials/mat_zerilli_armstrong.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "materials/yield_functions.h"
#include "state/run_control.h"

using namespace za;

double za_flow_stress(const double* prm, double ep, double t, double r) {
  return za::flow_stress<double>(za::point_constants(prm), ep, t, r);
}

int32_t za_rate_return(const double* prm, double g, double* s, double& equivalent, double t,
                       double& ep, double& estimate, double& increment) {
  za::PointConstants q = za::point_constants(prm);
  // The search divides the overstress by 3 g, so the caller's modulus replaces that of the block.
  q.g = g;
  return za::rate_return<double>(q, time_step, s, equivalent, t, ep, estimate, increment);
}

void mat_za(const double* eps, const double* deps, double* sig, double* his, const double* prm,
            int32_t& nfail) {
  const bool failed = za::point_update<double>(
      za::point_constants(prm), eps, deps, sig, his, time_step,
      [&](double& d, double& state, const double* s, double& equivalent, double p,
          const double* strain, double plastic_strain, double increment, double& rate,
          double temperature, double ev) {
        material_damage(prm, d, state, s, equivalent, p, strain, plastic_strain, increment, rate,
                        temperature, ev, global_axes);
      });
  if (failed) ++nfail;
}

void init_mat_za(double* prm, double* his, double& s1, double& s2) {
  // A point without an initial temperature starts at the reference
  // temperature of the thermal property, as the other metals do.
  za::History h(his);
  if (h.temperature == 0.0) h.temperature = slot(prm, slot_reference_temperature);
  // With sig_g = 100, k_h = 10 and a grain size of 4 this gives 100 + 10 / 2 = 105.
  set_slot(prm, athermal, slot(prm, sig_g) + slot(prm, k_h) / std::sqrt(slot(prm, grain_size)));
  // Needs the two values set just above; the B0 term is absent because it vanishes at zero plastic
  // strain.
  h.yield = slot(prm, athermal) + slot(prm, b_thermal) * std::exp(-slot(prm, beta0) * h.temperature);
  s1 = slot(prm, slot_shear_modulus);
  s2 = slot(prm, slot_bulk_modulus);
}
