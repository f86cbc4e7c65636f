// Springback relaxation: with one *SPRINGBACK command the run goes on past
// the end time as a dynamic relaxation. At the first step past the end time
// every velocity is zeroed and the displacements are kept as the reference;
// from then on, every sample interval of simulation time, the largest nodal
// movement since that reference and the internal energy are sampled. Each
// 50 energy samples give a new damping factor C from the strongest
// oscillation of the internal energy; whenever the kinetic energy has fallen
// since the last sample the velocities are scaled by C. The relaxation ends
// (springback_active = 0) when the largest movement of the last six samples
// spreads by less than the tolerance, relative to the largest movement ever
// sampled; the time loop then ends the run at its next time advance.
//
// Command values (ip_sback_data, 20 doubles, the command's 8 reals first):
// 1 tolerance, 2 sample interval (0: every step), 3 damping factor C,
// 4 time since the last sample, 5 kinetic energy at the last sample,
// 6 started flag. Values 3 to 6 are the relaxation's working state.
#pragma once

#include <cstdint>

#include "state/springback_state.h"


// Model set-up: one *SPRINGBACK entry switches the relaxation on and builds
// ip_sback_data and ip_sback_coord; a second entry is a fatal input error.
void setup_springback();

// Restart set-up: without *SPRINGBACK in the restart deck the relaxation is
// off; a second entry is a fatal input error. With one, a relaxation the
// dumped run had on goes on where the dump left it (its reference, working
// values and samples come from the dump; the tolerance and the sample
// interval from the restart deck), else it is set up as in a fresh run.
void restart_springback();

// Called by the time loop every step, after the second prescribed-motion
// phase and before the velocity update. Nothing happens unless
// springback_active is 1 and the simulation time has reached the end time.
void springback_relaxation_step();

// The frequency index j* (0 to 50) of the strongest oscillation of n
// energy samples e[0..n-1] about their mean, and the amplitudes A_j into
// spectrum[j - 1], j = 1 to min(n, 50). 0 when every amplitude is 0.
int32_t springback_strongest_frequency(const double* e, int32_t n, double* spectrum);

// The damping factor of frequency index j: exp(-pi j / 10000).
double springback_damping_factor(int32_t j);

// 1 while the relaxation runs: springback_active is 1 and the simulation
// time has reached the end time.
bool springback_relaxation_running();
