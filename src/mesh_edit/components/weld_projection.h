// Putting weld nodes onto the surfaces of the welded plates: projection of
// a point onto a triangle along a direction, the nearest face of a candidate
// list with a facing filter, and the faces nearest to a path node that do
// not belong to its own elements. They read the model's face table (corner
// nodes and type in ip_face_1, unit normals in ip_face_norm) and keep no
// state.
#pragma once

#include <cstdint>
#include <vector>

// Projects p onto the plane of triangle (a, b, c) along d: q the nearest
// point of the triangle found so (its boundary when the foot lies outside),
// coef the solution (L, M, N) of [b - a | c - a | d] (L, M, N) = p - a.
// Returns sqrt(N^2 + 10 c^2), c the in-plane distance from the foot to q;
// 1e20 (and q = p) when d lies in the triangle's plane (no foot).
double weld_project_point(const double a[3], const double b[3], const double c[3], const double p[3],
                          const double d[3], double q[3], double coef[3]);

// Over the candidate faces that pass the facing test (normal . test above
// threshold for mode 1, below it for mode 2), the best projection q of p
// along the fixed direction (use_fixed) or the face's own normal, and its
// face; face 0 and q = p when none projects.
void weld_nearest_face(const std::vector<int32_t>& candidates, const double fixed[3], bool use_fixed,
                       const double test[3], int32_t mode, double threshold, const double p[3], double q[3],
                       int32_t& face);

// Up to five candidate faces nearest to p (distance to the foot along their
// normal, at most max_distance) that share no element with node; unused
// slots hold face 0. Ordered as kept: a nearer face replaces the farthest.
void weld_faces_near_node(const std::vector<int32_t>& candidates, int32_t node, const double p[3],
                          double max_distance, int32_t faces[5], double distances[5]);
