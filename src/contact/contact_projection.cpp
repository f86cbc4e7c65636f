#include "contact/contact_projection.h"

#include <algorithm>
#include <cmath>

#include "model/run_controls.h"
#include "maths/face_shape.h"
#include "database/element_topology.h"
#include "maths/vector_routines.h"
#include "state/run_control.h"

namespace {

inline double area_coordinate(const double frame[4], const double d[3]) {
  return (frame[0] * d[0] + frame[1] * d[1] + frame[2] * d[2]) / frame[3];
}

// Parent-face coordinates of the point with area coordinates xi on the
// contact face.
void parent_coordinates(const ProjectionFace& face, const double xi[3], double r[3]) {
  r[0] = xi[0] * face.parloc[0] + xi[1] * face.parloc[2] + xi[2] * face.parloc[4];
  r[1] = xi[0] * face.parloc[1] + xi[1] * face.parloc[3] + xi[2] * face.parloc[5];
  r[2] = 1.0 - r[0] - r[1];
}

void surface_point(const double* nodes, const double* shape, int32_t count, double s[3]) {
  s[0] = s[1] = s[2] = 0.0;
  for (int32_t k = 0; k < count; ++k)
    for (int d = 0; d < 3; ++d) s[d] += shape[k] * nodes[3 * k + d];
}

// Shape values of the parent face at r, and the surface point there now
// and a step before.
void surface_at(const ProjectionFace& face, const double r[3], double shape[16], double s[3], double s_old[3]) {
  const int32_t type = face.face_type;
  if (type % 2 == 1) {
    face_shape_values_tri(shape, r, type);
  } else {
    face_shape_values_quad(shape, r, type);
  }
  const int32_t count = face_type_node_count(type);
  surface_point(face.nodes, shape, count, s);
  surface_point(face.nodes_old, shape, count, s_old);
}

// Outside distance of the foot point beyond the triangle's edges.
double edge_excess(const double h[3], const double xi[3], double floor) {
  return std::max({floor, -h[0] * xi[0], -h[1] * xi[1], -h[2] * xi[2]});
}

// The smallest height of the contact face's triangle from its current
// corners: twice its area over its longest edge. The device search keeps
// no edge frames, and its touching band is the host's: a thousandth of
// this height.
double smallest_corner_height(const ProjectionFace& face) {
  double e[3][3];
  for (int k = 0; k < 3; ++k)
    for (int d = 0; d < 3; ++d) e[k][d] = face.corner[(k + 2) % 3][d] - face.corner[(k + 1) % 3][d];
  double n[3];
  cross3(e[0], e[1], n);
  const double longest = std::sqrt(std::max({dot3(e[0], e[0]), dot3(e[1], e[1]), dot3(e[2], e[2])}));
  return longest > 0.0 ? std::sqrt(dot3(n, n)) / longest : 0.0;
}

}  // namespace

void project_point_on_face(const ProjectionFace& face, const ProjectionPoint& point, float& pene,
                           float& offset, ProjectionResult& out) {
  out = ProjectionResult{};
  const double h[3] = {face.frame[0][3], face.frame[1][3], face.frame[2][3]};
  const double* x3 = face.corner[2];
  const double dx[3] = {point.x[0] - x3[0], point.x[1] - x3[1], point.x[2] - x3[2]};
  double* xi = out.xi;
  xi[0] = area_coordinate(face.frame[0], dx);
  xi[1] = area_coordinate(face.frame[1], dx);
  xi[2] = 1.0 - xi[0] - xi[1];
  double p[3];
  for (int d = 0; d < 3; ++d)
    p[d] = xi[0] * face.corner[0][d] + xi[1] * face.corner[1][d] + xi[2] * face.corner[2][d];
  double n[3] = {face.normal[0], face.normal[1], face.normal[2]};
  const double depth = (p[0] - point.x[0]) * n[0] + (p[1] - point.x[1]) * n[1] + (p[2] - point.x[2]) * n[2];
  out.g = depth;
  for (int d = 0; d < 3; ++d) out.normal[d] = n[d];

  double tol[3];
  for (int k = 0; k < 3; ++k) tol[k] = depth > 0.0 && sim_time > 0.0 ? std::min(1.0, depth / h[k]) + 0.1 : 0.1;
  const double curvature = point.curvature_f + point.curvature_c;
  const double capture_depth = 0.5 * point.size + point.previous_penetration + curvature;
  const double normal_gap = std::max(0.0, std::abs(depth) - curvature);
  const bool within = !(xi[0] < -tol[0] || xi[1] < -tol[1] || xi[2] < -tol[2]);
  if (!within || capture_depth <= std::abs(depth)) {
    const double e = edge_excess(h, xi, 0.0);
    out.distance = std::sqrt(normal_gap * normal_gap + e * e);
    if (within && depth > 0.0 && sim_time == 0.0) out.uncaught_depth = depth;
    return;
  }
  if (depth > 0.0)
    for (int k = 0; k < 3; ++k) tol[k] = std::min(0.2 * tol[k], 0.4 * depth / h[k]);
  for (int k = 0; k < 3; ++k)
    if (point.edge[k] == 1) tol[k] = 0.0;
  if (xi[0] < -tol[0] || xi[1] < -tol[1] || xi[2] < -tol[2]) {
    const double e = edge_excess(h, xi, -1e300);
    out.distance = std::sqrt(normal_gap * normal_gap + e * e);
    return;
  }

  // Onto the curved parent face: the tangents at the flat foot point give
  // the surface normal; the foot point is moved in the plane by the offset
  // of the surface point, and the surface is sampled there.
  const int32_t type = face.face_type;
  const int32_t count = face_type_node_count(type);
  const bool triangle = type % 2 == 1;
  double r[3];
  parent_coordinates(face, xi, r);
  double values[16] = {}, derivs[32] = {};
  const int32_t stride = triangle ? 10 : 16;
  if (triangle) {
    face_shape_derivs_tri(values, derivs, r, type);
  } else {
    face_shape_derivs_quad(values, derivs, r, type);
  }
  double t1[3] = {0.0, 0.0, 0.0}, t2[3] = {0.0, 0.0, 0.0};
  for (int32_t k = 0; k < count; ++k)
    for (int d = 0; d < 3; ++d) {
      t1[d] += derivs[k] * face.nodes[3 * k + d];
      t2[d] += derivs[stride + k] * face.nodes[3 * k + d];
    }
  double surface_normal[3], length = 0.0;
  cross3(t1, t2, surface_normal);
  normalize3(surface_normal, length);
  if (length > 0.0) {
    // The parent face's node order gives the normal its sense; a face used
    // reversed has its contact face turned over, so the surface normal
    // follows the contact face's side.
    const double sense = dot3(surface_normal, face.normal) < 0.0 ? -1.0 : 1.0;
    for (int d = 0; d < 3; ++d) n[d] = sense * surface_normal[d];
  }
  double s0[3];
  surface_point(face.nodes, values, count, s0);
  double shift[3] = {s0[0] - point.x[0], s0[1] - point.x[1], s0[2] - point.x[2]};
  const double along = dot3(shift, n);
  for (int d = 0; d < 3; ++d) shift[d] -= along * n[d];
  xi[0] -= area_coordinate(face.frame[0], shift);
  xi[1] -= area_coordinate(face.frame[1], shift);
  xi[2] = 1.0 - xi[0] - xi[1];
  parent_coordinates(face, xi, r);
  double s[3], s_old[3];
  surface_at(face, r, out.shape, s, s_old);
  capture_point(face, point, n, s, s_old, CaptureRule{}, pene, offset, out);
}

