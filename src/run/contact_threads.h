// The contact work of a step in worker threads beside the element phases of
// the main thread: one thread per legacy contact interface, or one search
// thread for all *CONTACT definitions (then the legacy interfaces get none).
// Each thread times itself; the longest time of the step goes to timer 6.
#pragma once

#include <cstdint>

#include "contact/contact_kinds.h"  // max_contact_threads, check_contact_kinds

// Starts the threads of the step and returns at once; the search of the
// *CONTACT definitions on the host runs on the main thread's team instead
// (the calling thread alone on one thread), before this returns
// (contact/contact_search_thread.h).
void start_worker_threads(const int32_t& legacy_count, const int32_t& search_count);
// Joins every thread started by the matching start, adds the longest thread
// time to the contact timer, and stops the run when a thread reported a
// fatal error.
void wait_worker_threads(const int32_t& legacy_count, const int32_t& search_count);

// The routine of a legacy interface's thread (1-based interface number),
// replaceable until legacy contact is built. The search thread runs
// contact_search_thread (contact/contact_search_thread.h) unless a test sets
// contact_search_thread_hook in its place.
inline void (*legacy_contact_thread)(int32_t interface_number) = nullptr;
inline void (*contact_search_thread_hook)() = nullptr;

// Whether the last step's search of the *CONTACT definitions ran on the
// main thread's team (not beside the element phases): the timing report
// then counts all of its time.
inline bool contact_search_on_team = false;

// Seconds measured by each thread of the last step (read after the join).
inline float contact_thread_times[max_contact_threads] = {};
