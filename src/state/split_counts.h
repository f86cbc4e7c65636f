// Counters of element splitting.
#pragma once

#include <cstdint>

// Split-node groups; 0 when element splitting is off.
inline int32_t n_split_groups = 0;
// Set by the mesh set-up when split groups exist; for the whole run.
inline int32_t splitting_active = 0;
// Set when a paired face of a concrete material carries cohesive data.
inline int32_t cohesive_active = 0;

// Fragments of the fragment list (ip_frag_*); 0 until fragment detection
// is built.
inline int32_t fragment_count = 0;