void capture_point(const ProjectionFace& face, const ProjectionPoint& point, const double n[3], const double s[3],
                   const double s_old[3], const CaptureRule& rule, float& pene, float& offset,
                   ProjectionResult& out) {
  const double h[3] = {face.frame[0][3], face.frame[1][3], face.frame[2][3]};
  const double* xi = out.xi;
  for (int d = 0; d < 3; ++d) out.normal[d] = n[d];

  // Penetration and the motion of the point against the surface.
  const double g = (s[0] - point.x[0]) * n[0] + (s[1] - point.x[1]) * n[1] + (s[2] - point.x[2]) * n[2];
  out.g = g;
  for (int d = 0; d < 3; ++d) out.u[d] = (point.x[d] - point.x_old[d]) - (s[d] - s_old[d]);
  const double approach = -dot3(n, out.u);
  const double sliding = std::sqrt(std::max(0.0, dot3(out.u, out.u) - approach * approach));
  out.motion = approach > 0.0 ? 1.5 * approach + 0.7 * sliding : 0.7 * (approach + sliding);
  const double pene_old = pene;
  double limit = std::max(0.0, point.initial_allowance + out.motion + 1.1 * pene_old);

  // A point not in contact that lies deeper than the limit is still caught
  // when its sliding in this step could have carried it over an edge.
  const double a = point.normal_dot;
  if (g > limit && pene_old == 0.0 && a < -0.8 && !point.shared) {
    int32_t best = 0;
    double best_increment = -1e300;
    for (int k = 0; k < 3; ++k) {
      const double increment = area_coordinate(face.frame[k], out.u);
      if (increment > best_increment) {
        best_increment = increment;
        best = k;
      }
    }
    const double edge_distance = rule.device_edge ? rule.edge_distance : xi[best] * h[best];
    if (edge_distance < 1.5 * sliding) {
      limit += analysis_type == analysis_ballistic && a < -0.99
                   ? std::min(point.size, point.half_thickness)
                   : std::min(std::sqrt(1.0 - std::min(1.0, a * a)) * point.size, point.half_thickness);
    }
  }

  if (rule.device_edge && pene_old > 0.0) limit += rule.capture_extra;

  const double stored = offset;
  const double carried = out.motion + pene_old;
  const double o = (g > carried && g < limit) ? std::max(stored, g - carried) : stored;
  offset = static_cast<float>(sim_time == 0.0 ? std::min(g, point.initial_offset) : std::max(0.0, std::min(g, o)));

  if (g > 0.0 && g < limit) {
    pene = static_cast<float>(g);
    out.g_eff = std::max(0.0, 1.0 - static_cast<double>(offset) / g) * g;
    out.contact = 1;
    out.capture = 1;
  } else if (std::abs(g) < 0.001 * (rule.device_edge ? smallest_corner_height(face)
                                                      : std::min({h[0], h[1], h[2]}))) {
    pene = 0.0f;
    out.contact = -1;
    out.capture = 1;
  } else if (g >= limit && g > 0.0 && sim_time == 0.0) {
    out.uncaught_depth = g;
  }
  out.distance = std::abs(g);
}

void project_point_on_face_gpu(const ProjectionFace& face, const ProjectionPoint& point, const float record[4],
                               double capture_extra, float& pene, float& offset, ProjectionResult& out) {
  out = ProjectionResult{};
  // The device's foot point on the parent face, the surface there and the
  // contact face's own normal.
  const double r[3] = {record[0], record[1], 1.0 - static_cast<double>(record[0]) - record[1]};
  double s[3], s_old[3];
  surface_at(face, r, out.shape, s, s_old);
  CaptureRule rule;
  rule.device_edge = true;
  rule.edge_distance = std::abs(static_cast<double>(record[3]));
  rule.capture_extra = capture_extra;
  capture_point(face, point, face.normal, s, s_old, rule, pene, offset, out);
}
