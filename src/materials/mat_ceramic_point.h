// The point update of material type 31 (*MAT_CERAMIC), written once for the
// host model (mat_ceramic) and the device unit: a cubic pressure law, a
// pressure-dependent strength that degrades from the intact to the failed
// surface with the plastic strain, dilatancy that adds bulking pressure,
// and a tensile spall damage from the material's damage model.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/mat_jh_ceramic_point.h"
#include "materials/material_common.h"
#include "state/material_slots.h"

namespace ceramic {

// Parameter slots (2: the deck's shear modulus, which the report turns into
// E and nu in slots 2 and 3 with the bulk modulus K1; the report attaches
// the brittle damage model of the spall in slots 80 to 85).
inline constexpr int32_t g = 2;
inline constexpr int32_t a0 = 7, b0 = 8;    // cohesion and pressure slope, intact
inline constexpr int32_t af = 9, bf = 10;   // cohesion and pressure slope, failed
inline constexpr int32_t eps_fail = 11;     // plastic strain at full failure
inline constexpr int32_t sig_spall = 12;    // spall strength
inline constexpr int32_t t_spall = 13;      // spall time constant
inline constexpr int32_t alpha_spall = 14;  // spall growth exponent
inline constexpr int32_t k1 = 15, k2 = 16, k3 = 17;  // pressure coefficients
inline constexpr int32_t beta = 18;         // dilatancy factor
inline constexpr int32_t kc = 19;           // fracture toughness of the spall
inline constexpr int32_t sig0_max = 20;     // strength cap, intact
inline constexpr int32_t sigf_max = 21;     // strength cap, failed
inline constexpr int32_t dilatancy_limit = 22;  // largest dilatant volumetric strain

// History words of a point (the layout of History in mat_ceramic.h).
inline constexpr int32_t history_length = 6;
inline constexpr int32_t his_plastic = 0;
inline constexpr int32_t his_dilatant = 1;
inline constexpr int32_t his_auxiliary = 2;
inline constexpr int32_t his_degradation = 3;
inline constexpr int32_t his_spall = 4;
inline constexpr int32_t his_damage = 5;

// The constants of a point update, taken from the parameter block; the
// damage parameters are those of the material's damage model (counted from
// 1, the first replaced by the point's spall strength at each call).
struct PointConstants {
  double shear = 0.0, k1 = 0.0, k2 = 0.0, k3 = 0.0;
  double a0 = 0.0, b0 = 0.0, af = 0.0, bf = 0.0, eps_fail = 0.0;
  double sig0_max = 0.0, sigf_max = 0.0, beta = 0.0, dilatancy_limit = 0.0, sig_spall = 0.0;
  double damage_parameters[10] = {};
};

inline PointConstants point_constants(const double* prm) {
  PointConstants q;
  q.shear = prm[slot_shear_modulus - 1];
  q.k1 = prm[k1 - 1];
  q.k2 = prm[k2 - 1];
  q.k3 = prm[k3 - 1];
  q.a0 = prm[a0 - 1];
  q.b0 = prm[b0 - 1];
  q.af = prm[af - 1];
  q.bf = prm[bf - 1];
  q.eps_fail = prm[eps_fail - 1];
  q.sig0_max = prm[sig0_max - 1];
  q.sigf_max = prm[sigf_max - 1];
  q.beta = prm[beta - 1];
  q.dilatancy_limit = prm[dilatancy_limit - 1];
  q.sig_spall = prm[sig_spall - 1];
  for (int i = 0; i < 9; ++i) q.damage_parameters[i + 1] = prm[slot_damage_parameters - 1 + i];
  return q;
}

// One point: the stress updated from the total strain eps and the
// increment deps (engineering shears) at the point volumes vol (now) and
// vol0 (initial); his the point's history; tangent gets the pressure law's
// tangent modulus. damage(par, d, r, s, equivalent, p, eps, ep, dep) is the
// damage model's step (par counted from 1, the spall strength first; d the
// spall damage, r the auxiliary value), capped as the erosion flag asks; it
// runs until the strength is fully degraded, along the global axes.
template <typename Damage>
KESTOVA_HOST_DEVICE inline void point_update(const PointConstants& q, const double* eps, const double* deps,
                                             double* sig, double* his, double vol, double vol0, double& tangent,
                                             Damage damage) {
  const double g = q.shear, k1 = q.k1;

  // Pressure law.
  const double mu = vol0 / vol - 1.0;
  const double p = ceramic_cubic_pressure(k1, q.k2, q.k3, mu, tangent);

  // Pressure with the bulking of the dilatant strain.
  double d = his[his_degradation];
  double pt = k1 * his[his_dilatant] + p;
  if (d == 1.0) pt = 0.0 < pt ? pt : 0.0;

  // Trial and strength.
  double s[6];
  deviatoric_trial(sig, deps, g, s);
  const double vm = von_mises_of(s);
  const double m = pt < 0.0 ? 0.0 : q.b0 * (1.0 - d) + q.bf * d;
  const double sy_surface = q.a0 * (1.0 - d) + q.af * d + m * pt;
  const double sy_cap = q.sig0_max * (1.0 - d) + q.sigf_max * d;
  const double sy = sy_cap < sy_surface ? sy_cap : sy_surface;

  // Dilatancy factor.
  double sfac;
  if (m * pt > 0.0) {
    const double ratio = k1 * vm / (3.0 * g * pt * m);
    sfac = ratio < q.beta ? ratio : q.beta;
  } else {
    sfac = 1.0 < q.beta ? 1.0 : q.beta;
  }

  // Plastic flow.
  double dep = 0.0;
  if (vm > sy) {
    if (his[his_dilatant] >= q.dilatancy_limit) sfac = 0.0;
    double u;
    if (pt > 0.0 && d < 1.0) {
      const double n = (q.af - q.a0 + (q.bf - q.b0) * pt) * m * sfac / (k1 * q.eps_fail) + 1.0 + m * m * sfac;
      const double floor_n = 1e-20 < n ? n : 1e-20;
      const double failed_surface = q.af + q.bf * pt;
      const double failed = q.sigf_max < failed_surface ? q.sigf_max : failed_surface;
      const double by_flow = (vm - sy) / floor_n, by_surface = vm - failed;
      u = by_surface < by_flow ? by_surface : by_flow;
    } else {
      u = (vm - sy) / (m * m * sfac + 1.0);
    }
    dep = u / (3.0 * g);
    his[his_plastic] += dep;
    const double f = 1.0 - u / vm;
    for (double& x : s) x *= f;
    const double x = m * sfac * u / k1;
    his[his_dilatant] += x;
    pt += k1 * x;
    const double share = his[his_plastic] / q.eps_fail;
    d = share < 1.0 ? share : 1.0;
  }

  // Spall damage, until the strength is fully degraded. The spall strength
  // of this point goes into a copy of the damage parameters: the material's
  // block is shared by the points that update in parallel.
  if (d != 1.0) {
    double par[10];
    for (int i = 0; i < 10; ++i) par[i] = q.damage_parameters[i];
    par[1] = q.sig_spall * (1.0 - d);
    double equivalent = vm;
    damage(par, his[his_spall], his[his_auxiliary], s, equivalent, pt, eps, his[his_plastic], dep);
    his[his_spall] = his[his_spall] < 1.0 ? his[his_spall] : 1.0;
  }

  // History and stress.
  his[his_degradation] = d;
  his[his_damage] = d < his[his_spall] ? his[his_spall] : d;
  store_stress(s, pt, sig);
}

}  // namespace ceramic
