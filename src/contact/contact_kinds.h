// The two kinds of contact a model may hold, *CONTACT definitions (one
// search over all of them) and *CONTACT_LEGACY interfaces (one worker
// thread each), and the model set-up's check of them.
#pragma once

#include <cstdint>

// At most this many contact threads in one step; set-up refuses more legacy
// interfaces.
inline constexpr int32_t max_contact_threads = 200;

// Model set-up's check of the two contact kinds, with legacy_contact_count
// and contact_count set: with *CONTACT definitions only their search runs,
// and the legacy interfaces are ignored with a warning (screen and
// attention file); without them, more legacy interfaces than threads of a
// step is an input error at the first entry too many of *CONTACT_LEGACY
// (exit code 1).
void check_contact_kinds();
