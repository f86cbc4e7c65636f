// Forces of the particle-to-structure contact: the penalty stiffness from
// the particle's and the face nodes' masses, damping, the tied pull-back,
// the reaction on the particle and its share on the face nodes, the sums of
// the step and the row of "sph_contact.out". The structure side of every
// contact is minus the particle side, node by node through the shape
// values at the contact point.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "sph/sph_contact_search.h"

// The five per-step sums and the deepest contact of one call.
struct SphContactStep {
  float force[3] = {};        // contact forces on the structure
  float elastic = 0.0f;       // sum of 0.5 k g^2
  float damping = 0.0f;       // damping work of the step
  double deepest = 0.0;       // largest penetration (0 without contact)
  int32_t deepest_particle = 0;
};

// Stiffness factor k0 = 0.1 x the particles' and the face's effective mass,
// and the time scale T; k = min(k0 / T^2, cap).
struct SphContactStiffness {
  double time_scale = 0.0;  // T = sph_contact_time_scale(...)
  double cap = 1e20;
};

// The penalty's time scale T of a step dt that follows a step dt_prev:
// the longest of the two steps and the contact time scale t_c. The
// stiffness 0.1 m / T^2 holds a resting particle at a depth that depends
// on T; a single step cut short (to meet the end time or an output time)
// keeps the stiffness of the step before, so that it does not kick the
// particles resting on a face: with T = dt alone, half the step would
// push them with four times their load.
double sph_contact_time_scale(double dt, double dt_prev, double t_c);

// Force stage of one contact (record t from the search). Adds the reaction
// to the particle's ip_sph_force, the shares N_k F to ip_node_force (and
// N_k F dt to ip_node_pforce) unless nodes is false, and the shares to
// node_sums (three per node, single precision) when given.
// A further face of the same particle (`further`, a corner's second or
// third face) leaves the particle's stored damping force, which belongs to
// its first face, alone, and books its damping work over the step from the
// force of this step.
void sph_contact_force_stage(const SphSearchStep& s, const SphContactStiffness& k, SphFaceTest& t,
                             SphContactStep& sums, bool nodes, float* node_sums, bool further = false);

// The contact of every particle with the structure for the step: search,
// forces, the run's contact energy totals and, when the history output is
// due, the row of "sph_contact.out" on row_file (its open stream; null: no
// row). Nothing happens without contact faces. Returns the sums of the step.
SphContactStep sph_structure_contact(std::FILE* row_file);

// The step's share of the run's energy ledger: the elastic energy is a
// state (this step's sum replaces the last), the damping work a flow (the
// step's work adds to the run's total since set-up).
void sph_book_contact_energies(const SphContactStep& s);

// The row (E13.4, I10, 6E13.4, I10) of the step.
std::string sph_contact_row(double time, const SphContactStep& s);

// The same while the fluid is subcycled (subcycles structural steps per
// fluid step, the fluid steps being those whose step_count is a multiple):
// particle forces start at 0 each step, T = max(dt, min(t_c, subcycles dt)),
// k at most the stiffness cap of the module records (0: 1e20); only fluid
// steps load the nodes, and they record the nodal forces in
// ip_sph_scyc_force, which every step between adds to the nodes again.
SphContactStep sph_structure_contact_subcycled(std::FILE* row_file, int32_t subcycles);
