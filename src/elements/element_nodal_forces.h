// Nodal internal forces of one hexahedron, for the section output: the same
// integral as the internal-force kernels (sum over the points of
// V sigma grad N_a), for one element, with the Jacobian rebuilt from the
// current node coordinates, returned with a positive sign (the force the
// element exerts on its nodes). Three values (x, y, z) per element node, in
// the order of the element's node list. A failed element returns zeros; a
// rigid one is not skipped. A point whose Jacobian determinant is 0 adds
// nothing. Tetrahedra and prisms have no such routine.
#pragma once

#include <cstdint>

// Element index 1-based within its family. Return values carry nothing.
int32_t hexl_element_forces(int32_t element, double forces[24]);
int32_t hexq_element_forces(int32_t element, double forces[81]);
int32_t hexc_element_forces(int32_t element, double forces[192]);
