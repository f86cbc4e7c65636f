// The undeformed state of every integration point before the first step:
// rotations and initial deformation gradients are the identity matrix,
// stretch tensors and their inverses the identity tensor.
#pragma once

#include <cstdint>

// Per-point 3x3 matrices (nine doubles, column order) of one quantity:
// 1.0 on the diagonal of every point of every element; the other entries
// keep their content. starts: the quantity's cached segment starts by family
// code 1..9 (entry 0 unused).
void set_identity_matrices(const int64_t* const starts[10]);

// Per-point symmetric tensors (six doubles, 11 22 33 12 23 13): 1.0 in the
// first three components of every point.
void set_identity_tensors(const int64_t* const starts[10]);

// The set-up's sequence: stretch tensors, inverse stretch tensors, initial
// deformation gradients, rotations.
void set_point_identities();
