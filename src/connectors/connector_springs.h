// Connector springs (*CONNECTOR_SPRING) and the per-step forces of every
// entry of the spring lists (connector springs and tied entries).
//
// A connector spring joins two nodes by a point mass (half on each node), a
// stiffness (a constant or a function of the elongation), a damping (a ratio
// of critical damping or a function of the elongation rate), a failure force
// and a force direction flag (0 both ways, 1 tension only, 2 compression
// only; the damping acts in both). Tied entries take the automatic penalty
// stiffness 0.2 K / h^2, h the largest step seen, and carry nothing in the
// first step.
//
// Energies: energy_terms.spring_elastic_energy and spring_kinetic_energy
// (rebuilt every step) and energy_terms.spring_damping_energy (accumulated; in the
// restart dump). connector_time_step_limit is the smallest stable step of
// the springs, rebuilt every step.
#pragma once

#include <cstdint>

// Set-up: "[ SPRING CONNECTORS ]", entries 1 .. spring_count of the spring
// lists (grown here) and the spring masses on their nodes. Input errors are
// fatal: a repeated ID, an ID below 1, a node or function that does not
// exist, a mass of 0 or below.
void init_springs();

// The springs' kinetic energy at the start of a fresh run, from the
// initial velocities, so that the first row of "energy.out" carries it
// (elongations and tie forces are 0 then: nothing elastic to add).
void springs_initial_energy();

// Kinetic energy of the spring masses of the live entries, 1/2 u vs.vs +
// 1/2 u vm.vm over the group velocities. Given two velocity fields a and c
// (three values per node) it pairs them instead, 1/2 u a.c, as the
// step-centred kinetic energies of "energy.out" do; null fields take the
// nodes' current velocities.
double spring_kinetic_energy_of(const double* a, const double* c);

// Forces of all entries, failures, energies, the time-step limit and the
// rows of "spring.out".
void springs_step();
