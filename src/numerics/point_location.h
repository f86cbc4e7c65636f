// Local coordinates of a point in a solid element (the inverse of the
// element's position map), by a damped iteration along fixed directions
// taken from the corner nodes: the face normals of the corner tetrahedron,
// the centre Jacobian of the corner hexahedron, or two side-face normals
// and the axis of a prism. Each step costs one evaluation of the element
// point from the full shape functions and a few dot products.
//
// No success flag: the local coordinates reached are returned (converged,
// stopped once clearly outside, or out of steps) and the caller judges them
// against the element's bounds with a margin of its own. A degenerate
// element gives non-finite coordinates.
#pragma once

#include <cstdint>

// node_coords: the element's node coordinates, three doubles per node in the
// family's node order (all of its nodes). local: four doubles out, as in
// solid_shape.h; hexahedra leave the fourth 0. tol bounds the squared length
// of the undamped correction; 0 means 1e-6, and 1 or more takes no step (the
// start point is returned). A family code outside 1-9 returns the prism
// start point (1/3, 1/3, 1/3, 0) without stepping.
void locate_in_element_coords(int32_t family, const double* node_coords, const double point[3],
                              double local[4], double tol);
