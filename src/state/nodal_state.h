// Module state of the nodal phases of a step: the step sizes the velocity
// update uses, the work totals it books, the counts that select which
// per-step force arrays exist, and the largest nodal acceleration that the
// expression language asks for.
#pragma once

#include <cstdint>
#include <vector>

#include "state/physics_counts.h"

// 0.5 (previous_time_step + time_step): the interval a half-step velocity
// advances over; written by the velocity update, read by later phases.
// Writers: the velocity update, every step; the restart reader.
inline double velocity_time_step = 0.0;

// The work of the external forces and of the damping is booked in the
// energy ledger (state/energy_terms.h: external_work, damping_energy).
// The point forces' work over a step is the mean of the forces at its two
// ends times its displacement: the position update of the step from t
// books the force at t along half the last step's displacement and along
// half its own. The step-centred kinetic energy of the history rows then
// balances the work under a load that changes in time (a blast, a pressure
// curve), not only under a steady one. This is the first half booked by the
// latest update: the rows at t take it; the second belongs to the next row.
// Writers: the position update, every step.
inline double external_work_entering = 0.0;

// Largest |F| / m over the nodes with mass, computed by the acceleration
// phase when the expression language asks for it (amax_request).
// Writers: the acceleration phase, every step when amax_request is set; the restart reader.
inline double max_nodal_acceleration = 0.0;

// Body forces of the step (gravity and centrifugal loads), 3 per node: the
// load's acceleration at the node times the node's own lumped mass. They
// are forces on the nodal values themselves, not on the points of the
// higher-order nodes, so the acceleration phase adds them after the point
// forces have been spread along the interpolation lists, and the position
// update books their work with the nodal values' displacement (time step
// times velocity) and clears them. Empty until a body load is applied
// (node_body_force_rows, nodal_accelerations.h).
// Writers: the body loads, every step; the position update clears it.
inline std::vector<double> node_body_force;

// Number of *LOAD_DAMPING definitions; nonzero makes the acceleration phase
// add ip_node_dforce and the position update book and clear it.
// Writer: the *LOAD_DAMPING set-up; the restart reader.
inline int32_t mass_damping_count = 0;
// Tie failure records (merge_failure_record_count, nonzero makes
// ip_node_mforce take part) and SPR connectors (spr_connector_count) are
// counted by the set-up.
// 1: the prescribed-motion step left coordinates to impose this step.
// Writers: none but the restart dump's reader; the position update reads it.
inline int32_t prescribed_coordinates_pending = 0;
// 1: contact force blocks act on free nodes too.
// Writers: none but the restart dump's reader; the acceleration phase reads it.
inline int32_t contact_on_free_nodes = 0;
// Counts of later features; every path that needs them is count-0 here.
// Writer: the rebar set-up; the restart reader.
inline int32_t rebar_node_count = 0;
// Parts that hold rebar trusses (set by the rebar set-up).
// Writer: the rebar set-up; the restart reader.
inline int32_t rebar_part_count = 0;
// The rebar calls of the nodal update, installed by the rebar area when the
// model has rebar (null otherwise): the force and mass transfer to the host
// elements before the accelerations are formed, the removal of the hosts'
// rebar mass shares once they are, and the rebar node velocities after the
// velocity update.
// Writer: the rebar set-up (connectors/rebar_step.cpp), once.
inline void (*rebar_force_transfer)() = nullptr;
// Writer: the rebar set-up, once.
inline void (*rebar_mass_release)() = nullptr;
// Writer: the rebar set-up, once.
inline void (*rebar_kinematics)() = nullptr;

