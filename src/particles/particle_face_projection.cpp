#include "particles/particle_face_projection.h"

#include <algorithm>
#include <cmath>

#include "maths/face_shape.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"

namespace {

constexpr int32_t face_node_counts[7] = {0, 3, 4, 6, 9, 10, 16};

// The face's nodes in fixed local arrays, with their offset directions (the
// common normal or each node's own normal, signed for a reversed face).
struct FaceNodes {
  int32_t count = 0;
  double p[16][3] = {};
  double nu[16][3] = {};
};

void load_nodes(const double* coords, const double* normals, const int32_t* nodes,
                int32_t face_type, double sign, FaceNodes& f) {
  f.count = particle_face_node_count(face_type);
  for (int32_t i = 0; i < f.count; ++i) {
    const double* x = coords + 3 * int64_t{nodes[i] - 1};
    for (int a = 0; a < 3; ++a) f.p[i][a] = x[a];
    if (normals != nullptr) {
      const double* n = normals + 3 * int64_t{nodes[i] - 1};
      for (int a = 0; a < 3; ++a) f.nu[i][a] = sign * n[a];
    }
  }
}

// Shape values and derivatives at the current local coordinates; the
// triangles' L3 is written back.
void shape_at(bool triangle, int32_t face_type, double local[3], double values[16], double d1[16],
              double d2[16]) {
  std::fill(values, values + 16, 0.0);
  if (triangle) {
    double derivs[20] = {};
    face_shape_derivs_tri(values, derivs, local, face_type);
    for (int i = 0; i < 10; ++i) {
      d1[i] = derivs[i];
      d2[i] = derivs[10 + i];
    }
  } else {
    double derivs[32] = {};
    face_shape_derivs_quad(values, derivs, local, face_type);
    for (int i = 0; i < 16; ++i) {
      d1[i] = derivs[i];
      d2[i] = derivs[16 + i];
    }
  }
}

// Offset nodes: P_i + zeta n (common normal) or P_i + zeta nu_i.
void offset_nodes(const FaceNodes& f, double zeta, const double* common, double q[16][3]) {
  for (int32_t i = 0; i < f.count; ++i)
    for (int a = 0; a < 3; ++a) q[i][a] = f.p[i][a] + zeta * (common ? common[a] : f.nu[i][a]);
}

void interpolate(const FaceNodes& f, const double q[16][3], const double* w, double y[3]) {
  y[0] = y[1] = y[2] = 0.0;
  for (int32_t i = 0; i < f.count; ++i)
    for (int a = 0; a < 3; ++a) y[a] += w[i] * q[i][a];
}

double norm2(const double v[3]) {
  return dot3(v, v);
}

void unit(double v[3]) {
  double len = 0.0;
  normalize3(v, len);
}

void diff(const double* a, const double* b, double c[3]) {
  for (int i = 0; i < 3; ++i) c[i] = a[i] - b[i];
}

// Flat start of the triangles: normal, area, heights and the flat local
// coordinates and offset of x. Returns the area.
double triangle_start(const FaceNodes& f, const double x[3], ParticleFaceProjection& p) {
  double e32[3], e13[3], e21[3];
  diff(f.p[2], f.p[1], e32);
  diff(f.p[0], f.p[2], e13);
  diff(f.p[1], f.p[0], e21);
  double n[3];
  cross3(e32, e13, n);
  const double area = 0.5 * std::sqrt(norm2(n));
  unit(n);
  for (int a = 0; a < 3; ++a) p.normal[a] = n[a];
  p.size[0] = 2.0 * area / std::sqrt(norm2(e32));
  p.size[1] = 2.0 * area / std::sqrt(norm2(e13));
  p.size[2] = 2.0 * area / std::sqrt(norm2(e21));
  p.size_max = std::max({p.size[0], p.size[1], p.size[2]});
  double m1[3], m2[3], r1[3], r2[3], r0[3];
  cross3(n, e32, m1);
  unit(m1);
  cross3(n, e13, m2);
  unit(m2);
  diff(x, f.p[0], r1);
  diff(x, f.p[1], r2);
  diff(x, f.p[0], r0);
  p.local[0] = 1.0 + dot3(m1, r1) / p.size[0];
  p.local[1] = 1.0 + dot3(m2, r2) / p.size[1];
  p.local[2] = 1.0 - p.local[0] - p.local[1];
  p.zeta = dot3(n, r0);
  return area;
}

bool triangle_gives_up_at_once(const ParticleFaceProjection& p) {
  const double lmax = std::max({p.local[0], p.local[1], p.local[2]});
  const double lmin = std::min({p.local[0], p.local[1], p.local[2]});
  return lmax > 1.5 || lmin < -0.5 || std::fabs(p.zeta) > std::max(p.size[0], p.size[1]);
}

// How far outside the triangle the local coordinates lie, in heights.
double triangle_outside(const ParticleFaceProjection& p) {
  const double lmax = std::max({p.local[0], p.local[1], p.local[2]});
  const double lmin = std::min({p.local[0], p.local[1], p.local[2]});
  return std::max({0.0, lmax - 1.0, -lmin}) * std::min({p.size[0], p.size[1], p.size[2]});
}

// Quadrilateral start: mid-edge lengths, flat normal (from the diagonals)
// and area.
double quad_start(const FaceNodes& f, ParticleFaceProjection& p, double flat_normal[3]) {
  double m[3], d13[3], d24[3];
  for (int a = 0; a < 3; ++a) m[a] = 0.5 * (f.p[1][a] + f.p[2][a] - f.p[0][a] - f.p[3][a]);
  p.size[0] = std::sqrt(norm2(m));
  for (int a = 0; a < 3; ++a) m[a] = 0.5 * (f.p[2][a] + f.p[3][a] - f.p[0][a] - f.p[1][a]);
  p.size[1] = std::sqrt(norm2(m));
  p.size[2] = 0.0;
  p.size_max = std::max(p.size[0], p.size[1]);
  diff(f.p[2], f.p[0], d13);
  diff(f.p[3], f.p[1], d24);
  cross3(d13, d24, flat_normal);
  const double area = 0.5 * std::sqrt(norm2(flat_normal));
  unit(flat_normal);
  p.local[2] = 0.0;
  return area;
}

// In-plane part of a Newton step limited to `limit`, the whole step scaled.
void limit_step(double delta[3], double limit) {
  const double in_plane = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]);
  if (in_plane > limit) {
    const double scale = limit / in_plane;
    for (int a = 0; a < 3; ++a) delta[a] *= scale;
  }
}

