// Counters of the contact pre-pass at model set-up.
#pragma once

#include <cstdint>

// Contact faces of the *CONTACT definitions.
inline int32_t n_contact_faces = 0;
// Collision slots kept per contact point (20, 50 or 30 by contact type).
inline int32_t contact_collision_slots = 0;
