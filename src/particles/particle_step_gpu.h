// The host side of the device particle step: the hand-over of the particle
// domain to the GPU solver at set-up, and the burn of the high-explosive
// particles that have a burn curve, which the update runs after the device
// has stepped the particles.
#pragma once

#include <cstdint>
#include <functional>

#include "particles/particle_step.h"

// The GPU solver's entry that takes the particle domain over (its
// arguments: particles, contact slots a particle, curve records, SPH
// kernel ratio; box, upper corner of the current box, face codes; record
// count; sub-domain records, SPH-type groups, material parameters, slot
// states, energy ratios, soil constants, SPH-type constants, curve
// integers, curve values).
using ParticleHandOverEntry = void (*)(int32_t, int32_t, int32_t, double, void* const (&)[3],
                                       int32_t, void* const (&)[9]);

// Hands the particle domain over: the counts, the box (real words 1 to 6),
// the upper corner of the current box (words 10 to 12) and the face codes
// (integer words 20 to 25) copied out, the segments by address, the record
// count `particle_subdomain_count` (which holds the erosion reservations).
void particle_domain_to_gpu(ParticleHandOverEntry entry);

// Temperature of the gas around a particle from its thermal measure
// (squared speed in the run's units; c converts speeds to m/s): 0.029 kg/mol
// is the molar mass of air, 24.9435 three times the gas constant.
double gas_temperature(double thermal, double velocity_factor);

// The burn of one update. A high-explosive particle with a burn curve k
// (cinit 2), not detonated (fdet 0) and not yet burned (fraction f = cinit
// 3 above 0) burns once the gas around it is hotter than its ignition
// temperature (cinit 1) or its detonation time has come: the fraction
// dt / tau of it, tau = burn_time(k, temperature, unreacted radius), the
// rest at once when that is more than is left or tau is not positive. The
// share of the released velocity E_v (edet 1..3) and energy Q (edet 4)
// goes into the velocity and the internal energy; the radius moves from
// the unreacted (cinit 4) to the product radius (cinit 5) with the burned
// fraction; a particle burned out is activated at `time`. Returns 1 when
// any particle burned.
int32_t burn_high_explosive(const ParticleArrays& a, const float* thermal, double velocity_factor,
                            double time, double time_step,
                            const std::function<double(int32_t, double, double)>& burn_time);

// The burn time of burn curve k for a particle of unreacted radius r in
// gas at temperature T: the curve's value at `time`, with T and r as the
// temperature and radius of the expression language (what a burn function
// reads).
double burn_time(int32_t curve, double temperature, double radius, double time);

// The metres per second in one velocity unit of the run (what
// gas_temperature and the burn take as their velocity factor).
double metres_per_second_per_velocity_unit();

// The sums the host forms from the arrays the device step hands back, for
// the air and high-explosive particles in use: their kinetic and internal
// energies and the charge's unreleased energy, its unburned fraction
// (cinit 3) of what it releases (edet: Q + m |E_v|^2 / 2). Fixed blocks of
// particles on the team, added in block order: the same on any team.
struct GasStepSums {
  double kinetic_air = 0.0, internal_air = 0.0;
  double kinetic_he = 0.0, internal_he = 0.0;
  double chemical = 0.0;
};
GasStepSums gas_sums_after_device_step(const ParticleArrays& a);

// Gravity's work on the soil grains (kind 3) or the SPH-type particles
// (kind 4) over the device step's velocity update, as the host books it:
// m g . (v_before + v_after) / 2 over the mid-step, for particles active
// for the host, not clamped, with mass and held by no element. before:
// their velocities (4 floats a particle, as in the velocity segment)
// before the step.
double grain_gravity_work(const ParticleArrays& a, const float* before, double mid_step,
                          const double gravity[3], int32_t kind = 3);

// Hot-gas ignition after the device step: an unlit high-explosive particle
// in use with an ignition temperature (cinit 1) and no burn curve, around
// which the gas is hotter than that (its thermal measure, as the burn takes
// it), gets `time` as its detonation time, as a collision on the host
// lights it; the next update activates it. Returns the particles lit.
int32_t ignite_by_hot_gas(const ParticleArrays& a, const float* thermal, double velocity_factor,
                          double time);