// The triangles' Newton update: the step limited to 0.5 in the plane and
// damped more and more after 100, 200 and 300 iterations.
void triangle_step(double delta[3], int32_t iteration, ParticleFaceProjection& p) {
  limit_step(delta, 0.5);
  const double damping = iteration >= 301   ? 0.01
                         : iteration >= 201 ? 0.1
                         : iteration >= 101 ? 0.5
                                            : 1.0;
  p.local[0] -= damping * delta[0];
  p.local[1] -= damping * delta[1];
  p.local[2] = 1.0 - p.local[0] - p.local[1];
  p.zeta -= damping * delta[2];
}

void tangents(const FaceNodes& f, const double q[16][3], const double* d1, const double* d2,
              double t1[3], double t2[3]) {
  interpolate(f, q, d1, t1);
  interpolate(f, q, d2, t2);
}

// Residual y - x at the current point; returns |rho|^2.
double residual(const FaceNodes& f, const double q[16][3], const double* values, const double x[3],
                double rho[3]) {
  double y[3];
  interpolate(f, q, values, y);
  diff(y, x, rho);
  return norm2(rho);
}

void solve_least_squares(const double t1[3], const double t2[3], const double c[3],
                         const double rho[3], double delta[3]) {
  const double m[9] = {t1[0], t1[1], t1[2], t2[0], t2[1], t2[2], c[0], c[1], c[2]};
  least_squares(m, delta, rho, 3, 3);
}

void solve_inverse(const double t1[3], const double t2[3], const double c[3], const double rho[3],
                   double delta[3]) {
  double m[9] = {t1[0], t1[1], t1[2], t2[0], t2[1], t2[2], c[0], c[1], c[2]};
  double det = 0.0;
  INV_3X3(m, m, &det);
  for (int i = 0; i < 3; ++i) delta[i] = m[i] * rho[0] + m[i + 3] * rho[1] + m[i + 6] * rho[2];
}

// The quadrilaterals' Newton update: the step through the inverse of [t1
// t2 c], limited in the plane; the normal becomes that of the tangents at
// the old point.
void quad_step(const double t1[3], const double t2[3], const double c[3], const double rho[3],
               double limit, ParticleFaceProjection& p) {
  double delta[3];
  solve_inverse(t1, t2, c, rho, delta);
  limit_step(delta, limit);
  cross3(t1, t2, p.normal);
  unit(p.normal);
  p.local[0] -= delta[0];
  p.local[1] -= delta[1];
  p.zeta -= delta[2];
}

// Direction of the node normals at the point: unit(sum N_i s nu_i).
void mean_node_normal(const FaceNodes& f, const double* values, double c[3]) {
  interpolate(f, f.nu, values, c);
  unit(c);
}

}  // namespace

