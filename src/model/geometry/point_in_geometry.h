// Point-in-geometry tests and the triangle distances of the surface code.
//
// The inside flag is only ever set to 1 by the single-object tests (a part
// object sets 0 or 1; seed objects leave it alone), so callers clear it
// before a fresh test. A tolerance widens the box, sphere and pipe tests;
// selections pass 0. Points are global; an object with a coordinate system
// (value 16 of its parameter block) is tested in that system's frame.
#pragma once

#include <cstdint>

// Type 0 (no object) puts every point inside; a combination is tested by
// its members, added and removed left to right; any other type as
// point_in_single_geometry.
void point_in_geometry(const double point[3], const double params[16], int32_t type,
                       int32_t& inside, double tolerance);

// The test of one object that is not a combination. Types 5, 8, 10 and
// codes outside 1 to 9 leave the flag as it is.
void point_in_single_geometry(const double point[3], const double params[16], int32_t type,
                              int32_t& inside, double tolerance);

// Ray axis code of the part test: 1 the ray runs along x (in-plane axes y,
// z), 2 along y (z, x), 3 along z (x, y).
struct RayAxes {
  int u, v, w;  // 0-based coordinate indices
};
inline constexpr RayAxes ray_axes[4] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 1}, {0, 1, 2}};

// Where the line through the point along the ray axis meets triangle A B C:
// when it does and the distance along the line is below best, best becomes
// that distance and signed_distance the distance signed negative on the
// side opposite to the right-hand normal of A, B, C.
void triangle_ray_distance(const double a[3], const double b[3], const double c[3],
                           const double point[3], double& signed_distance, double& best,
                           int32_t axis_code);

// Distance of p from triangle A B C as the nearest-face searches rank it:
// 0.999 |h| over the triangle (h the signed distance from its plane), the
// distance from the nearest edge beside it, or the distance from the nearest
// corner (less 0.001 h where two edges face away). When it is below best,
// best becomes it and plane_distance becomes h. A triangle without a normal
// changes nothing and gives 1e20.
double point_triangle_plane_distance(const double a[3], const double b[3], const double c[3],
                                     const double p[3], double& plane_distance, double& best);
