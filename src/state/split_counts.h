// Counters of element splitting.
#pragma once

#include <cstdint>

// Split-node groups; 0 when element splitting is off. Writers: node
// duplication in the keyword data, the set-up's node phase (0 first).
inline int32_t n_split_groups = 0;
// Set by the split records' set-up when split groups exist; for the whole
// run.
// Writer: the split records' set-up.
inline int32_t splitting_active = 0;
// Set by the split records' set-up when a paired face of a concrete
// material carries cohesive data.
// Writer: the split records' set-up; the restart reader.
inline int32_t cohesive_active = 0;

// Fragments of the fragment list (ip_frag_*). Writer: the fragment search
// at result output times.
inline int32_t fragment_count = 0;
