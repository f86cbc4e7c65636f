/*
 * Decides whether a point lies inside a geometry object and supplies the two triangle distances
 * used for surfaces. point_in_geometry resolves combinations into members, and
 * point_in_single_geometry moves the point into the object's frame and picks the shape test. Part
 * objects take another path: they stay in global coordinates and cast a line through the face
 * grid, so the geometry set-up must have filled the ip_geo segments first. There the nearest face
 * hit decides, by the side of it on which the point lies.
 */
#include "model/geometry/point_in_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/work_arrays.h"
#include "model/geometry/face_access.h"
#include "model/geometry/geometry_objects.h"
#include "numerics/curves/surface_builtins.h"
#include "maths/vector_routines.h"
#include "state/coordinate_system_record.h"

namespace {


// The point in the frame of the object's coordinate system.
void local_point(const double point[3], const double params[16], double local[3]) {
  // The system number is stored as a double among the parameters, hence the rounding; it counts
  // from 1, and 0 means the global frame.
  const int32_t system = static_cast<int32_t>(std::lround(params[15]));
  if (system == 0) {
    std::copy(point, point + 3, local);
    return;
  }
  const double* frame =
      &ra[ip_csys_rdat + int64_t{csys_record_width} * (system - 1) - 1];  // frame[k] is word k
  const double* origin = &frame[csys_rword::origin];
  const double d[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
  // The three axis vectors lie one after another in the record, so component i is the projection
  // of the offset on axis i.
  for (int i = 0; i < 3; ++i) local[i] = dot3(&frame[csys_rword::x_axis + 3 * i], d);
}

// v holds the low corner, then the high corner. The margin grows with the edge: an edge from 0 to
// 10 gets 1e-5, so 10.000005 is still inside. An edge of length 0 with tolerance 0 holds no point,
// as both comparisons are strict.
bool in_box(const double p[3], const double* v, double tol) {
  for (int k = 0; k < 3; ++k) {
    const double delta = 1e-6 * (v[k + 3] - v[k]) + tol;
    if (!(v[k] - delta < p[k] && p[k] < v[k + 3] + delta)) return false;
  }
  return true;
}

// v holds the centre, the outer radius and the inner radius; an inner radius of 0 gives a solid
// ball.
bool in_sphere(const double p[3], const double* v, double tol) {
  const double d[3] = {p[0] - v[0], p[1] - v[1], p[2] - v[2]};
  const double r = std::sqrt(dot3(d, d));
  return r < v[3] + 1e-6 * v[3] + tol && r >= v[4] - 1e-6 * v[4] - tol;
}

// v holds the two axis ends, then two radii for the first end and two for the second. Each pair
// may come in either order, since max and min sort it. The ends must differ, because the axis
// length is a divisor.
bool in_pipe(const double p[3], const double* v, double tol) {
  const double a[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
  const double d[3] = {p[0] - v[0], p[1] - v[1], p[2] - v[2]};
  const double length = std::sqrt(dot3(a, a)) + 2.0 * tol;
  const double h = (dot3(a, d) + tol) / length;
  const double s = h / length;
  const double rho = std::sqrt(std::max(0.0, dot3(d, d) - h * h));
  const double ro1 = std::max(v[6], v[7]) + tol, ri1 = std::min(v[6], v[7]) - tol;
  double ro2 = std::max(v[8], v[9]) + tol, ri2 = std::min(v[8], v[9]) - tol;
  // With tolerance 0, a radius of 0 at the second end takes over the first end's value, which
  // makes that wall cylindrical.
  if (ro2 == 0.0) ro2 = ro1;
  if (ri2 == 0.0) ri2 = ri1;
  // Both walls vary linearly along the axis: outer radii 4 and 2 give a limit of 0.75 * 4 + 0.25 *
  // 2 = 3.5 at s = 0.25.
  return s >= -1e-6 && s < 1.000001 && rho <= 1.000001 * ((1.0 - s) * ro1 + s * ro2) &&
         rho >= 0.999999 * ((1.0 - s) * ri1 + s * ri2);
}

// Distance from the axis; a point on the axis may round |d|^2 - m^2 below 0.
double axis_distance(const double d[3], double m) { return std::sqrt(std::max(0.0, dot3(d, d) - m * m)); }

// A round body with a flat base and a spherical hollow of radius t in its far end, surrounded by a
// flat ring from rim to outer. For an axis from z = 0 to 10 with rim 3, t 5 and outer 4, e is 4
// and length 9: the height limit is 5 + 9 - 5 = 9 on the axis and 10 at the rim and on the ring.
// If rim exceeds t, e is not a number and no point passes.
bool in_efp(const double p[3], const double* v) {
  const double rim = v[6], t = v[7], outer = v[8];
  const double e = std::sqrt(t * t - rim * rim);
  const double a[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2] - t + e};
  const double d[3] = {p[0] - v[0], p[1] - v[1], p[2] - v[2]};
  const double length = std::sqrt(dot3(a, a));
  const double m = dot3(a, d) / length;
  const double rho = axis_distance(d, m);
  if (rho < rim) return m >= 0.0 && m < t + length - std::sqrt(t * t - rho * rho);
  if (rho < outer) return m >= 0.0 && m < t + length - e;
  return false;
}

// A round bar with end radius v[6] that narrows to v[7] over the middle 40 percent of its length.
// With radii 10 and 6, f is 1.2: the radius is 10 up to w = 0.2, steps to 7.2 there, is 6.3 at w =
// 0.25 and 6 from w = 0.3; the other half mirrors this.
bool in_specimen(const double p[3], const double* v) {
  const double a[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
  const double d[3] = {p[0] - v[0], p[1] - v[1], p[2] - v[2]};
  const double length = std::sqrt(dot3(a, a));
  const double along = dot3(a, d) / length;
  const double w = along / length;
  const double end = v[6], middle = v[7];
  // The constant is 0.3 rounded to single precision; writing 0.3 instead would shift the radius in
  // its last digits.
  const double f = 0.30000001192092896 * (end - middle);
  double r = end;
  if (w >= 0.2 && w < 0.3) {
    r = middle + f * ((0.3 - w) / 0.1) * ((0.3 - w) / 0.1);
  } else if (w >= 0.3 && w < 0.7) {
    r = middle;
  } else if (w >= 0.7 && w < 0.8) {
    r = middle + f * ((w - 0.7) / 0.1) * ((w - 0.7) / 0.1);
  }
  return along >= 0.0 && along < length && axis_distance(d, along) <= r;
}

// This is a half-space and not a slab: there is no lower bound, so points behind v[0..2] are
// inside at whatever depth. The limit v[6] is compared with a product that scales with the length
// of the normal v[3..5].
bool in_plane(const double p[3], const double* v) {
  const double d[3] = {p[0] - v[0], p[1] - v[1], p[2] - v[2]};
  return dot3(d, &v[3]) < v[6];
}

// The signed ray distance of a face: its triangle, or the nearer hit of the
// two triangles of a quadrilateral; false when the ray misses it.
bool face_ray_distance(int32_t face, const double p[3], int32_t axis, double& signed_distance) {
  double best = 1e20;
  const double* c1 = node_xyz(face_field(face, 1));
  const double* c2 = node_xyz(face_field(face, 2));
  const double* c3 = node_xyz(face_field(face, 3));
  // Both calls share best, so the second triangle replaces the first hit only when it is nearer. A
  // best still at 1e20 afterwards means that neither was hit.
  triangle_ray_distance(c1, c2, c3, p, signed_distance, best, axis);
  if (!is_triangle_face_type(face_field(face, 5)) && face_field(face, 4) != 0) {
    triangle_ray_distance(c1, c3, node_xyz(face_field(face, 4)), p, signed_distance, best, axis);
  }
  return best < 1e20;
}

// Whether the face's corner box, widened by a tenth of its extent, holds
// the point's in-plane coordinates.
bool face_box_holds(int32_t face, const double p[3], const RayAxes& axes) {
  double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  for (int32_t k = 1; k <= 4; ++k) {
    const int32_t node = face_field(face, k);
    if (node == 0) continue;
    const double* x = node_xyz(node);
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::min(lo[d], x[d]);
      hi[d] = std::max(hi[d], x[d]);
    }
  }
  for (const int d : {axes.u, axes.v}) {
    // This is a coarse filter ahead of the exact test, so its margin is far wider than the 1e-5
    // that triangle_ray_distance allows. The coordinate along the ray is not tested.
    const double widen = 0.1 * (hi[d] - lo[d]);
    if (p[d] < lo[d] - widen || p[d] > hi[d] + widen) return false;
  }
  return true;
}

// The closed-surface test of a part object on the face grid that the
// geometry set-up built.
bool in_part_surface(const double p[3], const double params[16]) {
  const int32_t g = static_cast<int32_t>(std::lround(params[1]));
  if (g < 1 || g > geometry_count) return false;
  const double* box = &ra[ip_geo_list_bbuk + 6 * int64_t{g - 1}];
  const int32_t* counts = &ia[ip_geo_list_nbuk + 3 * int64_t{g - 1}];
  for (int d = 0; d < 3; ++d) {
    if (counts[d] < 1) return false;  // a part without exterior faces has no grid
    if (!(p[d] > box[d] && p[d] < box[d + 3])) return false;
  }
  int32_t lo[3], hi[3];
  for (int d = 0; d < 3; ++d) {
    const double size = (box[d + 3] - box[d]) / static_cast<double>(static_cast<float>(counts[d]));
    // The truncated quotient is one less than the point's cell number, so c to c + 2 spans that
    // cell and its neighbours. With cell size 1, an offset of 4.3 lies in cell 5 and gives 4 to 6;
    // an offset of 0.5 gives 1 to 3.
    const int32_t c = std::max(1, static_cast<int32_t>(std::trunc((p[d] - box[d]) / size)));
    lo[d] = c;
    hi[d] = std::min(counts[d], c + 2);
  }
  // The ray runs along the direction with the fewest cells, which keeps the number of layers to
  // step through small; on a tie the earlier axis stays.
  int32_t axis = 1;
  if (counts[1] < counts[axis - 1]) axis = 2;
  if (counts[2] < counts[axis - 1]) axis = 3;
  const RayAxes& axes = ray_axes[axis];
  const int w = axes.w;
  const int32_t first_cell = ia[ip_geo_buk0 + g - 1];

  std::vector<int32_t> candidates;
  for (;;) {
    for (int32_t k = lo[2]; k <= hi[2]; ++k) {
      for (int32_t j = lo[1]; j <= hi[1]; ++j) {
        for (int32_t i = lo[0]; i <= hi[0]; ++i) {
          // Cells count from 1 with i running fastest: with 4 by 3 by 2 cells, (2, 3, 2) is 2 + 4
          // * 2 + 12 * 1 = 22, added to the cells of earlier objects.
          const int64_t cell = first_cell + i + int64_t{counts[0]} * (j - 1) +
                               int64_t{counts[0]} * counts[1] * (k - 1);
          for (int32_t at = ia[ip_geo_list_ptr + cell - 1]; at < ia[ip_geo_list_ptr + cell]; ++at) {
            const int32_t face = ia[ip_geo_list + at - 1];
            if (face_box_holds(face, p, axes)) candidates.push_back(face);
          }
        }
      }
    }
    if (!candidates.empty()) break;
    // No candidate yet, so the window moves three layers up the ray axis. With 8 layers, 2 to 4
    // becomes 5 to 7, then 8 to 8; the next step sets hi to 9 and ends the search. From inside a
    // closed surface the ray would have to meet a face, so running out of layers means outside.
    lo[w] += 3;
    const int32_t step = std::min(3, counts[w] - hi[w]);
    hi[w] += step > 0 ? step : 1;
    if (hi[w] > counts[w]) return false;
  }

  double best = 1e20, chosen = 1e20;
  for (const int32_t face : candidates) {
    double s = 0.0;
    if (!face_ray_distance(face, p, axis, s)) continue;
    const double magnitude = std::fabs(s);
    // Near ties go to the positive side, whatever the order of the faces. After s = -1, a hit at
    // +1.00005 still replaces it, while after s = +1 a hit at -0.99995 does not. Such ties arise
    // where faces meet at an edge.
    if ((s > 0.0 && magnitude < 1.0001 * best) || (s <= 0.0 && magnitude < 0.9999 * best)) {
      best = magnitude;
      chosen = s;
    }
  }
  // Negative means behind the nearest face, which equals inside as long as the corner order makes
  // the normals point out of the part. A point on the face (0) or without a hit (1e20) is outside.
  return chosen < 0.0;
}

}  // namespace

void point_in_single_geometry(const double point[3], const double params[16], int32_t type,
                              int32_t& inside, double tolerance) {
  // Leaves before the frame change, because the grid box and the faces are compared with the
  // global point.
  if (type == geometry_part) {
    inside = in_part_surface(point, params) ? 1 : 0;
    return;
  }
  double p[3];
  local_point(point, params, p);
  bool hit = false;
  switch (type) {
    case geometry_box: hit = in_box(p, params, tolerance); break;
    case geometry_sphere: hit = in_sphere(p, params, tolerance); break;
    case geometry_pipe: hit = in_pipe(p, params, tolerance); break;
    case geometry_efp: hit = in_efp(p, params); break;
    case geometry_specimen: hit = in_specimen(p, params); break;
    case geometry_plane: hit = in_plane(p, params); break;
    default: return;
  }
  if (hit) inside = 1;
}

void point_in_geometry(const double point[3], const double params[16], int32_t type,
                       int32_t& inside, double tolerance) {
  if (type == 0) {
    inside = 1;
    return;
  }
  if (type != geometry_combination) {
    point_in_single_geometry(point, params, type, inside, tolerance);
    return;
  }
  inside = 0;
  for (int i = 0; i < 8; ++i) {
    const int32_t member = static_cast<int32_t>(std::lround(params[i]));
    if (member == 0) break;
    // Skips a member that could not change the result: an added one when the point is already in,
    // a removed one when it is out. For members 4, -7, 9 a point in 4 and 7 goes in, then out, and
    // comes back only if 9 holds it.
    if ((member > 0) == (inside == 1)) continue;
    // hit must start at 0 for every member, since most shape tests never clear it. A member that
    // is itself a combination leaves it at 0 and so has no effect.
    int32_t id = std::abs(member), member_type = 0, hit = 0;
    double member_params[16];
    geometry_find(id, member_type, member_params, 0);
    point_in_single_geometry(point, member_params, member_type, hit, tolerance);
    if (hit == 1) inside = member > 0 ? 1 : 0;
  }
}

void triangle_ray_distance(const double a[3], const double b[3], const double c[3],
                           const double point[3], double& signed_distance, double& best,
                           int32_t axis_code) {
  const RayAxes& x = ray_axes[axis_code];
  auto cross2 = [&x](const double* p, const double* q, const double* origin) {
    return (p[x.u] - origin[x.u]) * (q[x.v] - origin[x.v]) -
           (p[x.v] - origin[x.v]) * (q[x.u] - origin[x.u]);
  };
  const double area2 = cross2(b, c, a);
  // The projection along the ray has almost no area, so the triangle is edge-on and cannot give a
  // usable crossing.
  if (std::fabs(area2) / 2.0 < 1e-20) return;
  const double sigma = area2 < 0.0 ? -1.0 : 1.0;
  const double beta = cross2(point, c, a) / area2;
  const double gamma = cross2(b, point, a) / area2;
  const double alpha = 1.0 - beta - gamma;
  // The small negative allowance keeps a line through a shared edge from slipping between two
  // triangles by rounding.
  if (alpha < -1e-5 || beta < -1e-5 || gamma < -1e-5) return;
  const double delta = point[x.w] - (alpha * a[x.w] + beta * b[x.w] + gamma * c[x.w]);
  if (std::fabs(delta) < best) {
    best = std::fabs(delta);
    // sigma is the sign of the normal's component along the ray. For A (0,0,0), B (1,0,0), C
    // (0,1,0) and axis 3, the point (0.25, 0.25, -2) gives weights 0.5, 0.25, 0.25 and -2;
    // swapping B and C gives +2.
    signed_distance = sigma * delta;
  }
}

double point_triangle_plane_distance(const double a[3], const double b[3], const double c[3],
                                     const double p[3], double& plane_distance, double& best) {
  double ab[3], ac[3], n[3];
  for (int d = 0; d < 3; ++d) {
    ab[d] = b[d] - a[d];
    ac[d] = c[d] - a[d];
  }
  cross3(ab, ac, n);
  double length = 0.0;
  normalize3(n, length);
  if (length == 0.0) return 1e20;
  const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  const double h = dot3(ap, n);
  const double q[3] = {p[0] - h * n[0], p[1] - h * n[1], p[2] - h * n[2]};
  const double* starts[3] = {a, b, c};
  const double* ends[3] = {b, c, a};
  double s[3], overhang[3];
  int outside = 0;
  for (int k = 0; k < 3; ++k) {
    double e[3] = {ends[k][0] - starts[k][0], ends[k][1] - starts[k][1], ends[k][2] - starts[k][2]};
    double edge_length = 0.0;
    normalize3(e, edge_length);
    const double sq[3] = {q[0] - starts[k][0], q[1] - starts[k][1], q[2] - starts[k][2]};
    double side[3];
    cross3(e, sq, side);
    // The signed in-plane distance of the foot point q from edge k, positive on the triangle's
    // side. The number of negative values selects the formula below.
    s[k] = dot3(side, n);
    const double t = dot3(e, sq);
    // How far q lies beyond either end of the edge, measured along it; 0 while it is alongside.
    overhang[k] = t < 0.0 ? -t : (t > edge_length ? t - edge_length : 0.0);
    if (s[k] < 0.0) ++outside;
  }
  auto corner_distance = [p](const double* v) {
    const double d[3] = {p[0] - v[0], p[1] - v[1], p[2] - v[2]};
    return std::sqrt(dot3(d, d));
  };
  double distance = 0.0;
  if (outside == 0) {
    // The factor lets the triangle directly under the point rank ahead of a neighbour at the same
    // true distance: at height 2 it scores 1.998.
    distance = 0.999 * std::fabs(h);
  } else if (outside == 1) {
    const int k = s[0] < 0.0 ? 0 : (s[1] < 0.0 ? 1 : 2);
    distance = std::sqrt(0.999 * h * h + overhang[k] * overhang[k] + s[k] * s[k]);
  } else if (outside == 2) {
    // The corner shared by the two edges that face away.
    const double* corner = s[0] >= 0.0 ? c : (s[1] >= 0.0 ? a : b);
    // h is signed, so of several triangles meeting at this corner the one facing the point ranks
    // first: at corner distance 5, h = 3 gives 4.997 and h = -3 gives 5.003.
    distance = corner_distance(corner) - 0.001 * h;
  } else {
    // The three edge distances, weighted by edge length, add up to twice the area, so they can all
    // be negative only through rounding.
    distance = std::min({corner_distance(a), corner_distance(b), corner_distance(c)});
  }
  if (distance < best) {
    best = distance;
    plane_distance = h;
  }
  return distance;
}
