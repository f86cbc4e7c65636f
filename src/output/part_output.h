// Part output and element energies: the per-part sums (mass, kinetic
// energies, momentum, centre of gravity, volume, elastic energy, spin) in
// the part records, the rows of "part.out" and "energy.out", and the model
// totals the time loop reads (internal_energy_total, kinetic_energy_totals,
// eroded_mass_total).
//
// All sums run over the elements in family and index order, so the rows do
// not depend on the thread count.
#pragma once

#include <cstdint>

// Kinetic energy of the deformable bodies: [0] physical plus non-physical,
// [1] its physical share. Refreshed by every compute_part_energies call.
inline double kinetic_energy_totals[2] = {0.0, 0.0};

// Energy accumulators that other subsystems keep and the "energy.out" row
// sums. The subsystems behind most of them (springs, glue, spot welds,
// joints, discrete particles, SPH, rebar, rigid bodies) are not in this
// build, so these stay 0; the kinetic energy of the *ADD_MASS mass is
// refreshed by every compute_part_energies call.
struct ModelEnergyTerms {
  double spring_elastic_energy = 0.0;
  double spring_kinetic_energy = 0.0;
  double glue_elastic_energy = 0.0;
  double glue_fracture_energy = 0.0;
  double spot_weld_elastic_energy = 0.0;
  double spot_weld_dissipated_energy = 0.0;
  double sph_viscosity_energy = 0.0;
  double fracture_energy = 0.0;
  double rigid_body_kinetic_energy = 0.0;
  double added_mass_kinetic_energy = 0.0;
  double added_mass_total = 0.0;
  double added_mass_momentum[3] = {0.0, 0.0, 0.0};
  double added_mass_moment[3] = {0.0, 0.0, 0.0};
  double rebar_plastic_work = 0.0;
  double thermal_work = 0.0;
  double particle_internal_energy = 0.0;
  double particle_kinetic_energy = 0.0;
  double particle_flux_energy = 0.0;
  double particle_contact_friction_energy = 0.0;
  double particle_contact_damping_energy = 0.0;
  double powder_burn_unburned_energy = 0.0;
  double joint_elastic_energy = 0.0;
  double joint_dissipated_energy = 0.0;
  double spr_connector_energy = 0.0;
};
inline ModelEnergyTerms energy_terms;
// Energy dissipated by the damping of the springs (connector springs and
// tied entries), accumulated over the run.
inline double spring_damping_energy = 0.0;
// 1 when a burning-powder material is present: its unburned energy enters
// the energy balance.
inline int32_t powder_burn_material_present = 0;

// History output's entry: write_flag 1 writes the rows of "part.out" and
// "energy.out", 0 only refreshes the part records and the model totals.
void write_part_output(int32_t write_flag);

// Fills the part records and the model totals; with write_flag 1 writes one
// row per part that has had mass, the TOTAL row, and the "energy.out" row.
void compute_part_energies(int32_t write_flag);

// Elastic (recoverable) energy of solid element `element` of family code
// `family` (1..9), by its material type.
double element_elastic_energy(int32_t element, int32_t family);
