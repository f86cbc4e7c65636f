/*
 * Projects a slave node onto one master face and turns the result into a contact decision. Both
 * entry points share one common step: a triangle or quadrilateral projection finds local
 * coordinates, signed gap, normal and weights by Newton iteration; then the gap is shifted by the
 * initial offset, the tolerance is raised by the relative speed, and the gap is sorted into
 * contact, near contact or neither. The gap is negative behind the face. At time 0 the candidate
 * check also records the unshifted depth, whose length limits the offset in later steps.
 */
#include "contact/legacy_node_face_check.h"

#include <algorithm>
#include <cmath>

#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "maths/face_shape.h"
#include "state/run_control.h"

namespace {

using Vec = double[3];

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
double norm(const double* a) { return std::sqrt(dot(a, a)); }
// Normalises in place; returns the length before.
double normalise(double* a) {
  // A zero vector is left as it is, so a degenerate face gives a zero normal instead of a division
  // by zero.
  const double l = norm(a);
  if (l > 0.0)
    for (int d = 0; d < 3; ++d) a[d] /= l;
  return l;
}
const double* coord(int32_t n) { return &ra[ip_node_coord + 3 * int64_t{n - 1}]; }
const double* node_normal(int32_t n) { return &ra[ip_node_norm + 3 * int64_t{n - 1}]; }

// Solves [c1 c2 c3] d = r by Cramer's rule; false when singular.
bool solve3(const double* c1, const double* c2, const double* c3, const double* r, double* d) {
  double t[3];
  cross(c2, c3, t);
  const double det = dot(c1, t);
  // On failure d is left unwritten, so a caller must stop before reading it.
  if (det == 0.0 || !std::isfinite(det)) return false;
  double u[3];
  // Each unknown is the determinant with its column replaced by r, over det. With columns (2,0,0),
  // (0,1,0), (0,0,1) and r = (4,3,5), det is 2 and d becomes (2, 3, 5).
  d[0] = dot(r, t) / det;
  cross(r, c3, u);
  d[1] = dot(c1, u) / det;
  cross(c2, r, u);
  d[2] = dot(c1, u) / det;
  return true;
}

// The odd type codes 1, 3 and 5 are the faces with 3, 6 and 10 nodes.
bool is_triangle(int32_t type) { return type % 2 == 1; }

struct Projection {
  // Becomes 0 when the facing test rejects the face; the projection then ends before it has
  // computed a gap.
  int32_t found = 1;
  double h[3] = {};  // triangle heights
  double A = 0.0, B = 0.0;  // quadrilateral extents
  double d[3] = {};  // quadrilateral: interpolated nodal normal
};

// Far above the contact bands, so a projection that failed sets no flag. Being positive, it is not
// shifted by the offset either.
constexpr double failed_gap = 1e10;

void project_tri(LegacyFaceCheck& c, Projection& p) {
  const int32_t count = legacy_face_node_count(c.type);
  const double *P1 = coord(c.nodes[0]), *P2 = coord(c.nodes[1]), *P3 = coord(c.nodes[2]);
  double e1[3], e2[3], a[3];
  for (int k = 0; k < 3; ++k) {
    e1[k] = P3[k] - P2[k];
    e2[k] = P1[k] - P3[k];
  }
  cross(e1, e2, a);
  const double area = 0.5 * normalise(a);
  if (c.free_node == 0) {
    c.alignment = dot(a, node_normal(c.node));
    // Surfaces that can touch have opposed normals. A positive product means that the node's own
    // surface faces the same way as the triangle, so the pair is dropped. A free node skips this
    // test.
    if (c.alignment > 0.0) {
      p.found = 0;
      return;
    }
  }
  p.found = 1;
  const double* P[3] = {P1, P2, P3};
  for (int k = 0; k < 3; ++k) {
    const double* q = P[(k + 1) % 3];
    const double* r = P[(k + 2) % 3];
    const double len = std::sqrt((r[0] - q[0]) * (r[0] - q[0]) + (r[1] - q[1]) * (r[1] - q[1]) +
                                 (r[2] - q[2]) * (r[2] - q[2]));
    // Height of corner k over its opposite side, from area = side * height / 2. It later converts
    // area coordinates into distances.
    p.h[k] = len > 0.0 ? 2.0 * area / len : 0.0;
  }
  double L[3];
  for (int k = 0; k < 2; ++k) {
    const double* q = P[(k + 1) % 3];
    const double* r = P[(k + 2) % 3];
    double edge[3], rel[3], t[3];
    for (int d = 0; d < 3; ++d) {
      edge[d] = r[d] - q[d];
      rel[d] = c.x[d] - q[d];
    }
    cross(edge, rel, t);
    // Area coordinate: the signed area of the triangle formed by the point and the side opposite
    // corner k, over the whole area. It turns negative once the point passes that side.
    L[k] = area > 0.0 ? dot(t, a) / (2.0 * area) : 0.0;
  }
  L[2] = 1.0 - L[0] - L[1];
  double rel[3] = {c.x[0] - P1[0], c.x[1] - P1[1], c.x[2] - P1[2]};
  double g = dot(a, rel);
  for (int k = 0; k < 3; ++k) c.local[k] = L[k];
  c.gap = g;
  for (int d = 0; d < 3; ++d) c.normal[d] = a[d];
  std::fill(c.weights, c.weights + max_face_nodes, 0.0);
  // Points far off the flat triangle keep the flat result with zero weights, which is enough for
  // the outside measures; the iteration is not tried for them.
  if (std::max({L[0], L[1], L[2]}) > 1.5 || std::min({L[0], L[1], L[2]}) < -0.5 ||
      std::fabs(g) > std::max(p.h[0], p.h[1]))
    return;

  double N[10], dN[20], Q[10][3], X[3];
  // Moves each node by g along its own nodal normal. The iteration looks for the L and g at which
  // this shifted surface passes through the slave node.
  const auto offset_nodes = [&] {
    for (int32_t k = 0; k < count; ++k)
      for (int d = 0; d < 3; ++d) Q[k][d] = coord(c.nodes[k])[d] + g * node_normal(c.nodes[k])[d];
  };
  const auto surface_point = [&] {
    face_shape_derivs_tri(N, dN, L, c.type);
    for (int d = 0; d < 3; ++d) {
      X[d] = 0.0;
      for (int32_t k = 0; k < count; ++k) X[d] += N[k] * Q[k][d];
    }
  };
  const double hmax = std::max({p.h[0], p.h[1], p.h[2]});
  offset_nodes();
  surface_point();
  for (int32_t update = 1;; ++update) {
    double T1[3] = {}, T2[3] = {}, m[3] = {};
    for (int32_t k = 0; k < count; ++k)
      for (int d = 0; d < 3; ++d) {
        // The derivatives are with respect to L[0] and L[1], the second set starting at entry 10.
        // L[2] is no unknown of its own, as the three sum to 1.
        T1[d] += dN[k] * Q[k][d];
        T2[d] += dN[10 + k] * Q[k][d];
        m[d] += N[k] * node_normal(c.nodes[k])[d];
      }
    normalise(m);
    cross(T1, T2, a);
    normalise(a);
    double r[3] = {X[0] - c.x[0], X[1] - c.x[1], X[2] - c.x[2]}, D[3];
    // One Newton step: the miss r is split into two moves along the surface and one along the
    // interpolated normal, which are then subtracted from L[0], L[1] and g.
    if (!solve3(T1, T2, m, r, D)) break;
    const double step = std::sqrt(D[0] * D[0] + D[1] * D[1]);
    // Limits the in-plane move to 0.5 and shortens the gap change by the same factor. For D =
    // (0.6, 0.8, 0.2) the step is 1, so all three are halved.
    if (step > 0.5)
      for (double& v : D) v *= 0.5 / step;
    L[0] -= D[0];
    L[1] -= D[1];
    L[2] = 1.0 - L[0] - L[1];
    if (std::max({L[0], L[1], L[2]}) > 1.5 || std::min({L[0], L[1], L[2]}) < -0.5) break;
    g -= D[2];
    if (std::fabs(g) > hmax) break;
    offset_nodes();
    double f1[3], f2[3], fn[3];
    for (int d = 0; d < 3; ++d) {
      f1[d] = Q[2][d] - Q[1][d];
      f2[d] = Q[0][d] - Q[2][d];
    }
    cross(f1, f2, fn);
    normalise(fn);
    // When the shifted corner triangle points against the surface normal, the offset has folded
    // the face over and further steps mean nothing.
    if (dot(fn, a) < 0.0) break;
    surface_point();
    if (update == 100) break;
    const double miss = (X[0] - c.x[0]) * (X[0] - c.x[0]) + (X[1] - c.x[1]) * (X[1] - c.x[1]) +
                        (X[2] - c.x[2]) * (X[2] - c.x[2]);
    // miss is a squared distance: on a face of area 1 the surface must pass within about 0.0003 of
    // the node.
    if (miss <= 1e-7 * area) {
      double n[3] = {};
      for (int32_t k = 0; k < count; ++k)
        for (int d = 0; d < 3; ++d) n[d] += N[k] * node_normal(c.nodes[k])[d];
      normalise(n);
      c.alignment = dot(n, a);
      for (int32_t k = 0; k < count; ++k) c.weights[k] = N[k];
      // a comes from the tangents taken before this last update, not from the final L.
      for (int d = 0; d < 3; ++d) c.normal[d] = a[d];
      for (int k = 0; k < 3; ++k) c.local[k] = L[k];
      c.gap = g;
      return;
    }
  }
  // The last coordinates are handed back even without convergence, so the outside measures still
  // show to which side the point lies.
  for (int k = 0; k < 3; ++k) c.local[k] = L[k];
  c.gap = failed_gap;
}

void project_quad(LegacyFaceCheck& c, Projection& p) {
  const int32_t count = legacy_face_node_count(c.type);
  const double* face_normal = &ra[ip_face_norm + 3 * int64_t{c.face - 1}];
  const double face_area = ra[ip_face_area + c.face - 1];
  if (c.free_node == 0) {
    const double facing = dot(face_normal, node_normal(c.node));
    if (facing > 0.0) {
      p.found = 0;
      c.alignment = facing;
      return;
    }
  }
  p.found = 1;
  double curvature = 1.0;
  for (int k = 0; k < 4; ++k) curvature = std::min(curvature, dot(face_normal, node_normal(c.nodes[k])));
  // A corner normal more than 120 degrees away from the face normal makes nodal offsets useless;
  // all nodes are then shifted along the one normal b.
  const bool strongly_curved = curvature < -0.5;
  c.alignment = curvature;
  // Starts from the caller's coordinates and gap, unlike the triangle, which works out its own
  // start from the flat projection.
  double st[2] = {c.local[0], c.local[1]};
  double N[16], dN[32], n[16][3], Q[16][3], X[3];
  face_shape_derivs_quad(N, dN, st, c.type);
  double T1[3] = {}, T2[3] = {}, b[3];
  for (int32_t k = 0; k < count; ++k)
    for (int d = 0; d < 3; ++d) {
      T1[d] += dN[k] * coord(c.nodes[k])[d];
      T2[d] += dN[16 + k] * coord(c.nodes[k])[d];
    }
  cross(T1, T2, b);
  normalise(b);
  for (int32_t k = 0; k < count; ++k) {
    const double* nk = node_normal(c.nodes[k]);
    // A nodal normal that does not clearly oppose the slave node's normal is replaced by b, the
    // face's normal at the starting point.
    const bool replace = c.free_node == 0 && dot(nk, node_normal(c.node)) > -0.2;
    for (int d = 0; d < 3; ++d) n[k][d] = replace ? b[d] : nk[d];
  }
  const double *P1 = coord(c.nodes[0]), *P2 = coord(c.nodes[1]), *P3 = coord(c.nodes[2]), *P4 = coord(c.nodes[3]);
  double ea[3], eb[3];
  for (int d = 0; d < 3; ++d) {
    ea[d] = P2[d] + P3[d] - P1[d] - P4[d];
    eb[d] = P3[d] + P4[d] - P1[d] - P2[d];
  }
  // Distances between the midpoints of opposite sides. A rectangle of 2 by 1 gives A = 2 and B =
  // 1.
  p.A = 0.5 * norm(ea);
  p.B = 0.5 * norm(eb);
  double g = c.gap;
  const auto offset_nodes = [&] {
    for (int32_t k = 0; k < count; ++k)
      for (int d = 0; d < 3; ++d) Q[k][d] = coord(c.nodes[k])[d] + g * (strongly_curved ? b[d] : n[k][d]);
  };
  const auto surface_point = [&] {
    for (int d = 0; d < 3; ++d) {
      X[d] = 0.0;
      for (int32_t k = 0; k < count; ++k) X[d] += N[k] * Q[k][d];
    }
  };
  offset_nodes();
  surface_point();
  int32_t long_steps = 0;
  bool converged = false;
  for (int32_t update = 1; update <= 100; ++update) {
    double U1[3] = {}, U2[3] = {}, m[3] = {};
    for (int32_t k = 0; k < count; ++k)
      for (int d = 0; d < 3; ++d) {
        U1[d] += dN[k] * Q[k][d];
        U2[d] += dN[16 + k] * Q[k][d];
        m[d] += N[k] * n[k][d];
      }
    normalise(m);
    double r[3] = {X[0] - c.x[0], X[1] - c.x[1], X[2] - c.x[2]}, D[3];
    if (!solve3(U1, U2, m, r, D)) break;
    double step = std::sqrt(D[0] * D[0] + D[1] * D[1]);
    if (step > 0.5) {
      // Four shortened steps are allowed; a fifth long one ends the search as not converged.
      if (long_steps == 4) break;
      ++long_steps;
      for (double& v : D) v *= 0.5 / step;
      step = 0.5;
    }
    st[0] -= D[0];
    st[1] -= D[1];
    if (std::fabs(st[0]) > 1.5 || std::fabs(st[1]) > 1.5) break;
    g -= D[2];
    if (std::fabs(g) > std::sqrt(face_area)) break;
    offset_nodes();
    double f1[3], f2[3], fn[3];
    for (int d = 0; d < 3; ++d) {
      f1[d] = Q[2][d] - Q[0][d];
      f2[d] = Q[3][d] - Q[1][d];
    }
    cross(f1, f2, fn);
    normalise(fn);
    if (dot(fn, b) < 0.0) break;
    // After a small step the old derivatives are kept and only the values are renewed. The values
    // must be fresh each time, since the miss is measured with them.
    if (step > 0.05) face_shape_derivs_quad(N, dN, st, c.type);
    else face_shape_values_quad(N, st, c.type);
    surface_point();
    const double miss = (X[0] - c.x[0]) * (X[0] - c.x[0]) + (X[1] - c.x[1]) * (X[1] - c.x[1]) +
                        (X[2] - c.x[2]) * (X[2] - c.x[2]);
    if (miss <= 1e-7 * face_area) {
      converged = true;
      break;
    }
  }
  c.local[0] = st[0];
  c.local[1] = st[1];
  c.local[2] = 0.0;
  if (!converged) {
    c.gap = failed_gap;
    return;
  }
  double d[3] = {}, base[3] = {};
  for (int32_t k = 0; k < count; ++k)
    for (int e = 0; e < 3; ++e) {
      d[e] += N[k] * n[k][e];
      base[e] += N[k] * coord(c.nodes[k])[e];
    }
  normalise(d);
  // Tangents at the converged point for the edge lean test.
  double V1[3] = {}, V2[3] = {};
  // The iteration may have left derivatives of an earlier point in dN, so they are renewed before
  // the tangents are built.
  face_shape_derivs_quad(N, dN, st, c.type);
  for (int32_t k = 0; k < count; ++k)
    for (int e = 0; e < 3; ++e) {
      V1[e] += dN[k] * coord(c.nodes[k])[e];
      V2[e] += dN[16 + k] * coord(c.nodes[k])[e];
    }
  const double s = st[0], t = st[1], outer = std::max(std::fabs(s), std::fabs(t));
  if (outer > 0.99 && ((t < -0.99 && dot(V2, d) > 0.0) || (s > 0.99 && dot(V1, d) < 0.0) ||
                       (s < -0.99 && dot(V1, d) > 0.0) || (t > 0.99 && dot(V2, d) < 0.0))) {
    // Near a side where the interpolated normal leans back over the face, the contact normal
    // changes smoothly from b to d. At outer = 0.995 the weight is 0.5; from 1 on it is d alone.
    const double w = std::min(0.01, outer - 0.99) / 0.01;
    for (int e = 0; e < 3; ++e) b[e] = (1.0 - w) * b[e] + w * d[e];
    normalise(b);
  }
  double rel[3] = {c.x[0] - base[0], c.x[1] - base[1], c.x[2] - base[2]};
  // Needs the full length of rel, so it has to come before rel is normalised for the alignment.
  c.gap = dot(rel, d);
  // A node exactly on the face has no direction to it: full alignment.
  c.alignment = normalise(rel) > 0.0 ? dot(rel, b) : 1.0;
  for (int32_t k = 0; k < count; ++k) c.weights[k] = N[k];
  for (int e = 0; e < 3; ++e) c.normal[e] = b[e];
  for (int e = 0; e < 3; ++e) p.d[e] = d[e];
}

// Steps shared by both checks; returns the offset applied to the gap.
double check_common(LegacyFaceCheck& c, Projection& p) {
  const bool tri = is_triangle(c.type);
  if (tri) project_tri(c, p);
  else project_quad(c, p);
  double delta = 0.0;
  if (p.found == 1 && c.offset != 0.0 && c.gap < 0.0) {
    // At time 0 the shift stops at the face: with offset 0.1 a gap of -0.05 becomes 0 and -0.3
    // becomes -0.2. Later the recorded depth is the limit, read from the first entry, where the
    // penetration report has put the vector's length.
    if (sim_time == 0.0) delta = std::min(std::fabs(c.gap), c.offset);
    else delta = std::min(c.offset, c.initial_vector != nullptr ? c.initial_vector[0] : 0.0);
    c.gap += delta;
  }
  // The tolerance grows with the distance covered in the step, more so for a slanted approach: 15
  // * time_step * speed at alignment 0.1, about 2.6 times at full alignment. It is added to the
  // caller's value, which must be set anew for each check.
  if (p.found == 1) c.tolerance += 1.5 * time_step * c.speed / std::min(0.57, std::max(std::fabs(c.alignment), 0.01));
  const double s = c.local[0], t = c.local[1];
  if (tri) {
    const double lo = std::min({c.local[0], c.local[1], c.local[2]});
    const double hi = std::max({c.local[0], c.local[1], c.local[2]});
    c.outside = std::max({0.0, -lo, hi - 1.0});
  } else {
    c.outside = std::max({std::fabs(s), std::fabs(t), 1.0}) - 1.0;
  }
  if (p.found == 1) {
    double limit = 0.003;
    if (!tri && dot(p.d, node_normal(c.node)) > -0.3 && dot(p.d, c.normal) < 0.9) limit = 0.03;
    if (c.outside < limit) {
      // R bounds the depth that still gives force, K the near-contact depth. With tolerance 0.1,
      // max_initial 0.5 and a smallest extent of 2, a gap of -0.05 has ramp 1, -0.2 has ramp 0.6,
      // and -0.7 lies between R and K = 1 and sets flag -1.
      const double R = std::max(c.max_initial, c.tolerance);
      const double K = std::max(c.tolerance, 0.5 * (tri ? std::min({p.h[0], p.h[1], p.h[2]}) : std::min(p.A, p.B)));
      const double g = c.gap;
      if (g > -c.tolerance && g < c.tolerance) {
        c.flag = 1;
        c.ramp = 1.0;
      } else if (g > -R && g <= -c.tolerance) {
        c.flag = 1;
        c.ramp = (g + R) / R;
      } else if (g > -K && g <= -R) {
        c.flag = -1;
      }
    }
  }
  if (tri) {
    double far = 0.0;
    // Distance beyond a side or a corner, measured along the height: L = -0.25 with height 2 gives
    // 0.5.
    for (int k = 0; k < 3; ++k) far = std::max({far, -c.local[k] * p.h[k], (c.local[k] - 1.0) * p.h[k]});
    c.outside_distance = far;
  } else {
    // The local range from -1 to 1 spans the whole extent, hence the half: with A = 4, s = 1.5
    // lies 1 outside.
    c.outside_distance = std::max(0.5 * p.A * std::max(0.0, std::fabs(s) - 1.0), 0.5 * p.B * std::max(0.0, std::fabs(t) - 1.0));
  }
  // A rejected face gets centre coordinates, so that they can serve as a fresh start. c.outside
  // was already taken from the incoming ones.
  if (p.found == 0) {
    c.gap = failed_gap;
    c.outside_distance = failed_gap;
    if (tri) c.local[0] = c.local[1] = c.local[2] = 1.0 / 3.0;
    else c.local[0] = c.local[1] = c.local[2] = 0.0;
  }
  return delta;
}

}  // namespace

