// Counts of the entity sets.
#pragma once

#include <cstdint>

inline int32_t n_element_sets = 0;
inline int32_t n_part_sets = 0;

// 1 once the part sets defined by a geometry object hold their parts; they
// are filled after the geometry set-up, later than the member-line sets.
inline int32_t geometry_part_sets_built = 0;
