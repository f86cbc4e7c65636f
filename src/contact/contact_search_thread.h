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
//
// On the host the same search runs on the main thread's team instead
// (contact_search_step), before the element phases: all the run's threads
// share it, where the one thread held the step back, and a run on one
// thread does it on that thread (see docs/performance.md). The thread is
// left to the device search and to the tests' stand-ins.
#pragma once

#include <cstdint>

#include "state/expression_state.h"

// Body of the search thread; no arguments, all results in the model
// database.
void contact_search_thread();

// The search of a step on a team of `team` threads (the calling thread
// alone with 1): the ageing and decay, then the contact point search.
void contact_search_step(int32_t team);

// The evaluation context the search starts from (see below).
const EvaluationContext& contact_search_context_seed();

// The ageing and decay steps: word 1 of each node's penetration record moves
// to word 2 and is cleared; the offsets of the points of every active face
// whose selecting distance word is 0 or less decay by 0.999 (see the
// conventions for faces beyond the point count). On at most `threads`
// threads of the caller's team.
void age_contact_history(int32_t threads = 1);
// The same as worksharing loops of the calling team with no barrier at the
// end (inside a parallel region; the whole of it on a thread outside one).
void age_contact_history_shared();

// Called by the contact update on the main thread, before the thread starts:
// the evaluation context the thread will start from.
void seed_contact_search_context();