int32_t legacy_face_node_count(int32_t type) {
  static constexpr int32_t count[7] = {4, 3, 4, 6, 9, 10, 16};
  return type >= 1 && type <= 6 ? count[type] : 4;
}

void reverse_face_nodes(int32_t* nodes, int32_t type) {
  // Entry k names the old slot, counted from 1, that moves to slot k. The fourth slot repeats the
  // old first corner, so the list still reads as a triangle.
  static constexpr int32_t order1[] = {3, 2, 1, 1};
  static constexpr int32_t order2[] = {4, 3, 2, 1};
  static constexpr int32_t order3[] = {3, 2, 1, 5, 4, 6};
  // Mid-side nodes follow their sides: the first side now runs from old corner 4 to old corner 3
  // and takes old node 7 along.
  static constexpr int32_t order4[] = {4, 3, 2, 1, 7, 6, 5, 8, 9};
  static constexpr int32_t order5[] = {3, 2, 1, 7, 6, 5, 4, 9, 8, 10};
  static constexpr int32_t order6[] = {4, 3, 2, 1, 10, 9, 8, 7, 6, 5, 12, 11, 16, 15, 14, 13};
  const int32_t* order = nullptr;
  int32_t count = 0;
  switch (type) {
    case 1: order = order1; count = 4; break;
    case 2: order = order2; count = 4; break;
    case 3: order = order3; count = 6; break;
    case 4: order = order4; count = 9; break;
    case 5: order = order5; count = 10; break;
    case 6: order = order6; count = 16; break;
    default: return;
  }
  // Slots are overwritten before they are read again, so the order is applied to a copy.
  int32_t old[max_face_nodes];
  std::copy(nodes, nodes + count, old);
  for (int32_t k = 0; k < count; ++k) nodes[k] = old[order[k] - 1];
}

