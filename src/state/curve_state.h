// Counts of the curve, function and table records.
#pragma once

#include <cstdint>

// Tabulated curves and analytic functions share one record list: the
// n_curves curve records first, then the n_functions function records.
// Writers: the curve table's set-up (numerics/curves/curve_setup.cpp) for
// the curves and functions, the set-up's curve phase (curve_storage) for
// the tables, once per model set-up; read by everything after.
inline int32_t n_curves = 0;
inline int32_t n_functions = 0;
inline int32_t n_tables = 0;

// Curves and functions with IDs above this, up to 100,000 more, come from
// material library text and material objects, whose texts number their own
// curves and functions from here on.
inline constexpr int32_t generated_id_base = 1000000;
