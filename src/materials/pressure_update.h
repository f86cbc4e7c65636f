// The equation-of-state pressure of one integration point with an artificial
// bulk viscosity in compression, and the energy bookkeeping of the stress
// update: stress work into the point energies and the part total, pressure
// work into the equation-of-state energies.
#pragma once

#include <cstdint>

// Replaces the mean stress of the point by the equation-of-state pressure
// (Gruneisen form from the first three equation-of-state parameters S,
// Gamma, L) plus the bulk viscosity, stores it in eosdata[0], and raises k2
// (bulk stiffness) and k3 (bulk-viscosity term). S mu is capped at 0.99.
void pressure_bulk_viscosity(double* sig, const double* deps, double volume, double volume0,
                             const double* eos, const double* prm, double* eosdata, double& k2,
                             double& k3);

// Largest S mu that the compression branch uses (its divisor 1 - S mu
// vanishes at 1).
inline constexpr double max_shock_compression = 0.99;

// Adds 0.5 sigma . deps x volume of count consecutive points to their
// energies and the sum to total; returns the new total. A point with a NaN
// among its twelve stress and increment values adds nothing.
double add_internal_energy(const double* stress, const double* deps, const double* volume,
                           float* energy, double& total, int64_t count);

// Pressure work -p x 0.5 tr(deps) x volume into the equation-of-state energy
// (eosdata[1]) of count consecutive points; nothing while eos_work_active is 0.
void eos_volume_work(const double* deps, const double* volume, double* eosdata, int64_t count);
