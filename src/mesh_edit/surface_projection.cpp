/*
 * Finds where a point lies over a curved face by Newton iteration in three unknowns, two local
 * coordinates and the shift U. The residual is the shifted face point minus the given point, and
 * the matrix columns are the two tangents and the shift direction. Triangles start from their flat
 * corner plane, quadrilaterals from the values the caller left in the FaceProjection. Each pass
 * updates that struct in place, and projection_foot_point turns its shape values into coordinates.
 * project_to_node_faces tries the faces of a list this way and moves its point to a foot point.
 */
#include "mesh_edit/surface_projection.h"

#include <algorithm>
#include <cmath>

#include "database/element_topology.h"
#include "database/face_queries.h"
#include "maths/face_shape.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"

namespace {

// Nodes count from 1; the index is widened to 64 bits before the multiplication so that large node
// numbers cannot overflow it.
const double* at(const double* base, int32_t node) { return base + 3 * int64_t{node - 1}; }

void subtract(const double a[3], const double b[3], double c[3]) {
  for (int32_t k = 0; k < 3; ++k) c[k] = a[k] - b[k];
}

double length(const double a[3]) { return std::sqrt(dot3(a, a)); }

void unit(double a[3]) {
  double l = 0.0;
  normalize3(a, l);
}

// Sum over the face's nodes of weight times the node's vector.
void weighted_sum(const double* weights, int32_t count, const double shifted[16][3], double out[3]) {
  out[0] = out[1] = out[2] = 0.0;
  for (int32_t i = 0; i < count; ++i)
    for (int32_t k = 0; k < 3; ++k) out[k] += weights[i] * shifted[i][k];
}

// Marks the two distances only: local, shape and passes keep what the last step left in them.
void fail(FaceProjection& out) {
  out.normal_distance = projection_failed;
  out.distance = projection_failed;
}

}  // namespace

void normal_project_tri_face(const double* coords, const double point[3], const double* normals,
                             const int32_t* nodes, int32_t face_type, FaceProjection& out) {
  const int32_t count = face_type_node_count(face_type);
  std::fill(out.shape, out.shape + 16, 0.0);
  out.passes = 0;
  const double *x1 = at(coords, nodes[0]), *x2 = at(coords, nodes[1]), *x3 = at(coords, nodes[2]);
  double a1[3], a2[3], a3[3], nc[3];
  subtract(x2, x1, a1);
  subtract(x3, x2, a2);
  subtract(x1, x3, a3);
  // This product is twice the area long, so it gives at once the orientation for the turn-over
  // test, the area that scales the convergence test and the corner heights.
  cross3(a2, a3, nc);
  const double twice_area = length(nc);
  if (twice_area == 0.0) return fail(out);
  for (double& c : nc) c /= twice_area;
  const double area = 0.5 * twice_area;
  const double h1 = twice_area / length(a1), h2 = twice_area / length(a2), h3 = twice_area / length(a3);
  // Flat start: area coordinates and height over the corner plane.
  double across2[3], across3[3], p1[3], p2[3];
  cross3(nc, a2, across2);
  cross3(nc, a3, across3);
  unit(across2);
  unit(across3);
  subtract(point, x1, p1);
  subtract(point, x2, p2);
  double* L = out.local;
  // across2 points from side 2-3 towards corner 1, so L1 falls from 1 at that corner to 0 on the
  // side. With corners (0,0,0), (1,0,0), (0,1,0) and the point (0.25,0.25,0), the dot product over
  // h2 is -0.5 and L1 = 0.5; L2 and L3 both come out as 0.25.
  L[0] = 1.0 + dot3(across2, p1) / h2;
  L[1] = 1.0 + dot3(across3, p2) / h3;
  L[2] = 1.0 - L[0] - L[1];
  double U = dot3(nc, p1);
  out.normal_distance = U;
  // Outside the capture region there is no foot point to give.
  if (std::max({L[0], L[1], L[2]}) > 1.5 || std::min({L[0], L[1], L[2]}) < -0.5 || std::fabs(U) > std::max(h2, h3))
    return fail(out);
  const double h_max = std::max({h1, h2, h3});
  double shifted[16][3], plain[16][3], normal[16][3];
  // U is captured by reference, so this has to run again after each change of U and before shifted
  // is read.
  const auto shift = [&] {
    for (int32_t i = 0; i < count; ++i)
      for (int32_t k = 0; k < 3; ++k) shifted[i][k] = plain[i][k] + U * normal[i][k];
  };
  for (int32_t i = 0; i < count; ++i)
    for (int32_t k = 0; k < 3; ++k) {
      plain[i][k] = at(coords, nodes[i])[k];
      normal[i][k] = at(normals, nodes[i])[k];
    }
  shift();
  double derivs[20], values[10], s[3], r[3];
  face_shape_derivs_tri(values, derivs, L, face_type);
  std::copy(values, values + 10, out.shape);
  weighted_sum(values, count, shifted, s);
  subtract(s, point, r);
  for (int32_t pass = 1;; ++pass) {
    out.passes = pass;
    double t1[3], t2[3], d[3], delta[3];
    // L3 depends on L1 and L2, so two tangents are enough; the derivatives for the second start at
    // entry 10.
    weighted_sum(derivs, count, shifted, t1);
    weighted_sum(derivs + 10, count, shifted, t2);
    weighted_sum(values, count, normal, d);
    unit(d);
    if (!solve_3x3_columns(t1, t2, d, r, delta)) return fail(out);
    const double step = std::hypot(delta[0], delta[1]);
    // A long step is cut to 0.5 in local coordinates, and the change of U shrinks with it to keep
    // the direction: (0.6, 0.8, 0.2) has step 1 and becomes (0.3, 0.4, 0.1).
    if (step > 0.5)
      for (double& c : delta) c *= 0.5 / step;
    L[0] -= delta[0];
    L[1] -= delta[1];
    L[2] = 1.0 - L[0] - L[1];
    if (std::max({L[0], L[1], L[2]}) > 1.5 || std::min({L[0], L[1], L[2]}) < -0.5) return fail(out);
    U -= delta[2];
    out.normal_distance = U;
    if (std::fabs(U) > h_max) return fail(out);
    shift();
    // Repeats the product behind nc on the shifted corners, in the same order; a negative dot
    // product means the shift has turned the triangle over.
    double e1[3], e2[3], turned[3];
    subtract(shifted[2], shifted[1], e1);
    subtract(shifted[0], shifted[2], e2);
    cross3(e1, e2, turned);
    unit(turned);
    if (dot3(turned, nc) < 0.0) return fail(out);
    face_shape_derivs_tri(values, derivs, L, face_type);
    std::copy(values, values + 10, out.shape);
    double foot[3];
    weighted_sum(values, count, shifted, s);
    weighted_sum(values, count, plain, foot);
    subtract(s, point, r);
    // The hundredth pass fails before its residual is looked at, though its shape values are
    // already stored.
    if (pass == 100) return fail(out);
    double gap[3];
    subtract(point, foot, gap);
    out.distance = length(gap);
    // Both sides are squared lengths, so the tolerance follows the size of the face: a corner area
    // of 2 allows a residual of about 4.5e-4.
    if (dot3(r, r) <= 1e-7 * area) return;
  }
}

