// The equation-of-state pressure of one integration point with an artificial
// bulk viscosity in compression, and the energy bookkeeping of the stress
// update: stress work into the point energies and the part total, pressure
// work into the equation-of-state energies. The pressure laws themselves
// (eos_pressure) are shared with the device (maths/equation_of_state.h).
#pragma once

#include <cstdint>

#include "maths/equation_of_state.h"
#include "maths/stress_work.h"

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

// Adds the half of the stress work of the given end of the step
// (maths/stress_work.h: stress the one before the update for the start,
// after it for the end; volume the point's after the step's kinematics) of
// count consecutive points to their energies and the sum to total; returns
// the new total. A point with a NaN among its twelve stress and increment
// values adds nothing.
double add_internal_energy(const double* stress, const double* deps, const double* volume,
                           float* energy, double& total, int64_t count, StressWorkEnd end);

// Pressure work -p x 0.5 tr(deps) x volume into the equation-of-state energy
// (eosdata[1]) of count consecutive points; nothing while eos_volume_work_active is 0.
void eos_volume_work(const double* deps, const double* volume, double* eosdata, int64_t count);
