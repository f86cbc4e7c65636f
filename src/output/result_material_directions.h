// The material directions of a result state: for every material whose type
// keeps directions, the current directions of each of its live solid
// elements, pushed forward by the deformation and averaged over the
// element's integration points. The result output rebuilds them before
// every state and hands them to the result database (blocks 1056, 1057).
#pragma once

#include <cstdint>

#include "output/result_state.h"

// Directions per element of material m (1-based): 3 for types 3, 6, 9 and
// 33; for type 26 its ply count (the nearest integer to its ply-count
// parameter, 0 to 7); for type 44 the number of its four fibre volume
// fractions that are above 0; 0 for every other type and for a type whose
// history keeps no direction block.
int32_t material_direction_count(int32_t m);

// Direction j (1-based) of element e of family f: at every point the
// direction vector is taken from the history (type 26: cos(angle j) a +
// sin(angle j) b with the point's axes a and b), multiplied by the point's
// deformation gradient (the initial one while the simulation time is 0)
// and normalised; the normalised sum is the element's direction. A zero
// vector stays zero.
void element_material_direction(int32_t e, int32_t f, int32_t j, double out[3]);

// The groups of all materials with directions, in material order; within a
// group the elements that have not failed, in user ID order.
MaterialDirections material_direction_arrays();
