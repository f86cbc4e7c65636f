/*
 * Runs the two-phase steel on the host: set-up gives a point its phase fractions, starting stress
 * and starting temperatures, and the step passes the work to trip::point_update with properties
 * read from the host's curve table.
 */
#include "materials/mat_trip.h"

#include <algorithm>
#include <cmath>

#include "materials/material_common.h"
#include "numerics/curves/curve_table.h"

void mat_trip(const double* eps, const double* deps, double* sig, double* his, const double* prm,
              double& k1, double& k2) {
  const trip::PointResult r =
      trip::point_update(trip::point_constants(prm), eps, deps, sig, his,
                         [](int32_t record, double x) { return load_curve_value(record, x); });
  // The stiffnesses only grow here, so one pair k1, k2 can gather the largest values over several
  // points.
  k1 = std::max(k1, r.shear_stiffness);
  k2 = std::max(k2, r.bulk_stiffness);
}

void init_mat_trip(double* prm, double* sig, double* his, double& k1, double& k2) {
  trip::History hv(his);
  // Two zero fractions mean an unset history; fractions given beforehand are kept.
  if (hv.fa + hv.fm == 0.0) {
    hv.fm = slot(prm, trip::initial_fm);
    hv.fa = 1.0 - slot(prm, trip::initial_fm);
  }
  const double t = hv.temperature;
  const double e = parameter_or_curve(prm, slot_youngs_modulus, trip::e_curve, t);
  const double nu = parameter_or_curve(prm, slot_poissons_ratio, trip::nu_curve, t);
  const double alpha_a = parameter_or_curve(prm, trip::alpha_a, trip::alpha_a_curve, t),
               alpha_m = parameter_or_curve(prm, trip::alpha_m, trip::alpha_m_curve, t);
  const double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));
  hv.fa = std::min(hv.fa, trip_fraction_max);
  // A start of fm = 0 becomes 0.0001 beside fa = 0.9999, because point_update takes log(fm / (fm -
  // df)).
  hv.fm = std::max(hv.fm, trip_fraction_min);
  const double fa = hv.fa, fm = hv.fm;
  const double mean = mean_normal(sig);
  const double normal = -(fm * alpha_m + fa * alpha_a) * k *
                            (t - (fm * slot(prm, trip::tref_m) + fa * slot(prm, trip::tref_a))) -
                        mean;
  sig[0] = sig[1] = sig[2] = normal;
  k1 = std::max(k1, g);
  k2 = std::max(k2, k);
  hv.transformed_temperature = hv.lowest_temperature = t;
}
