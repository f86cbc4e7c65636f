// Six nodal values interpolated to an integration point from the element's
// corner nodes alone, with the linear functions of the corners at the
// point's local coordinates: the volume coordinates of tetrahedra (0.25 at
// every corner of the one-point tetrahedron), the trilinear functions of
// hexahedra and the six-node wedge functions of prisms.
#pragma once

#include <cstdint>

// Corner weights of the point (4, 8 or 6 values); false for codes outside
// 1-9 or a point outside the family's rule.
bool corner_weights(int32_t family, int32_t point, double weights[8]);

void interpolate_tet_corners(int32_t family, int32_t point, const double corner_values[][6], double out[6]);
void interpolate_hex_corners(int32_t family, int32_t point, const double corner_values[][6], double out[6]);
void interpolate_prism_corners(int32_t family, int32_t point, const double corner_values[][6], double out[6]);

// The three above chosen by family.
void interpolate_corners(int32_t family, int32_t point, const double corner_values[][6], double out[6]);
