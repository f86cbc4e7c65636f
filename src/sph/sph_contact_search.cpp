#include "sph/sph_contact_search.h"

#include <algorithm>
#include <cmath>

#include "contact/legacy_node_face_check.h"
#include "contact/node_bucket_grid.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "maths/face_shape.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "sph/sph_fluid_setup.h"
#include "state/run_control.h"
#include "state/sph_counts.h"

namespace {

constexpr double failed_distance = 1e10;
constexpr double outside_limit = 0.003;
const double residual_factor = static_cast<double>(1e-7f);

// Surface point, tangents and interpolated normal of the shifted face
// x_k + d n_k at the shape values and derivatives.
struct SurfacePoint {
  double x[3] = {}, t1[3] = {}, t2[3] = {}, nbar[3] = {};
};

void surface_point(const SphFaceNodes& f, const double* values, const double* derivs,
                   int32_t rows, double d, SurfacePoint& s) {
  s = SurfacePoint{};
  for (int32_t k = 0; k < f.count; ++k) {
    for (int c = 0; c < 3; ++c) {
      const double xs = f.x[k][c] + d * f.n[k][c];
      s.x[c] += values[k] * xs;
      s.t1[c] += derivs[k] * xs;
      s.t2[c] += derivs[rows + k] * xs;
      s.nbar[c] += values[k] * f.n[k][c];
    }
  }
}

// One Newton correction (dl1, dl2, dd) from the residual r = x - xp, its
// face-coordinate part at most 0.5 long; sets
// the unit normal at the point. Returns false for a singular system.
bool newton_correction(const SurfacePoint& s, const double xp[3], double normal[3],
                       double corr[3], double& r2) {
  double r[3];
  for (int c = 0; c < 3; ++c) r[c] = s.x[c] - xp[c];
  r2 = dot3(r, r);
  cross3(s.t1, s.t2, normal);
  double len = 0.0;
  normalize3(normal, len);
  double nb[3] = {s.nbar[0], s.nbar[1], s.nbar[2]};
  double nlen = 0.0;
  normalize3(nb, nlen);
  const double m[9] = {s.t1[0], s.t1[1], s.t1[2], s.t2[0], s.t2[1], s.t2[2], nb[0], nb[1], nb[2]};
  double inv[9], det = 0.0;
  INV_3X3(m, inv, &det);
  if (det == 0.0 || !std::isfinite(det)) return false;
  for (int i = 0; i < 3; ++i) corr[i] = -(inv[i] * r[0] + inv[3 + i] * r[1] + inv[6 + i] * r[2]);
  // A step of more than 0.5 in the face coordinates is scaled down to 0.5,
  // the distance with it.
  const double step = std::hypot(corr[0], corr[1]);
  if (step > 0.5) {
    for (int i = 0; i < 3; ++i) corr[i] *= 0.5 / step;
  }
  return true;
}

double distance3(const double a[3], const double b[3]) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(dot3(d, d));
}

void fail(SphProjection& p) { p.d = failed_distance; }

// Outside measure of area coordinates.
double tri_outside(const double l[3]) {
  const double lo = std::min({l[0], l[1], l[2], 0.0});
  const double hi = std::max({l[0], l[1], l[2], 1.0});
  return std::max(-lo, hi - 1.0);
}

// Particle velocity less the face velocity at the point (node velocities
// through the node connection lists), and its normal part.
void relative_velocity(SphFaceTest& t) {
  double vf[3] = {};
  for (int32_t k = 0; k < t.count; ++k) {
    const int32_t node = t.nodes[k];
    for (int32_t j = ia[ip_icon1 + node - 1]; j < ia[ip_icon1 + node]; ++j) {
      const double w = t.projection.shape[k] * ra[ip_rcon2 + j - 1];
      const double* v = ra + ip_node_velo + 3 * int64_t{ia[ip_icon2 + j - 1] - 1};
      for (int c = 0; c < 3; ++c) vf[c] += w * v[c];
    }
  }
  for (int c = 0; c < 3; ++c) t.v_rel[c] = t.v[c] - vf[c];
  t.v_n = dot3(t.v_rel, t.projection.normal);
}

