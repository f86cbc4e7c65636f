// Part output and element energies: the per-part sums (mass, kinetic
// energies, momentum, centre of gravity, volume, elastic energy, spin) in
// the part records, the rows of "part.out" and "energy.out", and the model
// totals the time loop reads (internal_energy_total, kinetic_energy_totals,
// eroded_mass_total).
//
// All sums run over the elements in family and index order, so the rows do
// not depend on the thread count.
#pragma once

#include "state/energy_terms.h"
#include "state/step_state.h"  // internal_energy_total, kinetic_energy_totals

#include <cstdint>

// kinetic_energy_totals: state/step_state.h.

// History output's entry: write_flag 1 forms the rows of "part.out" and
// "energy.out" (finish_part_output writes them), 0 only refreshes the part
// records and the model totals.
void write_part_output(int32_t write_flag);

// Fills the part records and the model totals; with write_flag 1 forms one
// row per part that has had mass, the TOTAL row, and the "energy.out" row,
// and holds them for finish_part_output.
void compute_part_energies(int32_t write_flag);

// Keeps the velocities that enter the velocity update when rows are held:
// the update's change of them gives the acceleration the kinetic energies
// of the rows take.
void hold_velocities_before_update();

// Keeps, when rows are held, the velocities of the rigid bodies' nodes that
// enter the rigid-body motion (which sets them to v(t + dt/2) before the
// velocity update); hold_velocities_before_update takes them for those
// nodes. Bodies that a prescribed motion drives in the step are left out,
// as prescribed nodes are.
void hold_rigid_body_velocities_before_motion();

// Writes the rows held by the history output of this step, once the
// velocity update has formed v(t + dt/2): their kinetic energies (part
// slots 13, 14 and 19, the added mass) become the step-centred
// 1/2 m v(t - dt/2).v(t + dt/2) (with the acceleration of the update taken
// over the last step's size when the size changes), and the energy balance
// takes the change.
// Velocities live at half steps, so this is the kinetic energy whose sum
// with the internal energy and the work the central-difference step
// conserves. Nothing when no rows are held.
void finish_part_output();

// Elastic (recoverable) energy of solid element `element` of family code
// `family` (1..9), by its material type.
double element_elastic_energy(int32_t element, int32_t family);
