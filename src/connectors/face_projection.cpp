/*
 * Finds the foot of a point on a curved element face, as local coordinates plus a signed distance
 * along a normal. The search is a Newton iteration on three unknowns, two face coordinates and the
 * offset d, until the face shifted by d passes through the point. Odd face types are triangles,
 * which start from a linear estimate on the corner triangle; even types are quadrilaterals, which
 * start from the face centre or from the caller's values. The general, tied and rebar entry points
 * gather the face, fill a TriangleRun or QuadRun and share the two iterations. A failed iteration
 * is marked by projection_not_found in the distance.
 */
#include "connectors/face_projection.h"

#include <algorithm>
#include <cmath>

#include "database/face_queries.h"
#include "maths/face_shape.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"

namespace {

// A type outside 1 to 6 gives 0 nodes, so loops over the face do nothing. Odd types (3, 6, 10
// nodes) are triangles and even ones (4, 9, 16) quadrilaterals, a parity the code below relies on
// to choose the branch.
int32_t face_node_count(int32_t face_type) {
  static constexpr int32_t counts[7] = {0, 3, 4, 6, 9, 10, 16};
  return face_type >= 1 && face_type <= 6 ? counts[face_type] : 0;
}

// Local copy of the face's node positions; only the first count rows are filled, with the corners
// first.
struct FacePoints {
  double x[max_face_nodes][3];
  int32_t count;
};

// Node numbers count from 1, hence the - 1. The index is widened to 64 bits before the
// multiplication by 3, so large node numbers do not overflow.
void gather(const double* coords, const int32_t* nodes, int32_t face_type, FacePoints& f) {
  f.count = face_node_count(face_type);
  for (int32_t k = 0; k < f.count; ++k)
    for (int d = 0; d < 3; ++d) f.x[k][d] = coords[3 * int64_t{nodes[k] - 1} + d];
}

void sub3(const double a[3], const double b[3], double c[3]) {
  for (int d = 0; d < 3; ++d) c[d] = a[d] - b[d];
}

// Tangents from the derivative columns (stride: 10 for triangles, 16 for
// quadrilaterals) over shifted positions.
void tangents(const double (*y)[3], int32_t count, const double* derivs, int32_t stride, double g1[3],
              double g2[3]) {
  for (int d = 0; d < 3; ++d) g1[d] = g2[d] = 0.0;
  for (int32_t k = 0; k < count; ++k)
    for (int d = 0; d < 3; ++d) {
      // The second derivative column starts at the fixed stride, not at the node count: a 3-node
      // triangle uses derivs[0..2] and derivs[10..12].
      g1[d] += derivs[k] * y[k][d];
      g2[d] += derivs[stride + k] * y[k][d];
    }
}

// r = sum N y - p.
void residual(const double (*y)[3], int32_t count, const double* values, const double p[3], double r[3]) {
  // The residual points from p to the face point, which is why the iterations subtract their
  // solved steps.
  for (int d = 0; d < 3; ++d) r[d] = -p[d];
  for (int32_t k = 0; k < count; ++k)
    for (int d = 0; d < 3; ++d) r[d] += values[k] * y[k][d];
}

void unit_cross(const double a[3], const double b[3], double n[3]) {
  cross3(a, b, n);
  double length = 0.0;
  normalize3(n, length);
}

// Corner-triangle quantities of a triangular face.
struct CornerTriangle {
  double n[3], s[3][3], h[3], area;
};

// Fills the normal, area, heights and in-plane side normals from the three corners alone, even for
// faces with more nodes. Returns false for a degenerate triangle, and t is then only partly
// filled.
bool corner_triangle(const FacePoints& f, CornerTriangle& t) {
  double e[3][3];
  sub3(f.x[1], f.x[0], e[0]);
  sub3(f.x[2], f.x[1], e[1]);
  sub3(f.x[0], f.x[2], e[2]);
  double c[3];
  cross3(e[1], e[2], c);
  // The cross product of two sides is twice the area long, so its length gives the area here and
  // the heights below.
  double twice = 0.0;
  for (int d = 0; d < 3; ++d) t.n[d] = c[d];
  normalize3(t.n, twice);
  t.area = 0.5 * twice;
  // Side i + 1 (e2, e3, e1) lies opposite corner i.
  const int32_t opposite[3] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    const double* side = e[opposite[i]];
    const double length = std::sqrt(dot3(side, side));
    // Written as negated comparisons so that a NaN from bad coordinates is rejected too, before
    // the divisions.
    if (!(length > 0.0) || !(twice > 0.0)) return false;
    // The normal crossed with a side lies in the plane and points from that side towards corner i,
    // so a dot product with s[i] measures height above the side.
    unit_cross(t.n, side, t.s[i]);
    t.h[i] = twice / length;
  }
  return true;
}

