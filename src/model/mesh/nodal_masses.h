// Lumped nodal masses of one element: its mass spread over its nodes with
// the lumping weights of its family (the same the nodal mass set-up uses, so
// that sums over elements give the masses the motion integrates), and the
// nodal share of the mass that mass scaling adds (factor f adds
// max(f, 1) - 1 times the element mass).
#pragma once

#include <cstdint>

// nodal and added hold element_node_count(family) values in the element's
// node order. Shells (family 100): a quarter per node, a triangle (node 4 =
// node 3) a third to each of its first three and none to the fourth; never
// an added mass. Any other family code writes nothing.
void element_nodal_masses(int32_t element, int32_t family, double* nodal, double* added);