// The nodes of face t (its node list as the test formed it): coordinates
// and nodal normals.
void face_node_values(const SphFaceTest& t, SphFaceNodes& f) {
  f.type = t.type;
  f.count = t.count;
  for (int32_t k = 0; k < t.count; ++k) {
    const int64_t at = 3 * int64_t{t.nodes[k] - 1};
    for (int c = 0; c < 3; ++c) {
      f.x[k][c] = ra[ip_node_coord + at + c];
      f.n[k][c] = ra[ip_node_norm + at + c];
    }
  }
}

// A flat face of a sharp edge: a 3-node triangle or 4-node quadrilateral
// with a node whose normal stands more than about 25 degrees off the
// face's. Gives its plane: the unit normal (of the corners, in face order)
// and a point on it (the corners' centre).
bool sharp_plane(const SphFaceNodes& f, double normal[3], double point[3]) {
  if (f.type != 1 && f.type != 2) return false;
  const int32_t corners = f.type == 1 ? 3 : 4;
  double a[3], b[3];
  for (int c = 0; c < 3; ++c) {
    a[c] = corners == 3 ? f.x[1][c] - f.x[0][c] : f.x[2][c] - f.x[0][c];
    b[c] = corners == 3 ? f.x[2][c] - f.x[0][c] : f.x[3][c] - f.x[1][c];
  }
  cross3(a, b, normal);
  double len = 0.0;
  normalize3(normal, len);
  if (len == 0.0) return false;
  bool sharp = false;
  for (int32_t k = 0; k < corners; ++k) {
    const double nk = std::sqrt(dot3(f.n[k], f.n[k]));
    sharp = sharp || std::abs(dot3(f.n[k], normal)) < sph_smooth_edge_cosine * nk;
  }
  for (int c = 0; c < 3; ++c) {
    point[c] = 0.0;
    for (int32_t k = 0; k < corners; ++k) point[c] += f.x[k][c] / corners;
  }
  return sharp;
}

double planar_gap(const double x[3], const double normal[3], const double point[3]) {
  const double rel[3] = {x[0] - point[0], x[1] - point[1], x[2] - point[2]};
  return static_cast<double>(static_cast<float>(dot3(rel, normal)));
}

}  // namespace

void project_point_on_tri_face(const SphFaceNodes& f, const double xp[3], double search,
                               SphProjection& p) {
  p = SphProjection{};
  // Flat step on the three corners.
  const double* x1 = f.x[0];
  const double* x2 = f.x[1];
  const double* x3 = f.x[2];
  double e12[3], e13[3], n[3];
  for (int c = 0; c < 3; ++c) {
    e12[c] = x2[c] - x1[c];
    e13[c] = x3[c] - x1[c];
  }
  cross3(e12, e13, n);
  double len = 0.0;
  normalize3(n, len);
  p.area = 0.5 * len;
  if (len == 0.0) {
    fail(p);
    return;
  }
  const double edge[3] = {distance3(x2, x3), distance3(x3, x1), distance3(x1, x2)};
  for (int k = 0; k < 3; ++k) p.heights[k] = 2.0 * p.area / edge[k];
  p.face_size = std::max({p.heights[0], p.heights[1], p.heights[2]});
  // Area coordinates from the sub-triangle areas (signed distances to the
  // edges over the heights).
  double a[3], b[3], c3[3];
  for (int c = 0; c < 3; ++c) {
    a[c] = x1[c] - xp[c];
    b[c] = x2[c] - xp[c];
    c3[c] = x3[c] - xp[c];
  }
  double s23[3], s31[3];
  cross3(b, c3, s23);
  cross3(c3, a, s31);
  double* l = p.local;
  l[0] = dot3(s23, n) / len;
  l[1] = dot3(s31, n) / len;
  l[2] = 1.0 - l[0] - l[1];
  const double rel[3] = {-a[0], -a[1], -a[2]};
  p.d = dot3(rel, n);
  std::copy_n(n, 3, p.normal);
  if (std::max({l[0], l[1], l[2]}) > 1.5 || std::min({l[0], l[1], l[2]}) < -0.5 ||
      std::abs(p.d) > std::max(p.heights[0], p.heights[1])) {
    p.gave_up = true;
    return;
  }
  // Newton iteration on the curved face.
  double derivs[20];
  SurfacePoint s;
  const double tolerance = residual_factor * p.area;
  for (int32_t it = 0; it < 1000; ++it) {
    face_shape_derivs_tri(p.shape, derivs, l, f.type);
    surface_point(f, p.shape, derivs, 10, p.d, s);
    double corr[3], r2 = 0.0;
    if (!newton_correction(s, xp, p.normal, corr, r2)) {
      fail(p);
      return;
    }
    if (it > 0 && r2 <= tolerance) break;
    double damp = 1.0;
    if (it >= 100) damp *= 0.5;
    if (it >= 200) damp *= 0.2;
    if (it >= 300) damp *= 0.1;
    l[0] += damp * corr[0];
    l[1] += damp * corr[1];
    l[2] = 1.0 - l[0] - l[1];
    p.d += damp * corr[2];
    if (tri_outside(l) > outside_limit || std::abs(p.d) > std::max(p.face_size, search)) {
      fail(p);
      return;
    }
    // The shifted corners must not turn the triangle over.
    double y[3][3];
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c) y[k][c] = f.x[k][c] + p.d * f.n[k][c];
    double u[3], w[3], ny[3];
    for (int c = 0; c < 3; ++c) {
      u[c] = y[1][c] - y[0][c];
      w[c] = y[2][c] - y[0][c];
    }
    cross3(u, w, ny);
    face_shape_derivs_tri(p.shape, derivs, l, f.type);
    surface_point(f, p.shape, derivs, 10, p.d, s);
    double nn[3];
    cross3(s.t1, s.t2, nn);
    if (dot3(ny, nn) < 0.0) {
      fail(p);
      return;
    }
  }
  face_shape_derivs_tri(p.shape, derivs, l, f.type);
  surface_point(f, p.shape, derivs, 10, p.d, s);
  double r2 = 0.0, corr[3];
  newton_correction(s, xp, p.normal, corr, r2);
  p.scale = dot3(s.nbar, p.normal);
}

