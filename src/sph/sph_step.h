// The SPH step of every structural step: the particle-to-structure contact,
// gravity on the particles, one step of the module on the device, then the
// bookkeeping of the returned step (stable step, dissipated energy, forces
// cleared), the domain check and the work of gravity. The water-entry
// module may run subcycled, one fluid step every 20 structural steps.
#pragma once

#include <cstdint>
#include <vector>

// The time loop calls it in every step; nothing happens without particles.
void sph_step();

// Scratch of the step (sized once to the particles): each real active
// particle's kinetic and internal energy before the module's step, -1 for
// the others. A particle the module removes in the step (state 3) takes
// this energy out of the model: it is booked as removed energy, as the
// energy of elements switched off is, so that "energy.out" still balances.
inline std::vector<double> sph_energy_before_step;

// SPH gravity from the deck, at set-up: the global axis of the first
// *LOAD_GRAVITY and its curve value at time 0 (no *LOAD_GRAVITY: none). A
// second *LOAD_GRAVITY, or a local system on the first, stops the run with
// a "#E#" record under *LOAD_GRAVITY, exit code 1.
void sph_gravity_setup();

// Active (0) or inactive (1) by the domain geometry, for the real particles
// in neither of the states the module owns (2 held by an emitter, 3
// removed by the module); then the ghosts of inactive particles become
// inactive (a ghost is never made active here).
void sph_check_domain(int32_t domain_id);
