// The factor that turns a point volume into its share of the element's
// volume for the masses, per solid family and integration point: the
// full-precision rule weight over the stored one, and the exact det J over
// the one the stored point coordinates give (the cubic tetrahedron's add up
// to 0.99999). Point volumes times these sum to the volume of an
// undistorted element to round-off. The element phases keep the stored
// factors.
//
// The element tables compute the scales with the rest of a family's tables
// (elements/ip_tables.cpp); they are constants, so filling them again
// writes the same values.
#pragma once

#include <cstdint>

#include "state/family_codes.h"

// Per family code (1 to 9) and point (0-based); 0 until the family's tables
// are filled.
inline double exact_volume_scales[10][max_element_points] = {};

// Fills the tables of one family (code 1 to 9), scales included. The main
// program points it at the element tables; a look-up before the family's
// tables exist fills them through it.
inline void (*ip_family_tables_filler)(int32_t family) = nullptr;

// The scale of point `point` (1-based) of the family; 0 outside the rule.
double ip_exact_volume_scale(int32_t family, int32_t point);