// Shape values and derivatives of either face kind at local.
void shape_at(int32_t face_type, double local[3], double* values, double* derivs) {
  if (face_type % 2 == 1) face_shape_derivs_tri(values, derivs, local, face_type);
  else face_shape_derivs_quad(values, derivs, local, face_type);
}

// The triangle iteration of both variants. Shifts: node k moves by
// d * shift(k); with node normals the shift is each node's own normal and
// the Jacobian's third column the interpolated node normal, else the face
// normal n. Returns true when converged; distance holds the last d (the
// caller marks a failure).
struct TriangleRun {
  // The runs are filled by positional brace lists, so a new or moved field must be matched in each
  // of them. f and t are references and must outlive the run.
  const FacePoints& f;
  const CornerTriangle& t;
  const double (*node_normals)[3];  // null: the general variant
  double normal_out[3];
  // Rebar variant: gives up in iteration 100 (no damped steps), keeps the
  // shape values of the last coordinates and the foot distance on the
  // unshifted face after every iteration.
  bool rebar;
  double values[max_face_nodes];
  double foot;
};

// |p - sum N x| over the unshifted face.
double foot_distance_of(const FacePoints& f, const double* values, const double p[3]) {
  double r[3];
  residual(f.x, f.count, values, p, r);
  return std::sqrt(dot3(r, r));
}

