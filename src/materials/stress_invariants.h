// Scalar stress measures for the result output, and the revival of a failed
// element for element activation.
#pragma once

#include <cstdint>

// From a single-precision stress (11, 22, 33, 12, 23, 13): 1 pressure, 2 von
// Mises q, 3..5 principal stresses (largest, middle, smallest), 6..8 their
// deviatoric values, 9 maximum shear, 10 triaxiality, 11 Lode parameter, 12
// Lode angle in degrees.
void principal_invariants_single(const float* stress, float* out);

// Raises the erosion flag of the step and sets the element's fail flag to 0
// (families 1..9; other codes change only the flag).
void clear_element_failure(int32_t element, int32_t family);
