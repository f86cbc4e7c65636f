// The one worker thread of a step that carries all *CONTACT definitions,
// started by the time loop after the main thread's contact update and
// joined before the contact forces are used. It ages the per-node
// penetration records, lets the stored penetration offsets decay, and runs
// the contact point search over all contact points.
//
// The thread evaluates friction and wear functions with its own evaluation
// context (a copy of the main thread's, taken by the contact update before
// the thread starts), so its contact variables never meet the variables that
// the main thread sets for its own evaluations meanwhile.
#pragma once

#include <cstdint>

// Body of the search thread; no arguments, all results in the model
// database.
void contact_search_thread();

// The ageing and decay steps: word 1 of each node's penetration record moves
// to word 2 and is cleared; the offsets of the points of every active face
// whose selecting distance word is 0 or less decay by 0.999 (see the
// conventions for faces beyond the point count).
void age_contact_history();

// Called by the contact update on the main thread, before the thread starts:
// the evaluation context the thread will start from.
void seed_contact_search_context();