int32_t particle_face_node_count(int32_t face_type) {
  return face_type >= 1 && face_type <= 6 ? face_node_counts[face_type] : 0;
}

void particle_face_project_tri(const double* coords, const double x[3], const int32_t* nodes,
                               int32_t face_type, double reach, ParticleFaceProjection& p) {
  FaceNodes f;
  load_nodes(coords, nullptr, nodes, face_type, 1.0, f);
  const double area = triangle_start(f, x, p);
  double d1[16], d2[16], q[16][3], rho[3];
  shape_at(true, face_type, p.local, p.shape, d1, d2);
  if (triangle_gives_up_at_once(p)) return;
  offset_nodes(f, p.zeta, p.normal, q);
  residual(f, q, p.shape, x, rho);
  for (int32_t it = 1; it <= 1000; ++it) {
    double t1[3], t2[3], delta[3];
    tangents(f, q, d1, d2, t1, t2);
    solve_least_squares(t1, t2, p.normal, rho, delta);
    triangle_step(delta, it, p);
    shape_at(true, face_type, p.local, p.shape, d1, d2);
    if (reach < triangle_outside(p) || reach < std::fabs(p.zeta)) return;
    offset_nodes(f, p.zeta, p.normal, q);
    if (residual(f, q, p.shape, x, rho) <= 1.0e-7 * area) return;
  }
}

void particle_face_project_quad(const double* coords, const double x[3], const int32_t* nodes,
                                int32_t face_type, ParticleFaceProjection& p) {
  FaceNodes f;
  load_nodes(coords, nullptr, nodes, face_type, 1.0, f);
  const double area = quad_start(f, p, p.normal);
  double d1[16], d2[16], q[16][3], rho[3];
  shape_at(false, face_type, p.local, p.shape, d1, d2);
  offset_nodes(f, p.zeta, p.normal, q);
  residual(f, q, p.shape, x, rho);
  for (int32_t it = 1; it <= 50; ++it) {
    double t1[3], t2[3];
    tangents(f, q, d1, d2, t1, t2);
    quad_step(t1, t2, p.normal, rho, it >= 21 ? 0.1 : 0.5, p);
    shape_at(false, face_type, p.local, p.shape, d1, d2);
    offset_nodes(f, p.zeta, p.normal, q);
    if (residual(f, q, p.shape, x, rho) <= 1.0e-7 * area) return;
  }
  p.zeta = particle_face_failed;
}

void particle_face_project(const double* coords, const double x[3], const int32_t* nodes, int32_t face_type,
                           double reach, ParticleFaceProjection& p) {
  if (face_type % 2 == 1)
    particle_face_project_tri(coords, x, nodes, face_type, reach, p);
  else
    particle_face_project_quad(coords, x, nodes, face_type, p);
}

void particle_face_project_tri_nodal(const double* coords, const double x[3],
                                     const double* node_normals, const int32_t* nodes,
                                     int32_t face_type, double reach, int32_t reversed,
                                     ParticleFaceProjection& p) {
  FaceNodes f;
  load_nodes(coords, node_normals, nodes, face_type, reversed == 1 ? -1.0 : 1.0, f);
  p.cosine = 1.0;
  const double area = triangle_start(f, x, p);
  const double flat[3] = {p.normal[0], p.normal[1], p.normal[2]};
  double d1[16], d2[16], q[16][3], rho[3];
  shape_at(true, face_type, p.local, p.shape, d1, d2);
  if (triangle_gives_up_at_once(p)) return;
  offset_nodes(f, p.zeta, nullptr, q);
  residual(f, q, p.shape, x, rho);
  for (int32_t it = 1; it <= 1000; ++it) {
    double t1[3], t2[3], delta[3];
    tangents(f, q, d1, d2, t1, t2);
    cross3(t1, t2, p.normal);
    unit(p.normal);
    // The derivative of the offset point along zeta is sum N_i s nu_i, not
    // its unit vector: where the node normals fan out it is much shorter,
    // and a unit column would take steps that short and converge slowly.
    double c[3];
    interpolate(f, f.nu, p.shape, c);
    solve_least_squares(t1, t2, c, rho, delta);
    // Node normals that cancel at the point (a ridge between faces turned
    // against each other) do not move it along zeta: no projection, unless
    // the point already lies on the face.
    if (!std::isfinite(delta[0] + delta[1] + delta[2])) {
      if (norm2(rho) <= 1.0e-7 * area) break;
      p.zeta = particle_face_failed;
      return;
    }
    triangle_step(delta, it, p);
    shape_at(true, face_type, p.local, p.shape, d1, d2);
    if (reach < triangle_outside(p) || std::fabs(p.zeta) > std::max(p.size_max, reach)) return;
    offset_nodes(f, p.zeta, nullptr, q);
    // The offset triangle turned inside out (its normal against the face's
    // own): the point lies beyond where the node normals meet, and has no
    // projection.
    double e32[3], e13[3], m[3];
    diff(q[2], q[1], e32);
    diff(q[0], q[2], e13);
    cross3(e32, e13, m);
    if (dot3(m, flat) < 0.0) {
      p.zeta = particle_face_failed;
      return;
    }
    if (residual(f, q, p.shape, x, rho) <= 1.0e-7 * area) break;
  }
  double c[3];
  mean_node_normal(f, p.shape, c);
  p.cosine = dot3(c, p.normal);
}

