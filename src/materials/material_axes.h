// Material axes of the orthotropic and fibre models.
//
// An integration point of such a model keeps its axes as nine history values:
// a 3x3 matrix in column order whose columns are material axes 1, 2 and 3 in
// global coordinates. Strains and stresses pass between global and material
// axes through rotate_sym_tensor (Q^T S Q into the axes, Q S Q^T back).
// Most types take the axes from the initial-direction commands; the
// composite damage and fibre-reinforced solids build them at set-up from the
// element's geometry and a given direction.
#pragma once

#include <cstdint>

#include "maths/vector_routines.h"
#include "platform/host_device.h"
#include "state/family_codes.h"

// Degrees to radians as the geometry-built axes convert their angle.
inline constexpr double axes_degree = 0.0174532925;

// Symmetric tensor (11, 22, 33, 12, 23, 13; tensor shears) into the axes of
// the column matrix q, and back into global axes; the third normal from the
// trace. Host and device code: the device units of the orthotropic models
// turn their points as the host models do.
KESTOVA_HOST_DEVICE inline void to_material_axes(const double s[6], const double q[9], double t[6]) {
  vector_detail::rotated_components(s, q, 1, false, t);
}
KESTOVA_HOST_DEVICE inline void to_global_axes(const double t[6], const double q[9], double s[6]) {
  vector_detail::rotated_components(t, q, 0, false, s);
}

// The largest face of a hexahedron given its eight corners: the face whose
// diagonal cross product is strictly longest (the first of ties, in the face
// order 1-5-8-4, 2-3-7-6, 1-2-6-5, 4-8-7-3, 1-4-3-2, 5-6-7-8), its unit
// normal turned to point from x0 towards the face, and its centroid.
// Returns the face number 1..6.
int32_t largest_hexahedron_face(const double corners[8][3], const double x0[3], double n[3],
                                double centroid[3]);

// Axes of a hexahedron from its largest face and a direction a (normalised
// here) turned by alpha (radians) about the face normal n:
// axis 1 = cos(alpha) c + sin(alpha) b, axis 2 = cos(alpha) b - sin(alpha) c,
// axis 3 = -n, with b = a x n (made a unit vector) and c = n x b.
void hexahedron_axes(const double corners[8][3], const double x0[3], const double a[3],
                     double alpha, double q[9]);

// Axes of any other element from a direction alone: a (normalised), a unit
// vector p perpendicular to it, and a x p.
void direction_axes(const double a[3], double q[9]);

// True for the hexahedral families (linear, quadratic, cubic).
inline bool is_hexahedron_family(int32_t family) {
  return family == family_hexl || family == family_hexq || family == family_hexc;
}

// The first eight node coordinates of element e of the family, from the
// node coordinate array (three per node).
void element_corners(int32_t e, int32_t family, const double* node_coord, double corners[8][3]);

// True when the first axis of a stored axis matrix is all zero: no
// direction was ever given to the point.
inline bool axes_missing(const double q[9]) {
  return q[0] == 0.0 && q[1] == 0.0 && q[2] == 0.0;
}

// The normal-stress stiffness of an orthotropic solid in its axes: the
// inverse of the symmetric compliance (11, 22, 33, 12, 23, 13), as the
// stiffness (11, 22, 33, 12, 23, 13).
void stiffness_of_compliance(const double compliance[6], double stiffness[6]);

// Stops the run: an orthotropic point has no material directions.
[[noreturn]] void stop_material_axes_missing();
