// The one ledger of the model's energies: every subsystem that does work
// books its terms here in the phase where they arise, and the "energy.out"
// row and the TOTAL row of "part.out" (output/part_output.h) sum it. No
// history writer produces a value another file reads.
#pragma once

#include <cstddef>

// Energy of the structure contact (legacy interfaces, *CONTACT definitions
// and the rebar contact): the elastic energy of the step and the friction
// and damping work of the run, as the contact records hold them.
struct ContactEnergies {
  double elastic = 0.0;
  double friction = 0.0;
  double damping = 0.0;
};

// Energy accumulators of the subsystems, declared at the ground so that
// every subsystem that books a term reaches them; a subsystem not in the
// model leaves its terms 0. The kinetic energy of the *ADD_MASS mass is
// refreshed by every compute_part_energies call. docs/design.md maps each
// term to the phase that books it and the columns that read it.
//
// The terms up to `contact` are run state, kept in the restart dump as one
// block (energy_terms_dump_bytes); the terms from `contact` on are either
// kept in blocks of their own or booked anew in every step.
struct ModelEnergyTerms {
  double spring_elastic_energy = 0.0;
  double spring_kinetic_energy = 0.0;
  double glue_elastic_energy = 0.0;
  double glue_fracture_energy = 0.0;
  double spot_weld_elastic_energy = 0.0;
  double spot_weld_dissipated_energy = 0.0;
  double sph_viscosity_energy = 0.0;
  double fracture_energy = 0.0;
  // Work the cohesive split-face pairs hold outside their dissipation (the
  // rise to the softening floor and the secant branch), recomputed by
  // every cohesive step.
  double cohesive_elastic_energy = 0.0;
  // Energy that left the model with what was switched off or cut away:
  // elements of *ACTIVATE_ELEMENT, trimmed material, SPH particles that
  // the module removed at the speed limit.
  double deactivated_energy = 0.0;
  double rigid_body_kinetic_energy = 0.0;
  double added_mass_kinetic_energy = 0.0;
  double added_mass_total = 0.0;
  double added_mass_momentum[3] = {0.0, 0.0, 0.0};
  double added_mass_moment[3] = {0.0, 0.0, 0.0};
  // Rebar: the kinetic energy of the rebar nodes and the elastic energy of
  // the trusses of the last step, the plastic work and the bond-slip
  // energy accumulated over the run.
  double rebar_kinetic_energy = 0.0;
  double rebar_elastic_energy = 0.0;
  double rebar_plastic_work = 0.0;
  double rebar_bond_energy = 0.0;
  // Work of the thermal expansion that the heat loads add to the internal
  // energy of the points they heat (V alpha dT (p + 1/2 alpha K dT) a point),
  // accumulated over the run; energy.out's thermal work column carries it
  // with the heat, and the balance takes it out as work put in.
  double thermal_work = 0.0;
  // Discrete particles, booked by the particle update (and their set-up):
  // internal energy (kinetic plus internal energy of the gases, chemical,
  // soil and SPH-type terms), kinetic energy of the last update, the energy
  // that left across the boundary, and the work of the particle-structure
  // contact (friction, damping), accumulated over the run.
  double particle_internal_energy = 0.0;
  double particle_kinetic_energy = 0.0;
  double particle_flux_energy = 0.0;
  double particle_contact_friction_energy = 0.0;
  double particle_contact_damping_energy = 0.0;
  double powder_burn_unburned_energy = 0.0;
  // Kinetic energy of eroded elements that the particle erosion did not
  // hand on to new particles (no slot, no room, an exhausted range): it
  // stays in the eroded column, since the failed elements leave the sums.
  double perode_unconverted_energy = 0.0;
  double joint_elastic_energy = 0.0;
  double joint_dissipated_energy = 0.0;
  double spr_connector_energy = 0.0;
  // What the step-centred kinetic energy gains when the time step changes
  // (1/8 (dt_old^2 - dt_new^2) sum of m |a|^2 over the nodes, accumulated
  // over the run): a shift of the booking, not energy of the model; the
  // balance takes it out.
  double step_change_kinetic_shift = 0.0;
  // Work of the boundary constraints (symmetry planes, fixed directions,
  // prescribed motion, the speed cap), accumulated over the run: the energy
  // they put into the nodes, negative where they stop moving nodes. The
  // external work column carries it.
  double constraint_work = 0.0;
  // Kinetic energy that mass scaling gave moving nodes with the mass it
  // added, accumulated over the run; the artificial energy column carries
  // it with a minus sign (energy put in).
  double mass_scaling_kinetic_energy = 0.0;

  // Booked by book_contact_energies (contact/contact_energy_booking.h)
  // once the contact threads have joined, from the contact records; the
  // restart dump keeps it in a block of its own.
  ContactEnergies contact;
  // SPH-to-structure contact (booked by the SPH contact): the elastic
  // energy 1/2 k g^2 of the last SPH step and the damping work summed over
  // the steps since the SPH set-up, read with the contact elastic and
  // friction columns. The damping total is not in the restart dump (its
  // record keeps the layout of earlier dumps): a restart sums afresh.
  double sph_contact_elastic_energy = 0.0;
  double sph_contact_damping_work = 0.0;
  // Penalty energy stored in the cone contact at the last step (the elastic
  // energy of its springs, rebuilt every step from the positions, so not
  // restart state); it counts as contact elastic energy.
  double cone_contact_energy = 0.0;
  // Energy dissipated by the damping of the springs (connector springs and
  // tied entries), accumulated over the run; kept in a dump block of its
  // own.
  double spring_damping_energy = 0.0;

  // Run totals kept in dump blocks of their own, under their names:
  // Work of the external forces on the nodes (the position update, each
  // step: the mean of a force at the step's two ends along the step's
  // displacement) and on the rigid bodies (rigid-body motion, each step).
  double external_work = 0.0;
  // Energy taken out by damping: the mass damping work (the position update
  // books it) and the work of the stiffness damping stresses (booked where
  // they are formed).
  double damping_energy = 0.0;
  // Work of gravity on the discrete particles (the particle update, with the
  // mean of the velocities before and after it) and on the SPH particles
  // (the SPH step); the balance takes both out with the external work.
  double particle_gravity_work = 0.0;
  double sph_gravity_work = 0.0;
  // Heat put in by the surface and body heat loads, and the heat of the
  // prescribed temperature changes (the thermal-load phase).
  double total_heat_input = 0.0;
  double prescribed_heat_total = 0.0;

  // Booked anew every step from records the restart dump holds:
  // Linear mass scaling (*SMS_LINEAR), summed over its entries by the
  // scaling step (and by the restart set-up) from the entries' words 3 and
  // 4): the blend work of the last step and the relaxation term of the run.
  double sms_linear_blend_work = 0.0;
  double sms_linear_relaxation_energy = 0.0;
  // The SPR connectors' recoverable share of the work they took up: the
  // elastic energy of their secant at the current damage, summed over the
  // connectors by their step.
  double spr_elastic_energy = 0.0;

  // The contact elastic and friction columns of "energy.out": structure and
  // SPH contact (the cone contact joins the elastic column).
  double contact_elastic_column() const { return contact.elastic + sph_contact_elastic_energy; }
  double contact_friction_column() const { return contact.friction + sph_contact_damping_work; }
};
// Writers: every subsystem that does work, in its phase (docs/design.md, the energy map); the restart reader.
inline ModelEnergyTerms energy_terms;

// Bytes of the ledger's run-total block in the restart dump.
inline constexpr size_t energy_terms_dump_bytes = offsetof(ModelEnergyTerms, contact);
