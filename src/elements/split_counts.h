// Counters of element splitting.
#pragma once

#include <cstdint>

// Split-node groups; 0 when element splitting is off.
inline int32_t n_split_groups = 0;
