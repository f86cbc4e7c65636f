/*
 * Projects a point onto a triangle by solving a 3 by 3 system, then moves a foot that falls
 * outside to the nearest corner or edge point. Both face searches cut a face into one or two
 * triangles and run this projection on each. One ranks the results by the returned weighted
 * distance, the other by the plain distance to the point found. Coordinates, normals and
 * node-to-element lists come from the shared arrays ra and ia under 1-based numbers, so those
 * tables must be filled before either search runs.
 */
#include "mesh_edit/components/weld_projection.h"

#include <cmath>

#include "database/work_arrays.h"
#include "maths/vector_routines.h"

namespace {

constexpr double no_projection = 1e20;
constexpr int32_t face_words = 6;

// Widening before the multiplication matters: in 32 bits, 3 * (node - 1) would overflow for nodes
// above 715,827,883.
const double* node_x(int32_t node) { return &ra[ip_node_coord + 3 * int64_t{node - 1}]; }
int32_t face_node(int32_t face, int c) { return ia[ip_face_1 + face_words * int64_t{face - 1} + c]; }
bool triangle(int32_t face) { return face_node(face, 4) % 2 == 1; }
const double* face_normal(int32_t face) { return &ra[ip_face_norm + 3 * int64_t{face - 1}]; }

double det3(const double a[3], const double b[3], const double c[3]) {
  double axb[3];
  cross3(a, b, axb);
  return dot3(axb, c);
}

// The triangles of a face: one, or two for a quadrilateral (N1 N2 N3 and
// N1 N3 N4).
int triangles_of(int32_t face, int32_t corners[2][3]) {
  corners[0][0] = face_node(face, 0);
  corners[0][1] = face_node(face, 1);
  corners[0][2] = face_node(face, 2);
  if (triangle(face) || face_node(face, 3) == 0) return 1;
  corners[1][0] = face_node(face, 0);
  corners[1][1] = face_node(face, 2);
  corners[1][2] = face_node(face, 3);
  return 2;
}

// Compares the element list of the node with that of each face corner, so a face that merely
// touches one of the node's elements at a corner counts as well.
bool elements_shared(int32_t node, int32_t face) {
  for (int64_t p = ia[ip_node_ccon1 + node - 1]; p < ia[ip_node_ccon1 + node]; ++p) {
    const int32_t element = ia[ip_node_ccon2 + 2 * (p - 1)];
    for (int c = 0; c < 4; ++c) {
      int32_t other = face_node(face, c);
      // An empty fourth corner is replaced by the third, because node 0 would read in front of the
      // list starts.
      if (other == 0) other = face_node(face, 2);
      for (int64_t s = ia[ip_node_ccon1 + other - 1]; s < ia[ip_node_ccon1 + other]; ++s)
        if (ia[ip_node_ccon2 + 2 * (s - 1)] == element) return true;
    }
  }
  return false;
}

}  // namespace

