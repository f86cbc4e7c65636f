/*
 * Runs the shared creep and plasticity update on the host, with the constants taken at each
 * point's own temperature, and prepares points for their first step. Set-up has to come first,
 * because the update builds the stress from the elastic strain and volume offset that set-up
 * derives from the initial stress. Temperature links the steps: the value an update leaves in the
 * history selects the constants of the next one.
 */
#include "materials/mat_creep.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"
#include "state/run_control.h"

namespace {

// Parameter slot k at temperature t: its curve's value where it has one.
double parameter(const double* prm, int32_t k, double t) {
  // For example, n in slot 9 finds its curve in slot 27 + (9 - 7) = 29.
  return parameter_or_curve(prm, k, creep::curve_of(k), t);
}

}  // namespace

double creep_plastic_fraction(double a_coef, double b_coef, double n, double ep, double u, double g,
                              int32_t& passes) {
  return creep::plastic_fraction(a_coef, b_coef, n, ep, u, g, passes);
}

void mat_creep(const double* eps, const double* deps, double* sig, double* his, const double* prm,
               double& k1, double& k2) {
  // The law's values at the point's temperature (curves where given).
  const double t = his[creep::his_temperature];
  // These are raw slot values, so the nine that may have curves are replaced below.
  creep::PointConstants q = creep::point_constants(prm);
  q.e = parameter(prm, slot_youngs_modulus, t);
  q.nu = parameter(prm, slot_poissons_ratio, t);
  q.a = parameter(prm, creep::a, t);
  q.b = parameter(prm, creep::b, t);
  q.n = parameter(prm, creep::n, t);
  q.c0 = parameter(prm, creep::c0, t);
  q.c1 = parameter(prm, creep::c1, t);
  q.c2 = parameter(prm, creep::c2, t);
  q.c3 = parameter(prm, creep::c3, t);
  const creep::PointResult r =
      creep::point_update(q, eps, deps, sig, his, time_step, thermal_volumetric_strain(prm, t),
                          [&](double& d, double& state, const double* s, double& equivalent,
                              double p, const double* strain, double plastic_strain,
                              double increment, double& rate, double temperature, double ev) {
                            material_damage(prm, d, state, s, equivalent, p, strain, plastic_strain,
                                            increment, rate, temperature, ev, global_axes);
                          });
  // Raised but never lowered, so one pair can collect the maximum over several points.
  k1 = std::max(k1, r.shear_stiffness);
  k2 = std::max(k2, r.bulk_stiffness);
}

void init_mat_creep(double* prm, double* sig, double* his) {
  creep::History h(his);
  const double t = h.temperature;
  // c0 and c1 take their defaults where neither a value nor a curve is given.
  for (const int32_t k : {creep::c0, creep::c1})
    if (rounded(slot(prm, creep::curve_of(k))) == 0 && slot(prm, k) == 0.0)
      set_slot(prm, k, field_default(*field_of_slot(creep::fields, k), 1.0));
  const double e = parameter(prm, slot_youngs_modulus, t);
  const double nu = parameter(prm, slot_poissons_ratio, t);
  const double a_coef = parameter(prm, creep::a, t), b_coef = parameter(prm, creep::b, t),
               n = parameter(prm, creep::n, t);
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  bool stressed = false;
  for (int i = 0; i < 6; ++i) stressed = stressed || sig[i] != 0.0;
  if (stressed) {
    // Hooke's law inverted: a single stress of 100 with E = 1000 and nu = 0.3 gives strains 0.1,
    // -0.03 and -0.03. Their sum 0.04 times K = 833.3 is 33.3, the mean stress the update
    // reproduces at zero total and thermal strain.
    double normal[3];
    for (int i = 0; i < 3; ++i)
      normal[i] = (sig[i] - nu * (sig[(i + 1) % 3] + sig[(i + 2) % 3])) / e;
    const double sum = normal[0] + normal[1] + normal[2];
    h.volume_offset = sum;
    for (int i = 0; i < 3; ++i) h.elastic_strain[i] = normal[i] - sum / 3.0;
    // Stored as tensor shears, because the update multiplies all six words by 2 G.
    for (int i = 3; i < 6; ++i) h.elastic_strain[i] = sig[i] / (2.0 * g);
  } else {
    const double pre =
        -slot(prm, slot_heat_expansion) * (t - slot(prm, slot_reference_temperature)) * k;
    sig[0] = sig[1] = sig[2] = pre;
    for (int i = 0; i < 6; ++i) h.elastic_strain[i] = 0.0;
    h.volume_offset = 0.0;
  }
  h.initial_yield = a_coef + b_coef * std::pow(h.ep, n);
}