void project_point_on_quad_face(const SphFaceNodes& f, const double xp[3], SphProjection& p) {
  p = SphProjection{};
  const double* x1 = f.x[0];
  const double* x2 = f.x[1];
  const double* x3 = f.x[2];
  const double* x4 = f.x[3];
  double d13[3], d24[3], cr[3];
  double m14[3], m23[3], m12[3], m34[3];
  for (int c = 0; c < 3; ++c) {
    d13[c] = x3[c] - x1[c];
    d24[c] = x4[c] - x2[c];
    m14[c] = 0.5 * (x1[c] + x4[c]);
    m23[c] = 0.5 * (x2[c] + x3[c]);
    m12[c] = 0.5 * (x1[c] + x2[c]);
    m34[c] = 0.5 * (x3[c] + x4[c]);
  }
  cross3(d13, d24, cr);
  p.area = 0.5 * std::sqrt(dot3(cr, cr));
  p.midlines[0] = distance3(m14, m23);
  p.midlines[1] = distance3(m12, m34);
  p.face_size = std::max(p.midlines[0], p.midlines[1]);
  double* l = p.local;
  const double tolerance = residual_factor * p.area;
  double derivs[32];
  SurfacePoint s;
  for (int32_t it = 0;; ++it) {
    face_shape_derivs_quad(p.shape, derivs, l, f.type);
    surface_point(f, p.shape, derivs, 16, p.d, s);
    double corr[3], r2 = 0.0;
    if (!newton_correction(s, xp, p.normal, corr, r2)) {
      fail(p);
      return;
    }
    if (it > 0 && r2 <= tolerance) break;
    if (it >= 100) {
      fail(p);
      return;
    }
    l[0] += corr[0];
    l[1] += corr[1];
    p.d += corr[2];
    if (std::max(std::abs(l[0]), std::abs(l[1])) - 1.0 > 0.5 || std::abs(p.d) > p.face_size) {
      fail(p);
      return;
    }
  }
  p.scale = dot3(s.nbar, p.normal);
  if (p.scale < static_cast<double>(0.2f)) fail(p);
}

void sph_contact_node_box(const double* node_coord, const int32_t* contact_nodes,
                          const int32_t* node_ext, const int32_t* node_free, int32_t count,
                          double box[6]) {
  for (int c = 0; c < 3; ++c) {
    box[c] = 1e20;
    box[3 + c] = -1e20;
  }
  const bool all_exterior = node_ext[0] == -10;
  for (int32_t j = 0; j < count; ++j) {
    const int32_t node = contact_nodes[j];
    if (node_free[node - 1] == 1) continue;
    if (!all_exterior && node_ext[node - 1] != 1) continue;
    const double* x = node_coord + 3 * int64_t{node - 1};
    for (int c = 0; c < 3; ++c) {
      box[c] = std::min(box[c], x[c]);
      box[3 + c] = std::max(box[3 + c], x[c]);
    }
  }
}