void normal_project_quad_face(const double* coords, const double point[3], const double* normals,
                              const double v[3], const int32_t* nodes, int32_t face_type,
                              FaceProjection& out, int32_t mode) {
  const int32_t count = face_type_node_count(face_type);
  out.passes = 0;
  double plain[16][3], direction[16][3], normal[16][3], shifted[16][3];
  for (int32_t i = 0; i < count; ++i)
    for (int32_t k = 0; k < 3; ++k) {
      plain[i][k] = at(coords, nodes[i])[k];
      normal[i][k] = at(normals, nodes[i])[k];
      direction[i][k] = mode == 1 ? v[k] : normal[i][k];
    }
  double* local = out.local;
  // local and U are input as well as output; a fresh FaceProjection starts at the face centre with
  // no shift.
  double U = out.normal_distance;
  double values[16], derivs[32], t1[3], t2[3], m[3] = {0.0, 0.0, 0.0};
  face_shape_derivs_quad(values, derivs, local, face_type);
  std::copy(values, values + 16, out.shape);
  if (mode == 0) {
    weighted_sum(derivs, count, plain, t1);
    weighted_sum(derivs + 16, count, plain, t2);
    cross3(t1, t2, m);
    unit(m);
  }
  const auto shift = [&] {
    for (int32_t i = 0; i < count; ++i)
      for (int32_t k = 0; k < 3; ++k) shifted[i][k] = plain[i][k] + U * direction[i][k];
  };
  shift();
  double s[3], r[3];
  weighted_sum(values, count, shifted, s);
  subtract(s, point, r);
  // No convergence test ends this loop: a call that does not fail makes all fifty passes.
  for (int32_t pass = 1; pass <= 50; ++pass) {
    out.passes = pass;
    double third[3], delta[3];
    weighted_sum(derivs, count, shifted, t1);
    weighted_sum(derivs + 16, count, shifted, t2);
    if (mode == 1) {
      // v is not made unit, so U counts multiples of v: with v = (0,0,2), a point 4 above a flat
      // face in the xy plane gives U = 2 but distance 4.
      std::copy(v, v + 3, third);
    } else {
      weighted_sum(values, count, normal, third);
      unit(third);
      cross3(t1, t2, m);
      unit(m);
    }
    if (!solve_3x3_columns(t1, t2, third, r, delta)) return fail(out);
    const double step = std::hypot(delta[0], delta[1]);
    if (step > 0.5)
      for (double& c : delta) c *= 0.5 / step;
    local[0] -= delta[0];
    local[1] -= delta[1];
    local[2] = 0.0;
    if (std::max(local[0], local[1]) > 2.5 || std::min(local[0], local[1]) < -2.5) return fail(out);
    U -= delta[2];
    out.normal_distance = U;
    shift();
    // m is the normal before the step and turned comes from the corner diagonals after it, so
    // opposite senses mean the step turned the face over. Mode 1 shifts all nodes alike, which
    // cannot change the shape, and needs no such test.
    if (mode == 0) {
      double e1[3], e2[3], turned[3];
      subtract(shifted[2], shifted[0], e1);
      subtract(shifted[3], shifted[1], e2);
      cross3(e1, e2, turned);
      unit(turned);
      if (dot3(turned, m) < 0.0) return fail(out);
    }
    // Near the answer the derivatives hardly change: values only.
    if (step > 0.05) {
      face_shape_derivs_quad(values, derivs, local, face_type);
    } else {
      // The next pass reuses the derivatives of the last full evaluation. The residual is still
      // exact, so this affects the pace and not the point aimed at; a later step above 0.05
      // refreshes them.
      face_shape_values_quad(values, local, face_type);
    }
    std::copy(values, values + 16, out.shape);
    double foot[3], gap[3];
    weighted_sum(values, count, shifted, s);
    weighted_sum(values, count, plain, foot);
    subtract(s, point, r);
    subtract(point, foot, gap);
    out.distance = length(gap);
  }
}

