// The contact point search of the search thread when the search runs on the
// host: every contact point of every active contact face is evaluated
// against its previous master and its candidate list.
//
// Each point carries a distance budget: a point found far from all its
// candidates keeps the smallest such distance, the budget shrinks every step
// by the motion bound of the step, and the point is not examined again until
// it is used up; each candidate slot keeps its own distance, shrunk the same
// way. Candidates facing the point (normals at least 135 degrees apart) are
// tried in a first pass, the others in a second. A mark per contact face
// keeps every (point, face) pair to one evaluation per step. Around the
// point loop the search resets and finishes the per-step results: nodal
// pressure and friction sums, mass-scaling demand and added contact mass,
// the definitions' sums and their critical contact time step.
//
// The points are searched face by face, in blocks of faces spread over a
// team of `team` threads (1: the calling thread alone). An evaluation
// changes only its own point's words at once; what it adds to faces, nodes
// and definitions is kept per block and added block by block in face
// order, while the search goes on (the node penetration records, whose
// push directions of the step before the search reads, once it is over),
// so the results are the same on any number of threads.
#pragma once

#include <cstdint>

// With age_first the ageing of the penetration records and offsets
// (age_contact_history) runs first, in the same team region.
void contact_point_search_cpu(int32_t team = 1, bool age_first = false);
// The same search over the slots of the device search (at most four a
// point, as many as the device returned): it first waits for the device's
// results (gpu_contact_sync); a point's master is then the slot that holds
// its contact face, and each pair is evaluated with the device's projection
// of its slot.
void contact_point_search_gpu(int32_t team = 1, bool age_first = false);

// The second half of the damping work of the pairs in contact in the
// step, once the position update has moved the nodes: the damping force
// at t along the step's own relative displacement of the pair's two sides,
// halved, added to the damping work of the pair's definition. With the
// half booked by the search (the same force along the last step's relative
// displacement) each step's force counts along the mean of the two
// displacements around t, as the step-centred kinetic energy sees it.
// Booked within the step, so nothing of it waits in a restart dump. True
// when any work was booked.
bool book_contact_damping_of_step();
