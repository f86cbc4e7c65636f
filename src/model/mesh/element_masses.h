// Element masses, lumped nodal masses and volumes, nodal radii and the
// element quality check, once the point volumes of the solids and the face
// areas are known.
#pragma once

#include <cstdint>

// Fills ip_<f>_mass, ip_shell_volume, ip_shell_mass, adds to ip_node_mass
// (the caller starts it at 0) and sets the first of the three ip_node_rad
// values per node to the nodal radius. Points of volume 0 or less fail their
// element; such elements, elements of no volume and badly shaped ones
// (0.001 V > A^1.5 for a face of area A) are listed in the attention file.
// A quadratic tetrahedron or prism, or a shell, of no volume is message 145.
void element_masses_and_quality_check();

// The largest nodal mass times this is the least nodal mass.
inline constexpr double least_nodal_mass_ratio = 1e-20;

// Type 29 only: history value 1 of every point becomes the material's
// density function at the centre of the corner nodes (parameter 1 without
// a function). Shells evaluate the value and store nothing.
void element_density_init(int32_t e, int32_t f);
