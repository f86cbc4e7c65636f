// Identity start of the per-point matrices of the solid elements: before
// any initial state every point's rotation is the identity matrix (nine
// doubles, column order) and its stretch tensor the identity tensor (six
// doubles, order 11, 22, 33, 12, 23, 13). Only the diagonal is written; the
// other entries keep their (zero) content. Families without elements are
// skipped. The initial deformation gradients are not written: an element
// without its flag reads them as the identity (database/
// integration_point_state.h).
#pragma once

#include <cstdint>

#include "elements/element_kernels.h"

// The quantity is a member of the phase segment table, such as
// &element_kernels::PhaseSegments::rmat.
using PointQuantity = int64_t* element_kernels::PhaseSegments::*;
void set_identity_matrices(PointQuantity quantity);
void set_identity_tensors(PointQuantity quantity);

// The set-up's order: stretch tensors, rotations.
void set_identity_point_matrices();