// Newton iteration from the start values in local and distance, both overwritten as it goes. On a
// false return they hold some intermediate state, and the caller has to mark the failure.
bool iterate_triangle(TriangleRun& run, const double p[3], double local[3], double& distance) {
  const FacePoints& f = run.f;
  double n[3] = {run.t.n[0], run.t.n[1], run.t.n[2]};
  double y[max_face_nodes][3];
  double d = distance;
  // Rebuilds y, the face offset by the current d. It has to run after each change of d or n,
  // before the residual and tangents are taken from y.
  auto shift = [&](const double dir[3]) {
    for (int32_t k = 0; k < f.count; ++k)
      for (int c = 0; c < 3; ++c)
        y[k][c] = f.x[k][c] + d * (run.node_normals != nullptr ? run.node_normals[k][c] : dir[c]);
  };
  shift(n);
  // Recovers the face type from the node count, since FacePoints does not carry it.
  const int32_t type = f.count == 3 ? 1 : (f.count == 6 ? 3 : 5);
  double values[max_face_nodes] = {}, derivs[20] = {}, r[3];
  shape_at(type, local, values, derivs);
  residual(y, f.count, values, p, r);
  const double largest_height = std::max({run.t.h[0], run.t.h[1], run.t.h[2]});
  for (int32_t k = 1;; ++k) {
    double g1[3], g2[3];
    tangents(y, f.count, derivs, 10, g1, g2);
    double third[3];
    if (run.node_normals != nullptr) {
      for (int c = 0; c < 3; ++c) third[c] = 0.0;
      for (int32_t j = 0; j < f.count; ++j)
        for (int c = 0; c < 3; ++c) third[c] += values[j] * run.node_normals[j][c];
      double length = 0.0;
      normalize3(third, length);
    } else {
      // Copied before n is renewed below: the column must be the direction along which y was last
      // shifted, as that is the derivative of y with respect to d.
      for (int c = 0; c < 3; ++c) third[c] = n[c];
    }
    unit_cross(g1, g2, n);
    // Stored before the solve, so that the caller gets a normal even when this iteration fails.
    for (int c = 0; c < 3; ++c) run.normal_out[c] = n[c];
    double delta[3];
    if (!solve_3x3_columns(g1, g2, third, r, delta)) return false;
    const double step = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]);
    // Limits the move in the face to 0.5 and shortens the change of d by the same factor. A step
    // of 2 gives scale 0.25; in iteration 150 the damping below halves that to 0.125.
    double scale = step > 0.5 ? 0.5 / step : 1.0;
    if (k > 400) return false;
    // Ever smaller steps after 100, 200 and 300 iterations give an oscillating search a chance to
    // settle before it is given up past 400.
    if (k > 300) scale *= 0.01;
    else if (k > 200) scale *= 0.1;
    else if (k > 100) scale *= 0.5;
    local[0] -= scale * delta[0];
    local[1] -= scale * delta[1];
    local[2] = 1.0 - local[0] - local[1];
    // A foot more than half a face outside counts as lost, because the shape functions are then
    // extrapolated far beyond the nodes.
    if (std::max({local[0], local[1], local[2]}) > 1.5 || std::min({local[0], local[1], local[2]}) < -0.5)
      return false;
    d -= scale * delta[2];
    // Tested before distance is written, so an offset larger than the tallest corner height is not
    // passed on.
    if (std::fabs(d) > largest_height) return false;
    distance = d;
    shift(n);
    // Fold test: the corner normal of the shifted face must not oppose n. Shifting along
    // converging node normals can turn the face inside out, and a foot found there would be
    // meaningless.
    double a[3], b[3], m[3];
    sub3(y[2], y[1], a);
    sub3(y[0], y[2], b);
    unit_cross(a, b, m);
    if (dot3(n, m) < 0.0) return false;
    shape_at(type, local, values, derivs);
    residual(y, f.count, values, p, r);
    if (run.rebar) {
      for (int32_t j = 0; j < f.count; ++j) run.values[j] = values[j];
      // Stands before the convergence test, so a rebar run that would converge only in iteration
      // 100 still counts as failed.
      if (k == 100) return false;
      run.foot = foot_distance_of(f, values, p);
    }
    // The bound scales with the area, so the result does not depend on the length unit. An area of
    // 100 asks for |r|^2 <= 1e-5, or |r| of about 0.003.
    if (dot3(r, r) <= 1e-7 * run.t.area) return true;
  }
}

// The linear estimate of a triangle; false when it lies too far off for
// the iteration.
bool triangle_estimate(const FacePoints& f, const CornerTriangle& t, const double p[3], double local[3],
                       double& distance) {
  double q[3];
  sub3(p, f.x[0], q);
  // Height above the opposite side over the full height, written relative to the corner itself: 1
  // at the corner, 0 on the side. For corners (0,0,0), (1,0,0), (0,1,0) and p = (0.25, 0.25, 0.1)
  // this gives 0.5, 0.25, 0.25 and distance 0.1.
  local[0] = dot3(t.s[0], q) / t.h[0] + 1.0;
  sub3(p, f.x[1], q);
  local[1] = dot3(t.s[1], q) / t.h[1] + 1.0;
  local[2] = 1.0 - local[0] - local[1];
  sub3(p, f.x[0], q);
  distance = dot3(t.n, q);
  // local and distance are filled even when this returns false; the tied and rebar variants go on
  // to use them as the answer.
  return !(std::max({local[0], local[1], local[2]}) > 1.5 || std::min({local[0], local[1], local[2]}) < -0.5 ||
           std::fabs(distance) > std::max(t.h[0], t.h[1]));
}

// Mid-line lengths of a quadrilateral from its corners.
void mid_lines(const FacePoints& f, double& l_xi, double& l_eta) {
  // Each sum is twice the vector between the midpoints of two opposite sides, hence the factor
  // 0.5. A 4 by 2 rectangle gives l_xi = 4 and l_eta = 2.
  double a[3], b[3];
  for (int d = 0; d < 3; ++d) {
    a[d] = f.x[1][d] + f.x[2][d] - f.x[0][d] - f.x[3][d];
    b[d] = f.x[2][d] + f.x[3][d] - f.x[0][d] - f.x[1][d];
  }
  l_xi = 0.5 * std::sqrt(dot3(a, a));
  l_eta = 0.5 * std::sqrt(dot3(b, b));
}

