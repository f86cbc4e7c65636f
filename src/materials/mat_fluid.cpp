/*
 * Rebuilds the stress of a fluid point from its total strain, strain increment and stored
 * temperature, without reading the old stress, and sets the matching thermal stress at the start.
 */
#include "materials/mat_fluid.h"

#include <algorithm>

#include "materials/material_common.h"
#include "state/run_control.h"

namespace {

double thermal_strain(const double* prm, double t) {
  return slot(prm, slot_heat_expansion) * (t - slot(prm, slot_reference_temperature));
}

}  // namespace

void mat_fluid(const double* eps, const double* deps, double* sig, double* his, const double* prm) {
  const double k = slot(prm, slot_bulk_modulus);
  const double trace = eps[0] + eps[1] + eps[2];
  double p = -k * (trace - thermal_strain(prm, fluid::History(his).temperature));
  const double cutoff = slot(prm, fluid::cutoff);
  // Pressure is positive in compression: with a cutoff of -5 a pressure of -8 becomes -5, while 0
  // sets no limit.
  if (cutoff != 0.0) p = std::max(p, cutoff);

  double s[6] = {};
  const double mu = slot(prm, fluid::viscosity);
  const double dt = time_step;
  // A vanishing step is left out, as dividing by it would turn round-off strain into huge
  // stresses.
  if (mu != 0.0 && dt > 1e-20) {
    // Newtonian: 2 mu D, the shear components mu times the engineering
    // shear rate.
    for (int i = 0; i < 3; ++i) s[i] = 2.0 * mu * deps[i] / dt;
    for (int i = 3; i < 6; ++i) s[i] = mu * deps[i] / dt;
  }
  const double g = slot(prm, fluid::shear);
  if (g != 0.0) {
    const double m = trace / 3.0;
    for (int i = 0; i < 3; ++i) s[i] += 2.0 * g * (eps[i] - m);
    for (int i = 3; i < 6; ++i) s[i] += g * eps[i];
  }
  store_stress(s, p, sig);
}

void init_mat_fluid(const double* prm, double* sig, double* his) {
  const double value =
      -slot(prm, slot_bulk_modulus) * thermal_strain(prm, fluid::History(his).temperature);
  sig[0] = sig[1] = sig[2] = value;
}