void particle_face_project_quad_nodal(const double* coords, const double x[3],
                                      const double* node_normals, const int32_t* nodes,
                                      int32_t face_type, int32_t reversed,
                                      ParticleFaceProjection& p) {
  FaceNodes f;
  load_nodes(coords, node_normals, nodes, face_type, reversed == 1 ? -1.0 : 1.0, f);
  p.cosine = 1.0;
  double flat[3];
  const double area = quad_start(f, p, flat);
  for (int a = 0; a < 3; ++a) p.normal[a] = flat[a];
  double d1[16], d2[16], q[16][3], rho[3];
  shape_at(false, face_type, p.local, p.shape, d1, d2);
  offset_nodes(f, p.zeta, nullptr, q);
  residual(f, q, p.shape, x, rho);
  bool converged = false;
  for (int32_t it = 1; it <= 15 && !converged; ++it) {
    double t1[3], t2[3], c[3];
    tangents(f, q, d1, d2, t1, t2);
    interpolate(f, f.nu, p.shape, c);
    quad_step(t1, t2, c, rho, it >= 11 ? 0.01 : 0.5, p);
    shape_at(false, face_type, p.local, p.shape, d1, d2);
    offset_nodes(f, p.zeta, nullptr, q);
    double g13[3], g24[3], m[3];
    diff(q[2], q[0], g13);
    diff(q[3], q[1], g24);
    cross3(g13, g24, m);
    if (std::max(p.local[0], p.local[1]) > 1.5 || std::min(p.local[0], p.local[1]) < -1.5 ||
        std::fabs(p.zeta) > std::sqrt(area) || dot3(m, flat) < 0.0 || !std::isfinite(p.zeta))
      break;
    converged = residual(f, q, p.shape, x, rho) <= 1.0e-7 * area;
  }
  if (!converged) {
    p.zeta = particle_face_failed;
    p.cosine = 1.0;
    return;
  }
  // Distance from the face point itself (without offset) to x.
  double on_face[3], d[3];
  interpolate(f, f.p, p.shape, on_face);
  diff(x, on_face, d);
  double length = 0.0;
  normalize3(d, length);
  // The distance keeps the side of the offset parameter: a point behind the
  // face (zeta < 0) has D . n < 0 as well, and their product would put it in
  // front.
  p.zeta = std::copysign(length, p.zeta);
  p.cosine = std::max(0.5, std::fabs(dot3(d, p.normal)));
}

double particle_face_excess(const ParticleFaceProjection& p, int32_t face_type) {
  if (face_type % 2 == 1) {
    double d = 0.0;
    for (int i = 0; i < 3; ++i) {
      d = std::max(d, -p.local[i] * p.size[i]);
      d = std::max(d, (p.local[i] - 1.0) * p.size[i]);
    }
    return d;
  }
  return std::max(0.5 * p.size[0] * std::max(0.0, std::fabs(p.local[0]) - 1.0),
                  0.5 * p.size[1] * std::max(0.0, std::fabs(p.local[1]) - 1.0));
}

double particle_face_inside_measure(const ParticleFaceProjection& p, int32_t face_type) {
  if (face_type % 2 == 1) {
    const double lmax = std::max({p.local[0], p.local[1], p.local[2]});
    const double lmin = std::min({p.local[0], p.local[1], p.local[2]});
    return std::max({0.0, -lmin, lmax - 1.0});
  }
  return std::max({std::fabs(p.local[0]), std::fabs(p.local[1]), 1.0}) - 1.0;
}

bool particle_face_inside(const ParticleFaceProjection& p, int32_t face_type) {
  return particle_face_inside_measure(p, face_type) < (face_type % 2 == 1 ? 0.003 : 0.001);
}