// The quadrilateral iteration of both variants. With node normals the
// shifts are the substitutes w (or the current normal in face-normal mode)
// and the third column the interpolated node normal (or the normal).
struct QuadRun {
  const FacePoints& f;
  int32_t face_type;
  const double (*node_normals)[3];  // null: the general variant
  const double (*shifts)[3];        // the tied shift vectors w
  bool face_normal_mode;
  double distance_bound;
  double tolerance;  // convergence bound on |r|^2
  double normal_out[3];
  // Rebar variant: a fixed step limit of 0.5, bounds of 2.5 on xi and eta,
  // no bound on the distance, no convergence test (exactly 50 iterations);
  // with a fixed normal every node shifts along it, it is the third column
  // and there is no fold test. Keeps the last shape values and the foot
  // distance on the unshifted face.
  bool rebar;
  const double* fixed_normal;
  double values[max_face_nodes];
  double foot;
};

// Same scheme as the triangle iteration, starting from the caller's local and distance. For a
// rebar run, true means only that all 50 iterations were completed; how good the foot is must be
// read from run.foot.
bool iterate_quad(QuadRun& run, const double p[3], double local[3], double& distance) {
  const FacePoints& f = run.f;
  double values[max_face_nodes] = {}, derivs[32] = {};
  shape_at(run.face_type, local, values, derivs);
  auto keep_values = [&]() {
    if (run.rebar)
      for (int32_t j = 0; j < f.count; ++j) run.values[j] = values[j];
  };
  // Kept once before the loop, so that a rebar run failing in its first iteration still returns
  // the shape values of the start point.
  keep_values();
  double g1[3], g2[3], n[3];
  tangents(f.x, f.count, derivs, 16, g1, g2);
  unit_cross(g1, g2, n);
  double y[max_face_nodes][3];
  double d = distance;
  // Without node normals, or in face-normal mode, all nodes shift along the current normal n,
  // which changes from one iteration to the next.
  const bool along_normal = run.node_normals == nullptr || run.face_normal_mode;
  auto shift = [&]() {
    for (int32_t k = 0; k < f.count; ++k)
      for (int c = 0; c < 3; ++c) {
        const double dir = run.fixed_normal != nullptr ? run.fixed_normal[c]
                           : along_normal              ? n[c]
                                                       : run.shifts[k][c];
        y[k][c] = f.x[k][c] + d * dir;
      }
  };
  shift();
  double r[3];
  residual(y, f.count, values, p, r);
  int32_t limited = 0;
  const double bound = run.rebar ? 2.5 : 1.5;
  for (int32_t k = 1;; ++k) {
    tangents(y, f.count, derivs, 16, g1, g2);
    unit_cross(g1, g2, n);
    for (int c = 0; c < 3; ++c) run.normal_out[c] = n[c];
    double third[3] = {n[0], n[1], n[2]};
    if (run.fixed_normal != nullptr) {
      for (int c = 0; c < 3; ++c) third[c] = run.fixed_normal[c];
    } else if (!along_normal) {
      for (int c = 0; c < 3; ++c) third[c] = 0.0;
      for (int32_t j = 0; j < f.count; ++j)
        for (int c = 0; c < 3; ++c) third[c] += values[j] * run.node_normals[j][c];
      double length = 0.0;
      normalize3(third, length);
    }
    double delta[3];
    if (!solve_3x3_columns(g1, g2, third, r, delta)) return false;
    const double step = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]);
    const double limit = run.rebar || k < 50 ? 0.5 : 0.1;
    double scale = 1.0;
    if (step > limit) {
      // Counts limited steps over the whole run, not in a row: the tenth one ends it. Rebar runs
      // may take limited steps throughout.
      if (!run.rebar && ++limited >= 10) return false;
      scale = limit / step;
    }
    local[0] -= scale * delta[0];
    local[1] -= scale * delta[1];
    local[2] = 0.0;
    if (std::max(local[0], local[1]) > bound || std::min(local[0], local[1]) < -bound) return false;
    d -= scale * delta[2];
    if (!run.rebar && std::fabs(d) > run.distance_bound) return false;
    distance = d;
    shift();
    // The cross product of the diagonals is the normal of the shifted corner quadrilateral; if it
    // opposes n, the face has folded over.
    if (run.fixed_normal == nullptr) {
      double a[3], b[3], q[3];
      sub3(y[2], y[0], a);
      sub3(y[3], y[1], b);
      unit_cross(a, b, q);
      if (dot3(n, q) < 0.0) return false;
    }
    // Once the step is small the old derivatives are kept and only the shape values renewed. This
    // saves work, and since the residual stays exact the iteration still heads for the right
    // point. The test uses the step before limiting.
    if (step > 0.05)
      shape_at(run.face_type, local, values, derivs);
    else
      face_shape_values_quad(values, local, run.face_type);
    keep_values();
    residual(y, f.count, values, p, r);
    if (run.rebar) {
      run.foot = foot_distance_of(f, values, p);
      if (k == 50) return true;
      continue;
    }
    if (k > 100) return false;
    if (dot3(r, r) <= run.tolerance) return true;
  }
}

}  // namespace

