// Counts of the curve, function and table records.
#pragma once

#include <cstdint>

// Tabulated curves and analytic functions share one record list: the
// n_curves curve records first, then the n_functions function records.
inline int32_t n_curves = 0;
inline int32_t n_functions = 0;
inline int32_t n_tables = 0;