void sph_contact_face_nodes(int32_t face, bool reversed, int32_t nodes[max_face_nodes],
                            int32_t& type, int32_t& count) {
  face_nodes(face, nodes);
  type = ia[face_record(face) + 4];
  count = legacy_face_node_count(type);
  if (reversed) reverse_face_nodes(nodes, type);
}

void sph_contact_face_buckets(const int32_t* face_list, int32_t faces, const SphBucketGrid& grid,
                              double sweep_time, int32_t* starts, int32_t* members,
                              int32_t* ranges, int32_t& retry, float& factor) {
  const int32_t nx = grid.counts[0], ny = grid.counts[1];
  std::fill_n(starts, faces + 1, 0);
  const int32_t* face_ext = ia + ip_face_ext;
  const double* coord = ra + ip_node_coord;
  const double* velo = ra + ip_node_velo;
  auto cell_of = [&](int32_t ix, int32_t iy, int32_t iz) { return ix + nx * (iy - 1) + nx * ny * (iz - 1); };
  for (int32_t k = 1; k <= faces; ++k) {
    const int32_t face = face_list[k - 1];
    if (face_ext[face - 1] == 0) continue;
    int32_t nodes[max_face_nodes], type = 0, count = 0;
    sph_contact_face_nodes(face, false, nodes, type, count);
    // A triangle's empty fourth corner slot repeats its third corner.
    if (type % 2 == 1 && nodes[3] == 0) nodes[3] = nodes[2];
    count = std::max(count, 4);
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (int32_t j = 0; j < count; ++j) {
      if (nodes[j] <= 0) continue;
      const double* x = coord + 3 * int64_t{nodes[j] - 1};
      const double* v = velo + 3 * int64_t{nodes[j] - 1};
      for (int c = 0; c < 3; ++c) {
        const double moved = x[c] + v[c] * sweep_time;
        lo[c] = std::min({lo[c], x[c], moved});
        hi[c] = std::max({hi[c], x[c], moved});
      }
    }
    const double pad = static_cast<double>(0.2f) * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    int32_t* r = ranges + 6 * int64_t{k - 1};
    for (int c = 0; c < 3; ++c) {
      r[c] = std::max(static_cast<int32_t>((lo[c] - pad - grid.box[c]) / grid.cells[c]) + 1, 1);
      r[3 + c] = std::min(static_cast<int32_t>((hi[c] + pad - grid.box[c]) / grid.cells[c]) + 1, grid.counts[c]);
    }
    for (int32_t iz = r[2]; iz <= r[5]; ++iz)
      for (int32_t iy = r[1]; iy <= r[4]; ++iy)
        for (int32_t ix = r[0]; ix <= r[3]; ++ix) ++starts[cell_of(ix, iy, iz) - 1];
  }
  // Running sums: starts[c - 1] becomes the end of cell c's list.
  for (int32_t c = 1; c <= faces; ++c) starts[c] += starts[c - 1];
  const int64_t total = starts[faces];
  const int64_t capacity = int64_t{sph_bucket_members_per_face} * faces;
  if (total > capacity) {
    retry = 1;
    factor = 0.9f * static_cast<float>(capacity) / static_cast<float>(total);
    return;
  }
  retry = 0;
  for (int32_t k = 1; k <= faces; ++k) {
    if (face_ext[face_list[k - 1] - 1] == 0) continue;
    const int32_t* r = ranges + 6 * int64_t{k - 1};
    for (int32_t iz = r[2]; iz <= r[5]; ++iz)
      for (int32_t iy = r[1]; iy <= r[4]; ++iy)
        for (int32_t ix = r[0]; ix <= r[3]; ++ix) {
          const int32_t cell = cell_of(ix, iy, iz);
          members[starts[cell - 1] - 1] = k;
          --starts[cell - 1];
        }
  }
  for (int32_t c = 0; c <= faces; ++c) ++starts[c];
}

