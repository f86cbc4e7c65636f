// The point update of material type 24 (*MAT_CREEP), written once for the
// host model (mat_creep) and the device unit: a power-law creep rate on the
// equivalent stress over a creep resistance that grows with the creep
// strain, integrated with a linearised midpoint rule, then plasticity with
// the yield stress A + B ep^n by a Newton iteration, adiabatic heating and
// the damage step of the damage property. The host evaluates its
// temperature curves before each call; a material with a curve keeps its
// stresses on the host.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/damage_point.h"
#include "materials/material_common.h"
#include "state/material_slots.h"

// Passes after which the plastic return keeps its last fraction.
inline constexpr int32_t creep_plastic_max_passes = 100;

namespace creep {

// Parameter slots (1 to 5: density, E, nu, damage and thermal IDs): the
// constants, then the records of their curves over temperature (0: none).
inline constexpr int32_t a = 7;  // A of the plastic power law A + B ep^n
inline constexpr int32_t b = 8;
inline constexpr int32_t n = 9;
inline constexpr int32_t c0 = 10;  // creep exponent
inline constexpr int32_t c1 = 11;  // creep resistance c1 + c2 ec + c3 ec^2
inline constexpr int32_t c2 = 12;
inline constexpr int32_t c3 = 13;
inline constexpr int32_t e_curve = 22;
inline constexpr int32_t nu_curve = 23;
inline constexpr int32_t a_curve = 27;  // the curves of A to c3: slots 27 to 33
inline constexpr int32_t b_curve = 28;
inline constexpr int32_t n_curve = 29;
inline constexpr int32_t c0_curve = 30;
inline constexpr int32_t c1_curve = 31;
inline constexpr int32_t c2_curve = 32;
inline constexpr int32_t c3_curve = 33;

// The slot of the curve of parameter slot k (E, nu, A .. c3).
inline constexpr int32_t curve_of(int32_t k) {
  return k == slot_youngs_modulus   ? e_curve
         : k == slot_poissons_ratio ? nu_curve
                                    : a_curve + (k - a);
}

// History words of a point (counted from 0), of history_length.
inline constexpr int32_t history_length = 14;
inline constexpr int32_t his_ep = 0;
inline constexpr int32_t his_creep_strain = 1;
inline constexpr int32_t his_last_stress = 2;
inline constexpr int32_t his_temperature = 3;
inline constexpr int32_t his_damage = 4;
inline constexpr int32_t his_damage2 = 5;
inline constexpr int32_t his_elastic_strain = 6;  // six words
inline constexpr int32_t his_initial_yield = 12;
inline constexpr int32_t his_volume_offset = 13;

// The constants of a point update: the law's values at the point's
// temperature.
struct PointConstants {
  double e = 0.0, nu = 0.0, a = 0.0, b = 0.0, n = 0.0, c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0;
  double density = 0.0, heat_capacity = 0.0, work_conversion = 0.0;
  double reference_temperature = 0.0, heat_expansion = 0.0;
  damage_point::Constants damage;
};

// The constants of a block without temperature curves.
inline PointConstants point_constants(const double* prm) {
  PointConstants r;
  r.e = prm[slot_youngs_modulus - 1];
  r.nu = prm[slot_poissons_ratio - 1];
  r.a = prm[a - 1];
  r.b = prm[b - 1];
  r.n = prm[n - 1];
  r.c0 = prm[c0 - 1];
  r.c1 = prm[c1 - 1];
  r.c2 = prm[c2 - 1];
  r.c3 = prm[c3 - 1];
  r.density = prm[slot_density - 1];
  r.heat_capacity = prm[slot_heat_capacity - 1];
  r.work_conversion = prm[slot_work_conversion - 1];
  r.reference_temperature = prm[slot_reference_temperature - 1];
  r.heat_expansion = prm[slot_heat_expansion - 1];
  r.damage = damage_point::constants(prm);
  return r;
}

// Whether a block has a temperature curve (of E, nu, A to c3 or of the
// heat expansion).
inline bool has_curves(const double* prm) {
  for (const int32_t k : {e_curve, nu_curve, a_curve, b_curve, n_curve, c0_curve, c1_curve,
                          c2_curve, c3_curve, slot_heat_expansion_curve})
    if (std::lround(prm[k - 1]) != 0) return true;
  return false;
}

// The plastic fraction a of the estimate (u - s0) / 3G at which
// A + B (ep + a e0)^n = u - a (u - s0), by Newton passes (counted in
// passes, at most creep_plastic_max_passes).
KESTOVA_HOST_DEVICE inline double plastic_fraction(double a_coef, double b_coef, double n,
                                                   double ep, double u, double g, int32_t& passes) {
  const double s0 = a_coef + b_coef * std::pow(ep, n);
  const double d = u - s0, e0 = d / (3.0 * g);
  double a = 1.0;
  passes = 0;
  while (passes < creep_plastic_max_passes) {
    ++passes;
    const double x = ep + a * e0;
    const double residual = a_coef + b_coef * std::pow(x, n) - u + a * d;
    if (std::fabs(residual) <= 0.001 * s0) break;
    double next = a - residual / (n * b_coef * e0 * std::pow(x, n - 1.0) + d);
    if (next < 0.0) next = 1e-4;
    if (next == a) break;
    a = next;
  }
  return a;
}

// What a point update gives back besides the stress and history.
struct PointResult {
  double shear_stiffness = 0.0;
  double bulk_stiffness = 0.0;
};

// One point: sig written from the elastic strain of the history advanced by
// the strain increment deps; eps the total strain; his the point's
// history; dt the step; thermal the thermal part of the volumetric strain
// at the point's temperature. damage(d, r, s, equivalent, p, eps,
// plastic_strain, increment, rate, temperature, ev) advances D and r; it is
// called for a material with a damage type only.
template <typename Damage>
KESTOVA_HOST_DEVICE inline PointResult point_update(const PointConstants& q, const double* eps,
                                                    const double* deps, double* sig, double* his,
                                                    double dt, double thermal, Damage damage) {
  PointResult out;
  double ep = his[his_ep];
  const double ec = his[his_creep_strain], sc = his[his_last_stress];
  double t = his[his_temperature], d = his[his_damage];
  const double g = q.e / (2.0 * (1.0 + q.nu)), k = q.e / (3.0 * (1.0 - 2.0 * q.nu));
  out.shear_stiffness = g;
  out.bulk_stiffness = k;
  const double ev = eps[0] + eps[1] + eps[2] + his[his_volume_offset] + thermal;
  const double p = -k * ev;
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  double* e0 = his + his_elastic_strain;
  double el[6] = {e0[0] + deps[0] - dv,  e0[1] + deps[1] - dv,  e0[2] + deps[2] - dv,
                  e0[3] + 0.5 * deps[3], e0[4] + 0.5 * deps[4], e0[5] + 0.5 * deps[5]};
  double s[6];
  for (int i = 0; i < 6; ++i) s[i] = 2.0 * g * el[i];
  double u = von_mises_of(s);
  if (u == 0.0) u = 1e-20;

  // Creep, semi-implicit in the stress. The factor stays within [0, 1]: a
  // creep step can relax the stress to zero but never reverse it. A creep
  // resistance of 0 or less (c1 <= 0) means no creep: its rate would be
  // the root of a negative number.
  const double y_lin = q.c1 + q.c2 * ec + q.c3 * ec * ec;
  const double y = (0.5 * q.c1 < y_lin) ? y_lin : 0.5 * q.c1;
  const double r = y > 0.0 ? std::pow(sc / y, q.c0) : 0.0;
  const double slope = sc > 0.0 ? q.c0 * r / sc : 0.0;
  double dec = dt * (r + 0.5 * (u - sc) * slope) / (1.0 + 1.5 * g * slope * dt);
  double fc = 1.0 - 3.0 * g * dec / u;
  if (fc < 0.0 || fc > 1.0) {
    fc = fc < 0.0 ? 0.0 : 1.0;
    dec = (1.0 - fc) * u / (3.0 * g);
  }
  u *= fc;

  double dep = 0.0, fp = 1.0;
  const double s0 = q.a + q.b * std::pow(ep, q.n);
  if (s0 < u) {
    int32_t passes = 0;
    const double a = plastic_fraction(q.a, q.b, q.n, ep, u, g, passes);
    const double diff = u - s0;
    dep = a * diff / (3.0 * g);
    ep += dep;
    fp = (u - a * diff) / u;
    u *= fp;
  }
  for (int i = 0; i < 6; ++i) {
    s[i] *= fc * fp;
    el[i] *= fc * fp;
  }
  if (q.damage.type != 0) {
    double rate = 0.0;
    damage(d, his[his_damage2], s, u, p, eps, ep, dep, rate, t, ev);
  }
  store_stress(s, p, sig);
  if (q.heat_capacity != 0.0)
    t += q.work_conversion * (dep + dec) * u / (q.density * q.heat_capacity);
  his[his_ep] = ep;
  his[his_creep_strain] = ec + dec;
  his[his_last_stress] = u;
  his[his_temperature] = t;
  his[his_damage] = d;
  for (int i = 0; i < 6; ++i) e0[i] = el[i];
  return out;
}

}  // namespace creep