void project_point_to_tri_face(const double* coords, const double point[3], const int32_t* nodes,
                               int32_t face_type, double local[3], double& distance, double& outside) {
  local[0] = local[1] = local[2] = 1.0 / 3.0;
  distance = 0.0;
  outside = projection_not_found;
  FacePoints f;
  gather(coords, nodes, face_type, f);
  CornerTriangle t;
  if (!corner_triangle(f, t)) {
    distance = projection_not_found;
    return;
  }
  // Returns with the linear estimate in local and distance and only outside set to
  // projection_not_found, so a caller must test outside to recognise a missing foot.
  if (!triangle_estimate(f, t, point, local, distance)) return;
  TriangleRun run{f, t, nullptr, {}, false, {}, 0.0};
  if (!iterate_triangle(run, point, local, distance)) {
    distance = projection_not_found;
    return;
  }
  // Largest amount by which a coordinate is negative, in local units: (1.2, -0.2, 0) gives 0.2, a
  // foot inside the face 0.
  outside = std::max({0.0, -local[0], -local[1], -local[2]});
}

void project_point_to_quad_face(const double* coords, const double point[3], const int32_t* nodes,
                                int32_t face_type, double local[3], double& distance, double& outside) {
  local[0] = local[1] = local[2] = 0.0;
  distance = 0.0;
  outside = projection_not_found;
  FacePoints f;
  gather(coords, nodes, face_type, f);
  double l_xi = 0.0, l_eta = 0.0;
  mid_lines(f, l_xi, l_eta);
  // The product of the mid-line lengths stands in for the face area: its root bounds the distance
  // and 1e-7 of it the squared residual.
  QuadRun run{f, face_type, nullptr, nullptr, false, std::sqrt(l_xi * l_eta), 1e-7 * l_xi * l_eta, {},
              false, nullptr, {}, 0.0};
  // A face collapsed to zero width fails here without being iterated, as its bounds would be zero.
  if (!(l_xi * l_eta > 0.0) || !iterate_quad(run, point, local, distance)) {
    distance = projection_not_found;
    return;
  }
  // Only the excess beyond the range -1 to 1 counts, combined as a length: local (1.3, -1.4) gives
  // 0.3 and 0.4, so outside is 0.5.
  const double a = std::max(0.0, std::fabs(local[0]) - 1.0), b = std::max(0.0, std::fabs(local[1]) - 1.0);
  outside = std::sqrt(a * a + b * b);
}

void project_point_to_face(const double point[3], int32_t face, double local[3], double& distance,
                           double& outside) {
  int32_t nodes[max_face_nodes];
  face_nodes(face, nodes);
  const int32_t type = face_type(face);
  if (type % 2 == 1) project_point_to_tri_face(ra + ip_node_coord, point, nodes, type, local, distance, outside);
  else project_point_to_quad_face(ra + ip_node_coord, point, nodes, type, local, distance, outside);
}

