// The equation-of-state pressure of one integration point with an artificial
// bulk viscosity in compression, and the energy bookkeeping of the stress
// update: stress work into the point energies and the part total, pressure
// work into the equation-of-state energies.
#pragma once

#include <cstdint>

// Equation-of-state types of the *EOS keywords.
inline constexpr int32_t eos_gruneisen = 1;
inline constexpr int32_t eos_polynomial = 2;
inline constexpr int32_t eos_tait = 3;
inline constexpr int32_t eos_jwl = 4;
inline constexpr int32_t eos_tillotson = 5;

// The equation-of-state types that the pressure update of solid elements
// evaluates: Gruneisen, polynomial and Tait. The JWL law burns from a
// detonation point, which solid elements do not have, and the Tillotson law
// has no form for them; a solid part with either stops at set-up.
inline bool eos_type_on_solids(int32_t type) {
  return type == eos_gruneisen || type == eos_polynomial || type == eos_tait;
}

// The equation-of-state pressure p and its tangent (isentropic) bulk
// modulus of a point at the relative volume v = V / V0 with the energy
// `energy` (the point's equation-of-state energy, an energy, not a density)
// and the point's volume. k is the material's bulk modulus (rho0 c0^2).
//   Gruneisen (S, Gamma, L):  mu = 1 - v; S = Gamma = 0: p = K ln(1 / v);
//     compression: p = K mu (1 - Gamma mu / 2) / (1 - S mu)^2 + Gamma E / V
//     (S mu capped at 0.99); expansion: p = K mu + Gamma E / V.
//   Polynomial (A, B, C): mu = 1 / v - 1;
//     p = K mu + A mu^2 + (B + C mu) E / V0.
//   Tait (gamma): p = (K / gamma) ((1 / v)^gamma - 1).
// Largest S mu that the Gruneisen compression branch uses (its divisor
// 1 - S mu vanishes at 1).
inline constexpr double max_shock_compression = 0.99;

struct EosState {
  double pressure = 0.0;
  double modulus = 0.0;
};
EosState eos_pressure(int32_t type, const double* eos, double k, double v, double energy,
                      double volume);

// The coefficient Q = rho0 l (0.06 c + 1.5 l |r|) of the artificial bulk
// viscosity at the volumetric strain rate r (l the viscosity length, c the
// wave speed, rho0 the density).
double bulk_viscosity_coefficient(double rate, double length, double wave_speed, double density);
// The pressure Q |r| it adds in compression (r < 0); 0 in expansion.
double artificial_bulk_viscosity(double rate, double length, double wave_speed, double density);

// Replaces the mean stress of the point by the pressure of the part's
// equation of state of type eos_type (parameters eos) plus the bulk
// viscosity, stores it in eosdata[0], and raises k2 (bulk stiffness) and k3
// (bulk-viscosity term). A failed point (compression_only) carries no
// tension. Only the types of eos_type_on_solids reach here.
void pressure_bulk_viscosity(double* sig, const double* deps, double volume, double volume0,
                             int32_t eos_type, const double* eos, const double* prm,
                             double* eosdata, bool compression_only, double& k2, double& k3);

// Adds 0.5 sigma . deps x volume of count consecutive points to their
// energies and the sum to total; returns the new total. A point with a NaN
// among its twelve stress and increment values adds nothing.
double add_internal_energy(const double* stress, const double* deps, const double* volume,
                           float* energy, double& total, int64_t count);

// Pressure work -p x 0.5 tr(deps) x volume into the equation-of-state energy
// (eosdata[1]) of count consecutive points; nothing while eos_volume_work_active is 0.
void eos_volume_work(const double* deps, const double* volume, double* eosdata, int64_t count);
