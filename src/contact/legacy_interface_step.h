// The per-step work of one *CONTACT_LEGACY interface, run in the interface's
// own worker thread: the face grid of its master side, the tracking walk of
// each slave node across the master faces, the bucket search for new
// contact faces, the contact response and the interface's step results.
#pragma once

#include <cstdint>

// The body of interface i's thread (1-based): clears its contact-mass slice
// and runs the interface step with its slices, then its edge-to-edge
// contact.
void legacy_contact_thread_body(int32_t interface_number);

// One interface for the current step.
void legacy_interface_step(int32_t i);

// Takes the main thread's expression context for the threads of the step
// and gives every interface its list of the step's damping forces; called
// before they start.
void seed_legacy_contact_context();

// The second half of the damping and normal spring work of the
// interfaces' contacts in the step, once the position update has moved the
// nodes: each contact's damping and spring forces at t along the step's
// own relative displacement of the slave node against its face point,
// halved, added to the interface's damping work, and to its spring work
// and elastic energy. The interface step books the first half (the same
// forces along the last step's relative motion). Booked within the step,
// so nothing of it waits in a restart dump. True when any contact had a
// share.
bool book_legacy_damping_of_step();