// Tests one slave node against one face for tying. accept is only ever set to 1 here, so the
// caller must clear it first. For quadrilaterals local and distance are also inputs, the start of
// the iteration; triangles compute their own start.
void merge_project_node_to_face(const TiedProjectionInput& in, const double point[3], const int32_t* nodes,
                                int32_t face_type, double local[3], double& distance,
                                double face_normal[3], int32_t& accept, double& outside_distance) {
  FacePoints f;
  gather(in.coords, nodes, face_type, f);
  double v[max_face_nodes][3];
  for (int32_t k = 0; k < f.count; ++k)
    for (int c = 0; c < 3; ++c) v[k][c] = in.node_normals[3 * int64_t{nodes[k] - 1} + c];
  const double* vs = in.node_normals + 3 * int64_t{in.slave - 1};
  outside_distance = projection_not_found;
  if (face_type % 2 == 1) {
    CornerTriangle t;
    // The node's normal has to face the triangle: opposed normals give -1, and anything closer
    // than about 87 degrees to the face normal is turned away. face_normal is then left unwritten.
    if (!corner_triangle(f, t) || dot3(t.n, vs) > 0.05) {
      distance = projection_not_found;
      local[0] = local[1] = local[2] = 1.0 / 3.0;
      return;
    }
    for (int c = 0; c < 3; ++c) face_normal[c] = t.n[c];
    // A point too far off for the iteration keeps its linear estimate and goes through the tests
    // below like a converged one.
    if (triangle_estimate(f, t, point, local, distance)) {
      TriangleRun run{f, t, v, {}, false, {}, 0.0};
      const bool converged = iterate_triangle(run, point, local, distance);
      for (int c = 0; c < 3; ++c) face_normal[c] = run.normal_out[c];
      if (!converged) distance = projection_not_found;
    }
    if (distance == projection_not_found) return;
    const double below = -std::min({0.0, local[0], local[1], local[2]});
    const double beyond = std::max({1.0, local[0], local[1], local[2]}) - 1.0;
    // Allows the foot to lie up to 0.005 outside in local coordinates, so nodes on an edge shared
    // by two faces are not lost to rounding.
    if (std::max(below, beyond) < 0.005 && std::fabs(distance) < in.tolerance) accept = 1;
    outside_distance = 0.0;
    // Multiplying by the height turns a local coordinate into a length: -0.1 at a height of 5 lies
    // 0.5 beyond the side.
    for (int i = 0; i < 3; ++i)
      outside_distance = std::max({outside_distance, -local[i] * t.h[i], (local[i] - 1.0) * t.h[i]});
    return;
  }
  if (dot3(in.face_normal, vs) > 0.15) {
    distance = projection_not_found;
    local[0] = local[1] = local[2] = 0.0;
    return;
  }
  bool face_normal_mode = false;
  // One corner whose normal is nearly perpendicular to the face normal, or points away from it, is
  // enough to make all nodes shift along the face normal.
  for (int k = 0; k < 4; ++k)
    if (dot3(in.face_normal, v[k]) < 0.1) face_normal_mode = true;
  double values[max_face_nodes], derivs[32], centre[3] = {0.0, 0.0, 0.0};
  face_shape_derivs_quad(values, derivs, centre, face_type);
  double g1[3], g2[3], a[3];
  tangents(f.x, f.count, derivs, 16, g1, g2);
  unit_cross(g1, g2, a);
  for (int c = 0; c < 3; ++c) face_normal[c] = a[c];
  double w[max_face_nodes][3];
  for (int32_t k = 0; k < f.count; ++k)
    for (int c = 0; c < 3; ++c) w[k][c] = dot3(v[k], vs) > -0.1 ? a[c] : v[k][c];
  double l_xi = 0.0, l_eta = 0.0;
  mid_lines(f, l_xi, l_eta);
  QuadRun run{f, face_type, v, w, face_normal_mode, std::sqrt(in.face_area), 1e-7 * in.face_area, {},
              false, nullptr, {}, 0.0};
  const bool converged = in.face_area > 0.0 && iterate_quad(run, point, local, distance);
  if (!converged) {
    distance = projection_not_found;
    return;
  }
  for (int c = 0; c < 3; ++c) face_normal[c] = run.normal_out[c];
  if (dot3(face_normal, face_normal) == 0.0) {
    // The derivatives have to be evaluated again at the foot, as those in derivs still belong to
    // the face centre.
    face_shape_derivs_quad(values, derivs, local, face_type);
    tangents(f.x, f.count, derivs, 16, g1, g2);
    unit_cross(g1, g2, face_normal);
  }
  // The local coordinate runs over 2 units along one mid-line, hence the 0.5: xi = 1.2 with l_xi =
  // 4 is 0.4 outside.
  const double off_xi = 0.5 * std::max(0.0, std::fabs(local[0]) - 1.0) * l_xi;
  const double off_eta = 0.5 * std::max(0.0, std::fabs(local[1]) - 1.0) * l_eta;
  const double e = std::max({std::fabs(distance), off_xi, off_eta});
  // Distance and overhang share one length tolerance, unlike the triangle branch, which limits the
  // overhang in local coordinates.
  if (e < in.tolerance) accept = 1;
  outside_distance = std::max(off_xi, off_eta);
}