void normal_project_face(const double* coords, const double point[3], const double* normals,
                         const double v[3], const int32_t* nodes, int32_t face_type,
                         FaceProjection& out, int32_t mode) {
  // Odd types are triangles. They ignore v and mode and shift along the node normals even when the
  // caller asks for mode 1.
  if (face_type % 2 == 1) {
    normal_project_tri_face(coords, point, normals, nodes, face_type, out);
  } else {
    normal_project_quad_face(coords, point, normals, v, nodes, face_type, out, mode);
  }
}

void projection_foot_point(const double* coords, const int32_t* nodes, int32_t face_type,
                           const FaceProjection& projection, double foot[3]) {
  foot[0] = foot[1] = foot[2] = 0.0;
  for (int32_t i = 0; i < face_type_node_count(face_type); ++i)
    for (int32_t k = 0; k < 3; ++k) foot[k] += projection.shape[i] * at(coords, nodes[i])[k];
}

void project_to_node_faces(double point[3], const double* coords, const double* normals,
                           const int32_t* faces, int32_t face_count, const int32_t* face_table,
                           const double* face_normals, const double n[3], int32_t node) {
  // Each face is projected from this copy, not from a near-miss foot point already written to
  // point, so the candidates are judged from the same position.
  const double start[3] = {point[0], point[1], point[2]};
  // The angle tests compare directions: the trim direction is made unit
  // for them (the projection itself uses it as given).
  double axis[3] = {n[0], n[1], n[2]};
  unit(axis);
  // Whether the move from the start to p runs nearly across the trim
  // direction.
  const auto sideways = [&](const double p[3]) {
    double move[3];
    subtract(p, start, move);
    unit(move);
    // The limit is about 72.5 degrees from the axis: a move along (1, 0, 0.2) against the axis (0,
    // 0, 1) has cosine 0.196 and counts as sideways.
    return std::fabs(dot3(axis, move)) < 0.3;
  };
  // Largest local coordinate a near miss may have; each closer miss lowers it.
  double best = 1.55;
  for (int32_t j = 0; j < face_count; ++j) {
    const int32_t f = faces[j];
    const double* face_normal = face_normals + 3 * int64_t{f - 1};
    // The node normal test keeps its sign and so drops faces looking the other way; the trim
    // direction test takes the absolute value, as n may point to either side of a face.
    if (dot3(at(normals, node), face_normal) < 0.2 || std::fabs(dot3(axis, face_normal)) < 0.4) continue;
    const int32_t face_type = face_table[6 * int64_t{f - 1} + 4];
    int32_t nodes[max_face_nodes];
    face_nodes(f, nodes);
    // Must be new for each face: quadrilaterals need the zero start, and the skip test below needs
    // zero shape values. The quadrilateral routine fills shape before its first pass, so only
    // triangles refused at the start are skipped.
    FaceProjection projection;
    normal_project_face(coords, start, normals, n, nodes, face_type, projection, 1);
    // A projection that stopped before any evaluation has no foot point
    // (its shape values are all 0, which would put it at the origin).
    const double* values = projection.shape;
    if (std::all_of(values, values + face_type_node_count(face_type), [](double w) { return w == 0.0; })) continue;
    const double l1 = std::fabs(projection.local[0]), l2 = std::fabs(projection.local[1]);
    double foot[3];
    if (l1 < 1.001 && l2 < 1.001) {
      projection_foot_point(coords, nodes, face_type, projection, foot);
      if (sideways(foot)) {
        std::copy(start, start + 3, point);
        continue;
      }
      std::copy(foot, foot + 3, point);
      return;
    }
    if (l1 < best && l2 < best) {
      // Lowered before the sideways test, so a closer but sideways miss also sets the point back
      // and later faces have to beat it.
      best = std::max(l1, l2);
      projection_foot_point(coords, nodes, face_type, projection, foot);
      if (sideways(foot)) {
        std::copy(start, start + 3, point);
      } else {
        std::copy(foot, foot + 3, point);
      }
    }
  }
}
