// A thread that must never end the process itself (a device worker, whose
// stop the main thread finishes) sets exit_program_on_this_thread:
// exit_program on that thread calls it with the code instead of ending the
// process. It does not return.
#pragma once

#include <cstdint>

// Writer: each device worker thread, for itself, when it starts.
inline thread_local void (*exit_program_on_this_thread)(int32_t code) = nullptr;