namespace {

void gather_normals(const double* node_normals, const int32_t* nodes, int32_t count,
                    double (*v)[3]) {
  for (int32_t k = 0; k < count; ++k)
    for (int c = 0; c < 3; ++c) v[k][c] = node_normals[3 * int64_t{nodes[k] - 1} + c];
}

}  // namespace

void project_rebar_point_to_tri(const double* coords, const double point[3],
                                const double* node_normals, const int32_t* nodes, int32_t face_type,
                                double local[3], double& distance, double shape_values[10],
                                double& foot_distance) {
  FacePoints f;
  gather(coords, nodes, face_type, f);
  double v[max_face_nodes][3];
  gather_normals(node_normals, nodes, f.count, v);
  CornerTriangle t;
  // On a degenerate face local and shape_values keep whatever the caller had in them; only the two
  // distances are marked.
  if (!corner_triangle(f, t)) {
    distance = foot_distance = projection_not_found;
    return;
  }
  if (!triangle_estimate(f, t, point, local, distance)) {
    // Too far off for the iteration: the linear estimate stands, with the
    // foot distance measured past the nearest edge.
    double derivs[20];
    face_shape_derivs_tri(shape_values, derivs, local, face_type);
    const double largest = std::max({local[0], local[1], local[2]});
    const double smallest = std::min({local[0], local[1], local[2]});
    const double h = std::max({t.h[0], t.h[1], t.h[2]});
    // Overhang as a length, using the largest height for all sides. For local (1.6, -0.3, -0.3), h
    // = 2 and distance 0.5, off is 1.2 and the foot distance 1.3.
    const double off = std::max({0.0, (largest - 1.0) * h, -smallest * h});
    foot_distance = std::sqrt(distance * distance + off * off);
    return;
  }
  TriangleRun run{f, t, v, {}, true, {}, projection_not_found};
  const bool converged = iterate_triangle(run, point, local, distance);
  // Copied even after a failure; the values are zeros if the run stopped before finishing its
  // first step.
  for (int32_t k = 0; k < f.count; ++k) shape_values[k] = run.values[k];
  foot_distance = run.foot;
  if (!converged) distance = foot_distance = projection_not_found;
}

// The caller must set local and distance before the call, since the iteration starts from them. A
// non-zero face_normal_flag shifts all nodes along face_normal, otherwise each follows its own
// node normal.
void project_rebar_point_to_quad(const double* coords, const double point[3],
                                 const double* node_normals, const double face_normal[3],
                                 const int32_t* nodes, int32_t face_type, double local[3],
                                 double& distance, double shape_values[16],
                                 int32_t face_normal_flag, double& foot_distance) {
  FacePoints f;
  gather(coords, nodes, face_type, f);
  double v[max_face_nodes][3];
  gather_normals(node_normals, nodes, f.count, v);
  // The distance bound and tolerance are 0 because a rebar run reads neither of them.
  QuadRun run{f,     face_type,
              v,     v,
              false, 0.0,
              0.0,   {},
              true,  face_normal_flag != 0 ? face_normal : nullptr,
              {},    projection_not_found};
  const bool done = iterate_quad(run, point, local, distance);
  for (int32_t k = 0; k < f.count; ++k) shape_values[k] = run.values[k];
  foot_distance = run.foot;
  if (!done) distance = foot_distance = projection_not_found;
}
