// Counts of the entity sets.
#pragma once

#include <cstdint>

// Writers: the set-up's model phase (model_storage); the restart set-up
// counts the part sets of the restart deck.
inline int32_t n_element_sets = 0;
inline int32_t n_part_sets = 0;

// 1 once the part sets defined by a geometry object hold their parts; they
// are filled after the geometry set-up, later than the member-line sets.
// Writer: the set-up's model phase.
inline int32_t geometry_part_sets_built = 0;
