// Counts of the model held by the model database.
#pragma once

#include <cstdint>

#include "state/family_codes.h"

inline int32_t n_nodes = 0;
inline int32_t n_parts = 0;
inline int32_t n_materials = 0;
// Values per material in the parameter block ip_mat_parm.
inline constexpr int32_t mat_parm_width = 100;

// Elements per family, indexed by element family code 1..9 (entry 0 unused):
// tetl, hexl, tetq, hexq, tetc, hexc, pril, priq, pric.
inline int32_t element_count[10] = {};
