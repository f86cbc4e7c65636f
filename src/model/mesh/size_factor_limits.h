// Size scale factors of the solid elements: the last value of each
// element's slice of ip_<f>_size_sf (2 values per tetrahedron, 4 per
// hexahedron, 3 per prism) limits the element size of the time step.
#pragma once

#include <cstdint>

// Lowers the element's factor to `factor`; a stored 0 counts as 1.
void limit_element_size_factor(int32_t element, int32_t family, double factor);

// Set-up: every solid element gets 0.7 when many of its corner nodes
// belong to no other element (3 or more of a tetrahedron, more than 4 of a
// hexahedron, more than 3 of a prism); a hexahedron in a layer one element
// thick (no corner shared by more than four elements) gets 0.85; every other
// element 1.
void limit_free_element_size_factors();

// During the run, after a crack has opened: the same limits with the
// elements around a node counted over the copies of its group that are
// still glued together, so that an element a crack has cut loose takes the
// step of a loose element. Factors only go down.
void limit_split_element_size_factors();
