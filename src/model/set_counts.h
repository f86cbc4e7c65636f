// Counts of the entity sets.
#pragma once

#include <cstdint>

inline int32_t n_element_sets = 0;
