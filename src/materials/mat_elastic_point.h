// The point update of material type 1 (*MAT_ELASTIC), written once for the
// host model (mat_elastic) and the device unit: isotropic elasticity from
// the total strain with an optional nonlinear shear response, a viscous
// stress on a filtered strain rate, a pressure cut-off, damping of
// unloading, thermal expansion and the damage step of the damage property.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/damage_point.h"
#include "materials/material_common.h"
#include "state/material_slots.h"

namespace elastic {

// Parameter slots (1 to 3 and 4, 5: density, E, nu, damage and thermal IDs).
inline constexpr int32_t a = 7;      // shear stiffening, linear term
inline constexpr int32_t b = 8;      // shear stiffening, quadratic term
inline constexpr int32_t c = 9;      // viscosity of the viscous stress
inline constexpr int32_t cdec = 10;  // time constant of the strain-rate filter
inline constexpr int32_t damp = 11;  // share of the stress taken away in unloading
inline constexpr int32_t pc = 12;    // pressure cut-off

// History words of a point (counted from 0), of history_length.
inline constexpr int32_t history_length = 10;
inline constexpr int32_t his_rate = 0;  // six filtered strain rates
inline constexpr int32_t his_temperature = 6;
inline constexpr int32_t his_damage = 7;
inline constexpr int32_t his_damage2 = 8;  // the damage model's second value

// The constants of a point update, taken from the parameter block.
struct PointConstants {
  double g = 0.0, k = 0.0;
  double a = 0.0, b = 0.0, c = 0.0, cdec = 0.0, damp = 0.0, pc = 0.0;
  double reference_temperature = 0.0, heat_expansion = 0.0;
  damage_point::Constants damage;
};

inline PointConstants point_constants(const double* prm) {
  PointConstants r;
  r.g = prm[slot_shear_modulus - 1];
  r.k = prm[slot_bulk_modulus - 1];
  r.a = prm[a - 1];
  r.b = prm[b - 1];
  r.c = prm[c - 1];
  r.cdec = prm[cdec - 1];
  r.damp = prm[damp - 1];
  r.pc = prm[pc - 1];
  r.reference_temperature = prm[slot_reference_temperature - 1];
  r.heat_expansion = prm[slot_heat_expansion - 1];
  r.damage = damage_point::constants(prm);
  return r;
}

// What a point update gives back besides the stress and history.
struct PointResult {
  double shear_stiffness = 0.0;  // the tangent shear modulus
  double bulk_stiffness = 0.0;
  double decay = 0.0;    // the strain-rate filter factor (0 without the viscous stress)
  bool viscous = false;  // the viscous stress was formed (and decay set)
  bool failed = false;   // D reached 1 with erosion flag 1: the point is lost
};

// One point: sig overwritten from the total strain eps (engineering
// shears); deps the step's strain increment; his the point's history; dt
// the step. damage(d, r, s, equivalent, p, eps, ev) advances D and r with
// the deviator s, pressure p and the thermally corrected volumetric strain
// ev (no plastic strain: rate-driven increments vanish); it is called
// for a material with a damage type only.
template <typename Damage>
KESTOVA_HOST_DEVICE inline PointResult point_update(const PointConstants& m, const double* eps,
                                                    const double* deps, double* sig, double* his,
                                                    double dt, Damage damage) {
  PointResult out;
  const double ev_total = eps[0] + eps[1] + eps[2];
  const double e[6] = {eps[0] - ev_total / 3.0,
                       eps[1] - ev_total / 3.0,
                       eps[2] - ev_total / 3.0,
                       0.5 * eps[3],
                       0.5 * eps[4],
                       0.5 * eps[5]};
  const double q = 0.816497 * std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2] +
                                        2.0 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5]));
  // The temperature word is read only where it can act: a point without
  // thermal expansion leaves its history untouched (never read, never
  // paged in).
  const double ev = m.heat_expansion != 0.0
                        ? ev_total - (his[his_temperature] - m.reference_temperature) * m.heat_expansion
                        : ev_total;
  double p = -m.k * ev;
  if (m.pc != 0.0) p = p > m.pc ? p : m.pc;
  out.bulk_stiffness = m.k;
  double two_g = 2.0 * m.g;
  if (m.a != 0.0 || m.b != 0.0) {
    two_g = 2.0 * m.g * (1.0 + (m.a + m.b * q) * q);
    out.shear_stiffness = m.g * (1.0 + (2.0 * m.a + 3.0 * m.b * q) * q);
  } else {
    out.shear_stiffness = m.g;
  }
  for (int i = 0; i < 6; ++i) sig[i] = two_g * e[i];
  if (m.c != 0.0 && dt > 1e-20) {
    const double f = m.cdec != 0.0 ? std::exp(-dt / m.cdec) : 0.0;
    out.decay = f;
    out.viscous = true;
    double* rate = his + his_rate;
    for (int i = 0; i < 6; ++i) {
      rate[i] = f * rate[i] + (1.0 - f) * deps[i] / dt;
      sig[i] += (i < 3 ? m.c : 0.5 * m.c) * rate[i];
    }
  }
  double d = 0.0;
  if (m.damage.type != 0) {
    d = his[his_damage];
    double equivalent = 0.0;
    damage(d, his[his_damage2], sig, equivalent, p, eps, ev);
    if (d >= 1.0 && m.damage.erosion_flag <= 1) {
      for (int i = 0; i < 6; ++i) sig[i] = 0.0;
      p = failed_point_pressure(p);
      out.failed = m.damage.erosion_flag == 1;
    }
  }
  sig[0] -= p;
  sig[1] -= p;
  sig[2] -= p;
  if (m.damp != 0.0) {
    double power = 0.0;
    for (int i = 0; i < 6; ++i) power += sig[i] * deps[i];
    if (power < 0.0)
      for (int i = 0; i < 6; ++i) sig[i] *= 1.0 - m.damp;
  }
  // Without a damage property the damage word is neither read nor
  // written: a point that keeps nothing in its history never touches it,
  // and its memory is never taken.
  if (m.damage.type != 0) his[his_damage] = d;
  return out;
}

}  // namespace elastic