void check_node_face_tracked(LegacyFaceCheck& c) {
  c.alignment = 1.0;
  Projection p;
  check_common(c, p);
}

void check_node_face_candidate(LegacyFaceCheck& c, double& safe_distance, int32_t& initial_flag) {
  c.local[0] = c.local[1] = c.local[2] = 0.0;
  c.gap = 0.0;
  std::fill(c.weights, c.weights + max_face_nodes, 0.0);
  c.normal[0] = c.normal[1] = c.normal[2] = 0.0;
  c.alignment = 1.0;
  // Reverses c.nodes itself, and the weights follow the reversed order. The list must be filled
  // afresh before another call, or it would be turned back.
  if (ia[ip_face_ext + c.face - 1] == -1) reverse_face_nodes(c.nodes, c.type);
  Projection p;
  const double delta = check_common(c, p);
  safe_distance = std::min(safe_distance, c.outside_distance + std::fabs(c.alignment * c.gap));
  if (sim_time == 0.0 && (c.flag == 1 || c.flag == -1) && c.initial_vector != nullptr) {
    // Takes the offset out again, so that the record holds the true depth.
    const double C = c.gap - delta;
    const double S = std::sqrt(ra[ip_face_area + c.face - 1]);
    const double H = norm(c.initial_vector);
    // Among several candidate faces the one nearest to the node wins: a recorded length of 0.3
    // gives way to a gap of -0.1. A zero length means that nothing is recorded yet.
    if (H > std::fabs(C) || H == 0.0) {
      // Every penetration beyond round-off keeps its flag, so that a node
      // released deeper than a hundredth of the face size is reported too.
      initial_flag = C < -1e-5 * S ? c.flag : 0;
      const double* n = &ra[ip_face_norm + 3 * int64_t{c.face - 1}];
      for (int d = 0; d < 3; ++d) c.initial_vector[d] = C * n[d];
    }
  }
}

void pair_face_shares_corner(int32_t j, int32_t first, int32_t f, int32_t& result) {
  // The two copies of a slave node occupy neighbouring positions, paired from first on: with first
  // = 5, positions 5 and 6 are partners.
  const int32_t partner = (j - first) % 2 == 1 ? j - 1 : j + 1;
  const int32_t p = ia[ip_cont_idface + partner - 1];
  if (p == 0) return;
  const int32_t other = ia[ip_cont_mface + p - 1];
  for (int32_t a = 0; a < 4; ++a) {
    const int32_t na = ia[face_record(f) + a];
    // An empty fourth corner must not count as shared, or two triangles would match on their
    // zeros.
    if (na == 0) continue;
    for (int32_t b = 0; b < 4; ++b)
      if (ia[face_record(other) + b] == na) {
        result = 0;
        return;
      }
  }
}