void sph_contact_face_test(SphFaceTest& t, double& nearest) {
  sph_contact_face_nodes(t.face, t.reversed, t.nodes, t.type, t.count);
  SphFaceNodes f;
  face_node_values(t, f);
  double search = t.search;
  if (t.add_depth) search += sa[ip_sph_cont_eta + t.particle - 1];
  SphProjection& p = t.projection;
  double measure = 0.0;
  if (t.type % 2 == 1) {
    project_point_on_tri_face(f, t.x, search, p);
    measure = tri_outside(p.local);
    t.outside_distance = 0.0;
    for (int k = 0; k < 3; ++k)
      t.outside_distance = std::max({t.outside_distance, (p.local[k] - 1.0) * p.heights[k],
                                     -p.local[k] * p.heights[k]});
  } else {
    project_point_on_quad_face(f, t.x, p);
    measure = std::max({std::abs(p.local[0]), std::abs(p.local[1]), 1.0}) - 1.0;
    t.outside_distance = std::max(0.5 * p.midlines[0] * std::max(std::abs(p.local[0]) - 1.0, 0.0),
                                  0.5 * p.midlines[1] * std::max(std::abs(p.local[1]) - 1.0, 0.0));
  }
  t.found = !p.gave_up && measure < outside_limit && std::abs(p.d * p.scale) < search;
  t.gap = static_cast<double>(static_cast<float>(p.d * std::abs(p.scale)));
  // A flat face of a sharp edge measures the gap to its plane, along the
  // plane's normal (the push's direction).
  double plane_normal[3], plane_point[3];
  if (t.found && sharp_plane(f, plane_normal, plane_point)) {
    std::copy_n(plane_normal, 3, p.normal);
    t.gap = planar_gap(t.x, plane_normal, plane_point);
  }
  const double reach = std::hypot(t.gap, t.outside_distance);
  nearest = std::min(nearest, std::min(p.face_size, reach));
  t.contact = t.found && t.gap <= 0.0 && !t.had_contact;
  if (!t.contact) return;
  relative_velocity(t);
  ia[ip_sph_cont_cflg2 + t.particle - 1] = t.face;
  sa[ip_sph_cont_eta + t.particle - 1] = static_cast<float>(std::abs(t.gap));
}

