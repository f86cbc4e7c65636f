/*
 * Decides which faces of a list a viewpoint can see, directly or by reflection in a plane.
 * face_visibility fixes the viewpoint and an axis, and enters each face in the angular bins that
 * bin_range finds for it. It then sends one ray to each face centre and tests it with ray_crosses
 * against the faces in that ray's bin alone. Both stages use the same Frame, so a direction falls
 * into the same bin when a face is registered and when it is looked up. drop_hidden_faces wraps
 * this for a flag array and a coordinate system.
 */
#include "loads/face_visibility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "database/work_arrays.h"
#include "loads/vec3.h"
#include "state/coordinate_system_record.h"
#include "state/mesh_counts.h"

namespace {

constexpr int32_t bins_per_angle = 100;
constexpr double pi = 3.14159265358979323846;

using namespace vec3;
// Angles from 0 to pi map to bins 1 to 100: 1.0 rad gives 31.8, hence bin 32. The clamp brings pi
// itself, which would give 101, back to the last bin.
int32_t bin_of(double angle) {
  return std::clamp(static_cast<int32_t>(bins_per_angle * angle / pi) + 1, 1, bins_per_angle);
}

// The geometry of a face, or of its mirror image in the plane.
struct FaceShape {
  Vec centre, normal;
  Vec corners[4];
  int32_t corner_count = 0;
};

// The vectors a, u and w form a right-angled unit frame around the viewpoint; q and m are a point
// and the normal of the mirror plane. The reflections need m at unit length: with q at the origin
// and m = (0, 0, 1), the point (1, 2, 3) becomes (1, 2, -3).
struct Frame {
  Vec viewpoint, a, u, w;
  bool mirror;
  Vec q, m;
  Vec reflect_point(const Vec& p) const { return sub(p, scaled(m, 2.0 * dot(sub(p, q), m))); }
  Vec reflect_vector(const Vec& v) const { return sub(v, scaled(m, 2.0 * dot(v, m))); }
  // The two bins of a unit direction; the sign of o . w.
  void bins(const Vec& d, int32_t& i, int32_t& j, double& side) const {
    const double along = dot(d, a);
    const Vec o = sub(d, scaled(a, along));
    const double o_length = norm(o);
    // A direction along the axis has no azimuth: it takes the first bin.
    const double beta = o_length > 0.0 ? clamped_acos(dot(o, u) / o_length) : 0.0;
    // The arc cosine folds the azimuth into 0 to pi, so directions on either side of the plane of
    // a and u share a bin. The sign of side tells them apart.
    i = bin_of(clamped_acos(along));
    j = bin_of(beta);
    side = dot(o, w);
  }
};

FaceShape face_shape(int32_t face, const Frame& frame, bool mirrored) {
  FaceShape s;
  s.centre = read3(ip_face_center, face);
  s.normal = read3(ip_face_norm, face);
  for (int k = 0; k < 4; ++k) {
    const int32_t node = ia[ip_face_1 + 6 * int64_t{face - 1} + k];
    // A node number of zero or less ends the corner list, so a triangle may come out with three
    // corners.
    if (node <= 0) break;
    s.corners[s.corner_count++] = read3(ip_node_coord, node);
  }
  if (mirrored) {
    s.centre = frame.reflect_point(s.centre);
    s.normal = frame.reflect_vector(s.normal);
    for (int k = 0; k < s.corner_count; ++k) s.corners[k] = frame.reflect_point(s.corners[k]);
  }
  return s;
}

// X inside the triangle seen along d (barycentric coordinates of the
// projections, with a margin of 1 %).
bool crosses_triangle(const Vec& x, const Vec& d, const Vec& p1, const Vec& p2, const Vec& p3) {
  // Moves each corner along d into the plane through x, which requires d at unit length. Since
  // depth along d drops out, only the line matters and not where x lies on it.
  auto project = [&](const Vec& p) { return sub(p, scaled(d, dot(sub(p, x), d))); };
  const Vec a = project(p1), b = project(p2), c = project(p3);
  const Vec v0 = sub(b, a), v1 = sub(c, a), v2 = sub(x, a);
  const double d00 = dot(v0, v0), d01 = dot(v0, v1), d11 = dot(v1, v1);
  const double d20 = dot(v2, v0), d21 = dot(v2, v1);
  const double denominator = d00 * d11 - d01 * d01;
  // The denominator is zero for a triangle without area or one seen exactly edge-on; neither can
  // block the ray.
  if (denominator == 0.0) return false;
  const double v = (d11 * d20 - d01 * d21) / denominator;
  const double w = (d00 * d21 - d01 * d20) / denominator;
  const double u = 1.0 - v - w;
  // The margin lets neighbouring faces overlap slightly, so a ray along their common edge does not
  // slip through.
  auto inside = [](double value) { return value > -0.01 && value < 1.01; };
  return inside(u) && inside(v) && inside(w);
}

bool ray_crosses(const FaceShape& s, const Vec& x, const Vec& d) {
  if (s.corner_count < 3) return false;
  if (crosses_triangle(x, d, s.corners[0], s.corners[1], s.corners[2])) return true;
  // A quadrilateral is split along the diagonal from corner 0 to corner 2. A fourth corner equal
  // to the third marks a triangle and needs no second test.
  return s.corner_count == 4 && s.corners[3] != s.corners[2] &&
         crosses_triangle(x, d, s.corners[0], s.corners[2], s.corners[3]);
}

// The bin range a face covers seen from the viewpoint; false when it covers
// none (no corner seen from the face's front, not near the viewpoint).
bool bin_range(const FaceShape& s, double area, const Frame& frame, int32_t range[4]) {
  int32_t i_low = bins_per_angle + 1, i_high = 0, j_low = bins_per_angle + 1, j_high = 0;
  bool near = false, positive = false, negative = false;
  for (int k = 0; k < s.corner_count; ++k) {
    const Vec d = sub(s.corners[k], frame.viewpoint);
    const double length = norm(d);
    // Close to the viewpoint a face spans wide angles that its corners describe badly, so it is
    // entered in all bins. With an area of 4, a corner at distance 1.5 is enough, as 1.5 is less
    // than 2.
    if (length < std::sqrt(area) || length == 0.0) {
      near = true;
      continue;
    }
    // From this corner the face is seen edge-on or from behind, so the corner does not widen the
    // range.
    if (dot(d, s.normal) >= 0.0) continue;
    int32_t i = 0, j = 0;
    double side = 0.0;
    frame.bins(scaled(d, 1.0 / length), i, j, side);
    i_low = std::min(i_low, i);
    i_high = std::max(i_high, i);
    j_low = std::min(j_low, j);
    j_high = std::max(j_high, j);
    (side >= 0.0 ? positive : negative) = true;
  }
  if (near) {
    range[0] = range[2] = 1;
    range[1] = range[3] = bins_per_angle;
    return true;
  }
  // i_high still at its starting value means that no corner passed the tests above.
  if (i_high == 0) return false;
  if (positive && negative) j_high = bins_per_angle;
  // A face that the axis itself pierces covers the smallest (or largest)
  // polar angles and every azimuth, though none of its corners lies there.
  for (const double sign : {1.0, -1.0}) {
    const Vec direction = scaled(frame.a, sign);
    // The distance along the axis to the face centre; a centre level with the viewpoint or behind
    // it is passed over.
    const double t = dot(sub(s.centre, frame.viewpoint), direction);
    if (!(t > 0.0)) continue;
    if (!ray_crosses(s, add(frame.viewpoint, scaled(direction, t)), direction)) continue;
    (sign > 0.0 ? i_low : i_high) = sign > 0.0 ? 1 : bins_per_angle;
    j_low = 1;
    j_high = bins_per_angle;
  }
  range[0] = std::clamp(i_low, 1, bins_per_angle);
  range[1] = std::clamp(i_high, 1, bins_per_angle);
  range[2] = std::clamp(j_low, 1, bins_per_angle);
  range[3] = std::clamp(j_high, 1, bins_per_angle);
  return true;
}

}  // namespace