double weld_project_point(const double a[3], const double b[3], const double c[3], const double p[3],
                          const double d[3], double q[3], double coef[3]) {
  const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double r[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  double n[3], length = 0.0;
  cross3(e1, e2, n);
  normalize3(n, length);
  const double det = det3(e1, e2, d);
  // A direction in the triangle's plane (or a triangle without area) has no
  // foot: no projection rather than a point at infinity.
  const double scale = std::sqrt(dot3(e1, e1) * dot3(e2, e2) * dot3(d, d));
  // The limit scales with the lengths of e1, e2 and d, so model units do not matter. The negated
  // comparison also catches a zero d and NaN.
  if (!(std::fabs(det) > 1e-12 * scale)) {
    for (int k = 0; k < 3; ++k) {
      q[k] = p[k];
      coef[k] = 0.0;
    }
    return no_projection;
  }
  // Cramer's rule on [e1 | e2 | d] (L, M, N) = p - a.
  const double l = det3(r, e2, d) / det, m = det3(e1, r, d) / det, nn = det3(e1, e2, r) / det;
  coef[0] = l;
  coef[1] = m;
  coef[2] = nn;
  // The foot equals p - N d. With a = (0,0,0), b = (1,0,0), c = (0,1,0), d = (0,0,1) and p =
  // (0.25,0.5,2), (L, M, N) is (0.25,0.5,2) and q is (0.25,0.5,0).
  for (int k = 0; k < 3; ++k) q[k] = a[k] + l * e1[k] + m * e2[k];
  double in_plane = 0.0;
  if (!(l + m <= 1.000001 && l >= -1e-6 && m >= -1e-6)) {
    // The foot lies outside: the nearest point of the boundary.
    const double* start[3] = {a, b, c};
    const double* end[3] = {b, c, a};
    double u[3][3], len[3], t[3];
    for (int e = 0; e < 3; ++e) {
      for (int k = 0; k < 3; ++k) u[e][k] = end[e][k] - start[e][k];
      normalize3(u[e], len[e]);
      const double rel[3] = {q[0] - start[e][0], q[1] - start[e][1], q[2] - start[e][2]};
      t[e] = len[e] > 0.0 ? dot3(rel, u[e]) / len[e] : 0.0;
    }
    in_plane = 1e10;
    const auto to_corner = [&](const double* corner) {
      const double rel[3] = {q[0] - corner[0], q[1] - corner[1], q[2] - corner[2]};
      in_plane = std::sqrt(dot3(rel, rel));
      for (int k = 0; k < 3; ++k) q[k] = corner[k];
    };
    if (t[0] <= 0.0 && t[2] >= 1.0) {
      to_corner(a);
    } else if (t[1] <= 0.0 && t[0] >= 1.0) {
      to_corner(b);
    } else if (t[2] <= 0.0 && t[1] >= 1.0) {
      to_corner(c);
    } else {
      // The loop overwrites q, so the edge tests work on a copy of the foot.
      double foot[3] = {q[0], q[1], q[2]};
      for (int e = 0; e < 3; ++e) {
        if (t[e] < 0.0 || t[e] > 1.0) continue;
        const double rel[3] = {foot[0] - start[e][0], foot[1] - start[e][1], foot[2] - start[e][2]};
        double side[3];
        cross3(rel, u[e], side);
        // A negative value puts the foot on the inner side of this edge. Edges and n follow the
        // same corner order, so either winding works.
        if (dot3(side, n) < 0.0) continue;
        in_plane = std::sqrt(dot3(side, side));
        for (int k = 0; k < 3; ++k) q[k] = start[e][k] + t[e] * (end[e][k] - start[e][k]);
      }
    }
  }
  // The factor 10 favours faces hit inside: a foot 1 outside at height 0 gives 3.16 and loses to
  // an inside hit at height 3.
  return std::sqrt(nn * nn + 10.0 * in_plane * in_plane);
}

void weld_nearest_face(const std::vector<int32_t>& candidates, const double fixed[3], bool use_fixed,
                       const double test[3], int32_t mode, double threshold, const double p[3], double q[3],
                       int32_t& face) {
  double best = no_projection;
  face = 0;
  for (int k = 0; k < 3; ++k) q[k] = p[k];
  for (int32_t f : candidates) {
    const double s = dot3(face_normal(f), test);
    // A mode other than 1 or 2 rejects every face, which leaves face 0 and q = p.
    if (mode == 1 ? !(s > threshold) : (mode == 2 ? !(s < threshold) : true)) continue;
    const double* d = use_fixed ? fixed : face_normal(f);
    int32_t corners[2][3];
    const int count = triangles_of(f, corners);
    for (int t = 0; t < count; ++t) {
      double foot[3], coef[3];
      const double distance =
          weld_project_point(node_x(corners[t][0]), node_x(corners[t][1]), node_x(corners[t][2]), p, d, foot, coef);
      // Strictly less, so the earlier candidate wins a tie and a result of 1e20 is never taken.
      if (distance < best) {
        best = distance;
        face = f;
        for (int k = 0; k < 3; ++k) q[k] = foot[k];
      }
    }
  }
}

void weld_faces_near_node(const std::vector<int32_t>& candidates, int32_t node, const double p[3],
                          double max_distance, int32_t faces[5], double distances[5]) {
  for (int k = 0; k < 5; ++k) {
    faces[k] = 0;
    distances[k] = no_projection;
  }
  for (int32_t f : candidates) {
    if (elements_shared(node, f)) continue;
    int32_t corners[2][3];
    const int count = triangles_of(f, corners);
    double nearest = no_projection;
    for (int t = 0; t < count; ++t) {
      double foot[3], coef[3];
      weld_project_point(node_x(corners[t][0]), node_x(corners[t][1]), node_x(corners[t][2]), p, face_normal(f),
                         foot, coef);
      // Unweighted, unlike the returned value: height 3 and in-plane distance 4 give 5 here, not
      // 13.
      const double rel[3] = {foot[0] - p[0], foot[1] - p[1], foot[2] - p[2]};
      nearest = std::fmin(nearest, std::sqrt(dot3(rel, rel)));
    }
    if (nearest > max_distance) continue;
    // Unused slots hold 1e20 and are therefore filled first. Once all are taken, distances 2, 5,
    // 1, 4, 3 and a new 3.5 replace the 5 in place, so the slots are not sorted.
    int largest = 0;
    for (int k = 1; k < 5; ++k)
      if (distances[k] > distances[largest]) largest = k;
    if (nearest < distances[largest]) {
      distances[largest] = nearest;
      faces[largest] = f;
    }
  }
}
