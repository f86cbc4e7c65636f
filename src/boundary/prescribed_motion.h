// Prescribed motion in every time step. The time loop calls
// prescribed_motion_step twice per step: phase 1 before the nodal
// accelerations (nodes of rigid bodies that carry records of their own are
// pulled along by forces), phase 2 after the accelerations and before the
// velocity and position update (the records of all other nodes overwrite
// velocity and acceleration components, the reactions are booked, symmetry
// planes hold their nodes and "prescribed.out" gets its rows). After either
// phase the *KWIL coordinate-file exchange runs when one is configured.
//
// Per-entry accumulators: ip_presc_data, presc_data_width doubles per
// *BC_MOTION entry, their words named presc_word (state/boundary_state.h).
#pragma once

#include <cstdint>

// rigid_body_nodes runs drive_rigid_body_nodes, prescribed_motion
// apply_prescribed_motion; each phase then does the coordinate-file exchange
// check.
enum class MotionPhase : int32_t { rigid_body_nodes = 1, prescribed_motion = 2 };
void prescribed_motion_step(MotionPhase phase);

// Phase 2: the node records, reactions, symmetry planes and history rows.
void apply_prescribed_motion();

// Phase 1: the per-step state that phase 2 relies on, and the pull forces
// that bring nodes of rigid bodies onto their prescribed targets.
void drive_rigid_body_nodes();

// The history row of every entry, format (e13.6, i10, 16e13.5): time, entry
// number, |F|, |M|, |u|, |v|, then F, M, u and v by component.
void write_prescribed_rows();