double face_visibility(VisibilityQuery& query, std::vector<int32_t>& faces) {
  double r_min = 1e20;
  Vec viewpoint{query.viewpoint[0], query.viewpoint[1], query.viewpoint[2]};
  if (query.viewpoint_system > 0) {
    const double* origin =
        &ra[ip_csys_rdat + int64_t{csys_record_width} * (query.viewpoint_system - 1) +
            csys_rword::origin - 1];
    viewpoint = {origin[0], origin[1], origin[2]};
  }
  Frame frame{};
  frame.mirror = query.mirror == 1;
  frame.q = {query.plane_point[0], query.plane_point[1], query.plane_point[2]};
  frame.m = {query.plane_normal[0], query.plane_normal[1], query.plane_normal[2]};
  // With the viewpoint mirrored, a path reflected by the plane becomes one straight line of the
  // same length. The image is written back to the query, so a caller that reuses a query without a
  // coordinate system has to restore the viewpoint first.
  if (frame.mirror) viewpoint = frame.reflect_point(viewpoint);
  frame.viewpoint = viewpoint;
  for (int c = 0; c < 3; ++c) query.viewpoint[c] = viewpoint[c];

  Vec centre{0.0, 0.0, 0.0};
  double area_sum = 0.0;
  // The absolute value lets a list that already carries negated entries be tested again.
  for (const int32_t f : faces) {
    const double area = ra[ip_face_area + std::abs(f) - 1];
    centre = {centre[0] + area * ra[ip_face_center + 3 * int64_t{std::abs(f) - 1}],
              centre[1] + area * ra[ip_face_center + 3 * int64_t{std::abs(f) - 1} + 1],
              centre[2] + area * ra[ip_face_center + 3 * int64_t{std::abs(f) - 1} + 2]};
    area_sum += area;
  }
  if (area_sum > 0.0) centre = scaled(centre, 1.0 / area_sum);
  Vec axis = unit({query.axis[0], query.axis[1], query.axis[2]});
  if (norm(axis) == 0.0) axis = unit(sub(centre, viewpoint));
  // A viewpoint at the faces' centre gives no direction: any axis serves.
  if (norm(axis) == 0.0) axis = {0.0, 0.0, 1.0};
  for (int c = 0; c < 3; ++c) query.axis[c] = axis[c];
  const Vec& a = axis;
  Vec u;
  // Each branch builds a vector at right angles to the axis from its largest component, so it
  // cannot vanish. The axis (0, 0, 1) takes the last branch and gives (-1, 0, 0).
  if (std::fabs(a[0]) > std::fabs(a[1]) && std::fabs(a[0]) > std::fabs(a[2])) {
    u = {a[1], -a[0], 0.0};
  } else if (std::fabs(a[1]) > std::fabs(a[2])) {
    u = {0.0, a[2], -a[1]};
  } else {
    u = {-a[2], 0.0, a[0]};
  }
  frame.a = a;
  frame.u = unit(u);
  frame.w = cross(a, frame.u);

  // Registration: plain faces, then (with the mirror option) the mirror
  // images of the faces well in front of the plane, as negative entries.
  std::vector<std::vector<int32_t>> bins(static_cast<size_t>(bins_per_angle * bins_per_angle));
  // Real faces can block the stretch from the plane to the target, and mirror images the stretch
  // from the image viewpoint to the plane.
  for (int sweep = 1; sweep <= (frame.mirror ? 2 : 1); ++sweep) {
    for (const int32_t entry : faces) {
      const int32_t f = std::abs(entry);
      const double area = ra[ip_face_area + f - 1];
      // A face behind the plane, or closer to it than the square root of its area, gets no mirror
      // image.
      if (sweep == 2 && dot(sub(read3(ip_face_center, f), frame.q), frame.m) < std::sqrt(area)) continue;
      const FaceShape s = face_shape(f, frame, sweep == 2);
      int32_t range[4];
      if (!bin_range(s, area, frame, range)) continue;
      for (int32_t j = range[2]; j <= range[3]; ++j) {
        for (int32_t i = range[0]; i <= range[1]; ++i)
          bins[static_cast<size_t>(i - 1 + bins_per_angle * (j - 1))].push_back(sweep == 2 ? -f : f);
      }
    }
  }

  for (int32_t& entry : faces) {
    const int32_t k = std::abs(entry);
    const Vec c_k = read3(ip_face_center, k);
    const Vec d = sub(c_k, viewpoint);
    const double q_k = norm(d);
    bool hidden = false;
    // A face centred on the viewpoint has no ray direction; it counts as visible and brings the
    // returned distance down to zero.
    if (q_k > 0.0) {
      const Vec d_hat = scaled(d, 1.0 / q_k);
      const double k_front = frame.mirror ? dot(sub(c_k, frame.q), frame.m) : 0.0;
      // A face turned away or seen edge-on is hidden without a ray test, and so is one behind the
      // mirror plane.
      hidden = dot(d_hat, read3(ip_face_norm, k)) >= 0.0 || (frame.mirror && k_front < 0.0);
      if (!hidden) {
        int32_t i = 0, j = 0;
        double side = 0.0;
        frame.bins(d_hat, i, j, side);
        for (const int32_t n : bins[static_cast<size_t>(i - 1 + bins_per_angle * (j - 1))]) {
          // This also passes over the face's own mirror image, which is stored as -k.
          if (std::abs(n) == k) continue;
          const FaceShape s = face_shape(std::abs(n), frame, n < 0);
          const Vec e = sub(s.centre, viewpoint);
          const double p_n = norm(e);
          // An obstacle must lie ahead and have its centre nearer to the viewpoint than the
          // target's centre.
          if (dot(d_hat, e) < 0.0 || p_n >= q_k) continue;
          // On the reflected path a real face can only be in the way between the plane and the
          // target's own distance from it.
          if (frame.mirror && n > 0) {
            const double n_front = dot(sub(s.centre, frame.q), frame.m);
            if (n_front < 0.0 || n_front > k_front) continue;
          }
          const Vec x = {viewpoint[0] + p_n * d_hat[0], viewpoint[1] + p_n * d_hat[1],
                         viewpoint[2] + p_n * d_hat[2]};
          if (ray_crosses(s, x, d_hat)) {
            hidden = true;
            break;
          }
        }
      }
    }
    if (hidden) {
      // Changing the sign here does not disturb later rays, since the bins hold their own copies
      // of the numbers.
      entry = -k;
    } else {
      entry = k;
      r_min = std::min(r_min, q_k);
    }
  }
  return r_min;
}

// Only flagged faces enter the list, so an unflagged face does not obstruct the view. flags must
// hold at least n_faces values. Face 7, if hidden, comes back as -7 and clears flags[6].
double drop_hidden_faces(int32_t csys, std::vector<int32_t>& flags) {
  std::vector<int32_t> faces;
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (flags[static_cast<size_t>(f - 1)] != 0) faces.push_back(f);
  }
  VisibilityQuery query;
  query.viewpoint_system = csys;
  const double nearest = face_visibility(query, faces);
  for (const int32_t f : faces) {
    if (f < 0) flags[static_cast<size_t>(-f - 1)] = 0;
  }
  return nearest;
}
