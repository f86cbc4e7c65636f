// Initial material directions of orthotropic, layered and fibre materials:
// three directions per integration point, nine history values from the
// type's his_pos_material_direction (0: the type keeps none).
#pragma once

#include <cstdint>

#include "database/command_codes.h"

inline constexpr int32_t material_directions_unit = 273;

// *INITIAL_MATERIAL_DIRECTION_WRAP and _VECTOR: per selected element a frame
// from a vector, the element's boundary face and an angle.
void init_material_direction();

// *INITIAL_STATE_TEXTURE: two vectors per node interpolated to the points of
// elements whose corners all have them; the third direction is their cross
// product. Unknown nodes are warnings and their lines are skipped.
void init_state_texture();

// Writes the nine values into the point's direction block; nothing for a
// type without one.
void store_ip_directions(int32_t element, int32_t family, int32_t point, const double d[9]);

// Unit vector from the point at local coordinates to the point 0.01 further
// along local face k's natural axis (+xi for 1, -xi for 2, +eta 3, -eta 4,
// +zeta 5, -zeta 6) of a hexahedron.
void through_thickness_direction(int32_t element, int32_t family, int32_t face, const double local[4],
                                 double out[3]);
