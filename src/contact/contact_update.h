// The per-step *CONTACT update of the main thread when the contact search
// runs on the host (contact_step_cpu), before the search thread starts.
//
// It clears the contact accumulators, runs face activation, measures how far
// the contact nodes moved in the step, fills the face-node and contact-point
// position buffers of the current and previous step, keeps the contact
// time-step bound at time 0, and decides when the candidate lists must be
// rebuilt. The lists work like neighbour lists with a skin: a margin is
// chosen at each rebuild from the motion and the mesh size, every step
// spends the largest node displacement of that step, and the lists are
// rebuilt when it is used up, when a definition's activation time is
// passed, or when the contact faces changed.
//
// Run-wide words of the first definition's records (named in
// state/contact_state.h): the cell ratio of the grid, the longest candidate
// list, the steps since the last rebuild, and the margin of the last
// rebuild (before the first: the first definition's max penetration
// offset). The contact time-step bound at time 0 and the motion bound of
// the step live in the run state (contact_start_step_bound,
// contact_motion_bound).
#pragma once

#include <cstdint>

#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "state/contact_state.h"

// The double buffers of face-node and contact-point positions swap roles
// every step: with an even count of time-step calls ip_csup_xf / ip_csup_xc
// hold the current step and ip_csup_xf0 / ip_csup_xc0 the previous one, with
// an odd count the other way round.
inline bool contact_buffers_swapped() { return (time_step_calls & 1) != 0; }
inline int64_t current_face_buffer() { return contact_buffers_swapped() ? ip_csup_xf0 : ip_csup_xf; }
inline int64_t previous_face_buffer() { return contact_buffers_swapped() ? ip_csup_xf : ip_csup_xf0; }
inline int64_t current_point_buffer() { return contact_buffers_swapped() ? ip_csup_xc0 : ip_csup_xc; }
inline int64_t previous_point_buffer() { return contact_buffers_swapped() ? ip_csup_xc : ip_csup_xc0; }

// Word k (1-based, contact_iword / contact_rword) of definition i's integer
// or real record.
inline int32_t& contact_idat(int32_t i, int32_t k) {
  return ia[ip_csup_idat + int64_t{contact_record_words} * (i - 1) + k - 1];
}
inline double& contact_rdat(int32_t i, int32_t k) {
  return ra[ip_csup_rdat + int64_t{contact_record_words} * (i - 1) + k - 1];
}
// The run-wide words, kept in the first definition's records.
inline int32_t& contact_cell_ratio() { return contact_idat(1, contact_iword::cell_ratio); }
inline int32_t& contact_longest_list() { return contact_idat(1, contact_iword::longest_list); }
inline int32_t& contact_steps_since_rebuild() { return contact_idat(1, contact_iword::steps_since_rebuild); }
inline double& contact_last_margin() { return contact_rdat(1, contact_rword::max_offset); }

void contact_step_cpu();

// In one team region: the nodal contact forces cleared; the displacements
// of the step of the contact nodes on the exterior that are not free
// (ip_csup_ndisp) and the motion bound (contact_motion_bound); the node
// positions of every exterior face into the current face buffer, the
// previous buffer too when the topology changed or at time 0; with
// `with_points` the contact points of each face as contact_point_positions
// forms them, while the face's slots are at hand. Returns the largest
// displacement length.
double contact_node_motion_and_face_nodes(bool with_points = false);
// The contact faces of the step, on either path: the parts' in-contact
// flags cleared, face activation, and at time 0 the contact time-step
// bound.
void contact_faces_of_step();
// The contact time-step bound of a step at time 0: the smallest
// 2 sqrt(m / (A k)) over the active faces (1e20 when no face has a
// stiffness). Shared with the device path.
double contact_time_step_bound();
// True in the step in which a *CONTACT definition's activation time is
// passed.
bool activation_time_passed();
// Current and previous position of every contact point of a face on the
// exterior, from its parent face's node slots in both buffers (the previous
// ones are those of the last call while the previous face buffer was not
// refilled).
void contact_point_positions();