namespace {

double particle_speed(int32_t i) {
  const float* v = sa + ip_sph_velo + 4 * int64_t{i - 1};
  return std::sqrt(static_cast<double>(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
}

// Search distance of face f for a particle of speed v.
double search_distance(const SphSearchStep& s, int32_t f, double v) {
  return static_cast<double>(0.01f * static_cast<float>(s.h)) + 1.5 * s.dt * (ra[ip_face_vmax + f - 1] + v);
}

// The particle's position and velocity into the test, the rest cleared.
void start_test(SphFaceTest& t, int32_t i) {
  t = SphFaceTest{};
  t.particle = i;
  const float* x = sa + ip_sph_coord + 4 * int64_t{i - 1};
  const float* v = sa + ip_sph_velo + 4 * int64_t{i - 1};
  for (int c = 0; c < 3; ++c) {
    t.x[c] = x[c];
    t.v[c] = v[c];
  }
}

// No contact in this step: the stored depth and damping force go to 0.
void clear_contact(int32_t i) {
  sa[ip_sph_cont_eta + i - 1] = 0.0f;
  for (int c = 0; c < 3; ++c) ra[ip_sph_cont_force + 3 * int64_t{i - 1} + c] = 0.0;
}

// Tied mode: the particle stays at its attachment point on face f. The
// normal, the shape values, the gap and the relative velocity are those of
// the attachment point, whatever the re-test of the face found.
void attach(SphFaceTest& t, int32_t f) {
  t.face = f;
  t.reversed = ia[ip_face_ext + f - 1] == -1;
  sph_contact_face_nodes(f, t.reversed, t.nodes, t.type, t.count);
  SphProjection& p = t.projection;
  double* l = p.local;
  l[0] = sa[ip_sph_cont_xi + 2 * int64_t{t.particle - 1}];
  l[1] = sa[ip_sph_cont_xi + 2 * int64_t{t.particle - 1} + 1];
  l[2] = t.type % 2 == 1 ? 1.0 - l[0] - l[1] : 0.0;
  double derivs[32];
  const int32_t rows = t.type % 2 == 1 ? 10 : 16;
  std::fill_n(p.shape, max_face_nodes, 0.0);
  if (t.type % 2 == 1) face_shape_derivs_tri(p.shape, derivs, l, t.type);
  else face_shape_derivs_quad(p.shape, derivs, l, t.type);
  double x[3] = {}, t1[3] = {}, t2[3] = {};
  for (int32_t k = 0; k < t.count; ++k) {
    const double* xk = ra + ip_node_coord + 3 * int64_t{t.nodes[k] - 1};
    for (int c = 0; c < 3; ++c) {
      x[c] += p.shape[k] * xk[c];
      t1[c] += derivs[k] * xk[c];
      t2[c] += derivs[rows + k] * xk[c];
    }
  }
  cross3(t1, t2, p.normal);
  double len = 0.0;
  normalize3(p.normal, len);
  const double rel[3] = {t.x[0] - x[0], t.x[1] - x[1], t.x[2] - x[2]};
  t.gap = dot3(rel, p.normal);
  relative_velocity(t);
  t.contact = true;
}

// The bucket cells within the global margin of x, clamped to the grid:
// first and last per axis. Returns the smallest distance from x to the
// six planes bounding the unclamped block (the particle's safe distance).
double particle_cells(const SphSearchStep& s, const double x[3], int32_t first[3], int32_t last[3]) {
  const double* lo = s.grid.box;
  double safe = 1e30;
  for (int c = 0; c < 3; ++c) {
    const int32_t f0 = static_cast<int32_t>(std::floor((x[c] - s.s0 - lo[c]) / s.grid.cells[c])) + 1;
    const int32_t l0 = static_cast<int32_t>(std::floor((x[c] + s.s0 - lo[c]) / s.grid.cells[c])) + 1;
    safe = std::min({safe, x[c] - (lo[c] + (f0 - 1) * s.grid.cells[c]), lo[c] + l0 * s.grid.cells[c] - x[c]});
    first[c] = std::max(f0, 1);
    last[c] = std::min(l0, s.grid.counts[c]);
  }
  return safe;
}

// Visits the contact faces listed in the cells from first to last (x
// outermost, z innermost; in each cell in list order) until visit(k), k
// the contact-face number, returns true. Returns whether it stopped so.
template <typename Visit>
bool visit_listed_faces(const SphSearchStep& s, const int32_t first[3], const int32_t last[3], Visit visit) {
  const int32_t nx = s.grid.counts[0], ny = s.grid.counts[1];
  for (int32_t ix = first[0]; ix <= last[0]; ++ix)
    for (int32_t iy = first[1]; iy <= last[1]; ++iy)
      for (int32_t iz = first[2]; iz <= last[2]; ++iz) {
        const int32_t cell = ix + nx * (iy - 1) + nx * ny * (iz - 1);
        for (int32_t e = ia[ip_sph_cont_ptr_buk + cell - 1]; e < ia[ip_sph_cont_ptr_buk + cell]; ++e)
          if (visit(ia[ip_sph_cont_buk + e - 1])) return true;
      }
  return false;
}

// Face t, tested without contact, as a further face of the concave corner
// of the particle's contact `first`: a flat face of a sharp edge whose
// centre stands on the particle's side of first's plane (a wall rising
// from a floor, not the side of a block the particle rests on), the
// particle behind its plane and beyond its edges by at most `reach`. Fills
// t's contact record: the plane's gap and normal, the shape values and the
// relative velocity at the face's point nearest the particle.
bool behind_corner_plane(const SphFaceTest& first, double reach, SphFaceTest& t) {
  SphFaceNodes f;
  face_node_values(t, f);
  double normal[3], point[3];
  if (!sharp_plane(f, normal, point)) return false;
  const double rise[3] = {point[0] - first.x[0], point[1] - first.x[1], point[2] - first.x[2]};
  if (dot3(rise, first.projection.normal) + first.gap <= 0.0) return false;
  const double gap = planar_gap(t.x, normal, point);
  if (gap > 0.0 || -gap > reach) return false;
  // The particle's foot on the plane, moved back over every edge it lies
  // beyond: the face's point nearest it.
  const int32_t corners = f.type == 1 ? 3 : 4;
  double q[3];
  for (int c = 0; c < 3; ++c) q[c] = t.x[c] - gap * normal[c];
  double outside = 0.0;
  for (int32_t k = 0; k < corners; ++k) {
    const double* a = f.x[k];
    const double* b = f.x[(k + 1) % corners];
    const double edge[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double out[3], len = 0.0;
    cross3(edge, normal, out);
    normalize3(out, len);
    if (len == 0.0) return false;
    const double rel[3] = {q[0] - a[0], q[1] - a[1], q[2] - a[2]};
    const double beyond = dot3(rel, out);
    if (beyond <= 0.0) continue;
    outside = std::max(outside, beyond);
    for (int c = 0; c < 3; ++c) q[c] -= beyond * out[c];
  }
  if (outside > reach) return false;
  for (int32_t k = 0; k < f.count; ++k) std::copy_n(normal, 3, f.n[k]);
  SphProjection& p = t.projection;
  if (f.type == 1) project_point_on_tri_face(f, q, reach, p);
  else project_point_on_quad_face(f, q, p);
  if (p.d == failed_distance) return false;
  std::copy_n(normal, 3, p.normal);
  p.d = gap;
  p.scale = 1.0;
  t.gap = gap;
  t.outside_distance = outside;
  t.found = t.contact = true;
  relative_velocity(t);
  return true;
}

}  // namespace

void sph_contact_prepare_step(SphSearchStep& s) {
  s.faces = ia[ip_sph_idata + sph_idata_contact_face_count - 1];
  if (s.faces <= 0) {
    s.faces = 0;
    return;
  }
  const int32_t nodes = ia[ip_sph_idata + sph_idata_contact_node_count - 1];
  s.tied = ia[ip_sph_idata + sph_idata_contact_mode - 1] == 1;
  std::fill_n(ia + ip_sph_cont_cflg, s.faces, 0);
  s.node_pforce = db_segment_room("ip_node_pforce", db_kind_r) >= 3 * int64_t{n_nodes};
  s.dt = time_step;
  s.h = sa[ip_sph_coord + 3];
  s.vp = s.vn = 0.0;
  for (int32_t i = 1; i <= n_sph_particles; ++i)
    if (ia[ip_sph_fail + i - 1] == 0) s.vp = std::max(s.vp, particle_speed(i));
  for (int32_t j = 0; j < nodes; ++j) {
    const int32_t node = ia[ip_sph_cont_node + j];
    if (ia[ip_node_ext + node - 1] != 1 || ia[ip_node_free + node - 1] == 1) continue;
    const double* v = ra + ip_node_velo + 3 * int64_t{node - 1};
    s.vn = std::max(s.vn, std::sqrt(dot3(v, v)));
  }
  s.s0 = static_cast<double>(0.01f * static_cast<float>(s.h)) + 1.5 * s.dt * (s.vp + s.vn);
  double* box = s.grid.box;
  sph_contact_node_box(ra + ip_node_coord, ia + ip_sph_cont_node, ia + ip_node_ext, ia + ip_node_free, nodes, box);
  double margin = s.s0;
  for (int c = 0; c < 3; ++c) margin = std::max(margin, static_cast<double>(0.01f) * (box[3 + c] - box[c]));
  for (int c = 0; c < 3; ++c) {
    box[c] -= margin;
    box[3 + c] += margin;
  }
  int32_t budget = std::max(s.faces, 1), retry = 1;
  float factor = 1.0f;
  while (retry == 1) {
    budget = std::max(static_cast<int32_t>(static_cast<float>(budget) * factor), 1);
    bucket_grid_size(budget, box, s.grid.cells, s.grid.counts);
    sph_contact_face_buckets(ia + ip_sph_cont_face, s.faces, s.grid, 20.0 * s.dt, ia + ip_sph_cont_ptr_buk,
                             ia + ip_sph_cont_buk, ia + ip_sph_cont_buk_indx, retry, factor);
    if (retry == 1 && budget == 1) break;  // one cell holds every face once: cannot overflow
  }
}

bool sph_contact_search_particle(const SphSearchStep& s, int32_t i, SphFaceTest& t, int32_t& tested) {
  start_test(t, i);
  const double vi = particle_speed(i);
  float& travel = sa[ip_sph_cont_tsearch + i - 1];
  if ((s.vp + s.vn) * s.dt < static_cast<double>(travel)) {
    travel = static_cast<float>(travel - 1.5 * s.dt * (vi + s.vn));
    clear_contact(i);
    return false;
  }
  double nearest = 1e10;
  int32_t lost = 0;
  const int32_t stored = ia[ip_sph_cont_cflg2 + i - 1];
  if (stored > 0 && ia[ip_face_ext + stored - 1] != 0) {
    t.face = stored;
    t.reversed = ia[ip_face_ext + stored - 1] == -1;
    t.search = search_distance(s, stored, vi);
    t.add_depth = true;
    ++tested;
    sph_contact_face_test(t, nearest);
    if (s.tied) {
      attach(t, stored);
      return true;
    }
    if (t.contact) return true;
    ia[ip_sph_cont_cflg2 + i - 1] = 0;
    lost = stored;
  }
  // Bucket search.
  const double* lo = s.grid.box;
  const double* hi = s.grid.box + 3;
  double outside = 0.0;
  for (int c = 0; c < 3; ++c) outside = std::max({outside, lo[c] - t.x[c], t.x[c] - hi[c]});
  double safe = outside;
  if (outside <= 0.0) {
    int32_t first[3], last[3];
    safe = particle_cells(s, t.x, first, last);
    const bool touched = visit_listed_faces(s, first, last, [&](int32_t k) {
      const int32_t f = ia[ip_sph_cont_face + k - 1];
      if (ia[ip_sph_cont_cflg + k - 1] == i || ia[ip_face_ext + f - 1] == 0) return false;
      ia[ip_sph_cont_cflg + k - 1] = i;
      double search = search_distance(s, f, vi);
      bool add_depth = lost == 0 ? false : true;
      if (lost != 0) {
        const double c = dot3(ra + ip_face_norm + 3 * int64_t{lost - 1}, ra + ip_face_norm + 3 * int64_t{f - 1});
        if (c <= -0.9) {
          search = static_cast<double>(1.1f) * s.dt * (ra[ip_face_vmax + f - 1] + vi);
          add_depth = false;
        } else {
          const double a = std::acos(std::clamp(c, -0.8, 0.8));
          double extra = 0.006 * ra[ip_face_size + lost - 1];
          if (a < 1.5708) extra *= std::abs(std::sin(a));
          search += extra;
        }
      }
      t.face = f;
      t.reversed = ia[ip_face_ext + f - 1] == -1;
      t.search = search;
      t.add_depth = add_depth;
      ++tested;
      sph_contact_face_test(t, nearest);
      return t.contact;
    });
    if (touched) return true;
  }
  travel = static_cast<float>(std::min(safe, nearest) - 1.5 * s.dt * (vi + s.vn));
  clear_contact(i);
  return false;
}

int32_t sph_contact_more_faces(const SphSearchStep& s, int32_t i, const SphFaceTest& first,
                               SphFaceTest more[sph_most_contact_faces - 1]) {
  if (s.tied || !first.contact) return 0;
  for (int c = 0; c < 3; ++c)
    if (first.x[c] < s.grid.box[c] || first.x[c] > s.grid.box[3 + c]) return 0;
  int32_t first_cell[3], last_cell[3];
  particle_cells(s, first.x, first_cell, last_cell);
  // The face tests write the particle's stored face and depth: first's are
  // kept.
  const int32_t stored = ia[ip_sph_cont_cflg2 + i - 1];
  const float depth = sa[ip_sph_cont_eta + i - 1];
  const double vi = particle_speed(i);
  const double* normals[sph_most_contact_faces] = {first.projection.normal};
  int32_t found = 0;
  double nearest = 1e10;
  visit_listed_faces(s, first_cell, last_cell, [&](int32_t k) {
    const int32_t f = ia[ip_sph_cont_face + k - 1];
    if (f == first.face || ia[ip_face_ext + f - 1] == 0) return false;
    for (int32_t j = 0; j < found; ++j)
      if (more[j].face == f) return false;
    SphFaceTest& t = more[found];
    start_test(t, i);
    t.face = f;
    t.reversed = ia[ip_face_ext + f - 1] == -1;
    t.search = search_distance(s, f, vi);
    t.add_depth = true;
    sph_contact_face_test(t, nearest);
    sa[ip_sph_cont_eta + i - 1] = depth;
    if (!t.contact && !behind_corner_plane(first, sph_corner_reach * s.h, t)) return false;
    bool apart = true;
    for (int32_t j = 0; j <= found; ++j) {
      const double c = dot3(normals[j], t.projection.normal);
      apart = apart && c < sph_apart_faces_cosine && c > -0.9;
    }
    if (!apart) return false;
    normals[found + 1] = t.projection.normal;
    ++found;
    return found == sph_most_contact_faces - 1;
  });
  ia[ip_sph_cont_cflg2 + i - 1] = stored;
  sa[ip_sph_cont_eta + i - 1] = depth;
  return found;
}
