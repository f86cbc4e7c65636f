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
