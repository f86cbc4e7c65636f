// The rebar work of every step: the truss forces (time loop, after the
// connector springs), the transfer of the rebar node forces and masses to
// the host elements through the bond-slip law (inside the nodal
// accelerations) and the rebar node velocities from their hosts (inside the
// velocity update). Rebar energies go to energy_terms: the elastic and
// kinetic energy afresh every step, the plastic work and the bond-slip
// energy accumulated over the run.
#pragma once

#include <cstdint>

// Axial stress, plastic strain and damage of a truss around a strain
// increment; plastic_increment is the plastic strain of this update.
struct RebarStressUpdate {
  double stress = 0.0;
  double plastic_strain = 0.0;
  double damage = 0.0;
  double plastic_increment = 0.0;
};

// The elasto-plastic return of one truss: the yield curve (curve index,
// none: elastic) at the plastic strain, the rate factor (1 + rate /
// eps0)^C when both are set, the damage of the tension plastic work over
// wc when wc is set.
RebarStressUpdate rebar_stress_update(const RebarStressUpdate& in, double strain_increment, double young,
                                      int32_t curve, double c, double eps0, double wc);

// Truss stresses and forces on their end nodes, bond directions and areas
// of the rebar nodes, kink moments; lowers connector_time_step_limit; a
// truss whose stable step falls below its part's erosion step is listed
// (code 1) and fails after this step.
void compute_rebar_forces();

// Bond law and transfer of each coupled rebar node's force and mass to its
// host's nodes; the node's own total mass becomes 0 for the step.
void apply_rebar_forces();

// Restores the added masses that apply_rebar_forces changed.
void release_rebar_added_mass();

// Bonded rebar nodes take their hosts' velocity; slipping ones keep their
// own velocity along the bar. Their kinetic energy is step-centred.
void update_rebar_kinematics();

// The same before the first step of a fresh run, the kinetic energy from
// the velocities alone.
void start_rebar_kinematics();

// Installs the three rebar calls of the nodal update (nodal_state.h) when
// the model has rebar trusses.
void install_rebar_nodal_calls();
