// The element families by reference shape, as the shape-function tests
// sort them: tetrahedra 1, 3 and 5, prisms from 7 on, hexahedra between.
#pragma once

namespace element_families {

constexpr double third = 1.0 / 3.0;

inline bool is_tetrahedron(int family) { return family == 1 || family == 3 || family == 5; }
inline bool is_prism(int family) { return family >= 7; }

}  // namespace element_families
