// The exterior surface after erosion, activation or trimming: which faces
// are exterior and with which orientation, which elements own an exterior
// face, which nodes lie on the surface (ip_node_ext, which only grows) and
// which nodes are free (attached to no live solid element, shell, spring or
// active rebar truss).
#pragma once

#include <cstdint>

void rebuild_exterior_surface();

// Area of one face by quadrature over its shape functions, from the current
// coordinates.
void face_area_quadrature(int32_t face, double& area);

// Polynomial order of a family: 1 linear (shells too), 2 quadratic, 3 cubic.
int32_t family_order(int32_t family);
