#include "numerics/point_location.h"

#include <algorithm>
#include <cmath>

#include "database/element_families.h"
#include "maths/solid_shape.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "state/family_codes.h"

namespace {

constexpr int max_steps = 201;
constexpr int outside_check_from = 101;

struct Element {
  int32_t family;
  const double* coords;
  const double* node(int k) const { return coords + 3 * (k - 1); }  // k from 1

  // r = p - x(L), x(L) interpolated over all nodes with the Lagrange functions.
  void residual(const double local[4], const double p[3], double r[3]) const {
    double n[64];
    element_shape(local, family, n);
    double x[3] = {0.0, 0.0, 0.0};
    for (int32_t k = 0; k < nodes_per_element[family]; ++k)
      for (int i = 0; i < 3; ++i) x[i] += n[k] * coords[3 * k + i];
    for (int i = 0; i < 3; ++i) r[i] = p[i] - x[i];
  }
};

inline void sub3(const double* a, const double* b, double* c) {
  for (int i = 0; i < 3; ++i) c[i] = a[i] - b[i];
}

void locate_tetrahedron(const Element& el, const double p[3], double l[4], double tol) {
  const double *x1 = el.node(1), *x2 = el.node(2), *x3 = el.node(3), *x4 = el.node(4);
  double e34[3], e24[3], e31[3], e21[3];
  sub3(x3, x4, e34);
  sub3(x2, x4, e24);
  sub3(x3, x1, e31);
  sub3(x2, x1, e21);
  // Unit normals of the faces opposite corners 1, 2, 3, and the height of
  // each corner above its opposite face along that normal.
  double n[3][3], len;
  cross3(e34, e24, n[0]);
  cross3(e34, e31, n[1]);
  cross3(e24, e21, n[2]);
  double height[3];
  const double* corner[3] = {x1, x2, x3};
  for (int i = 0; i < 3; ++i) {
    normalize3(n[i], len);
    double d[3];
    sub3(corner[i], x4, d);
    height[i] = dot3(d, n[i]);
  }
  // Start: the exact barycentric coordinates in the corner tetrahedron.
  double px[3];
  sub3(p, x4, px);
  for (int i = 0; i < 3; ++i) l[i] = dot3(px, n[i]) / height[i];
  l[3] = 1.0 - l[0] - l[1] - l[2];
  if (tol >= 1.0) return;
  for (int step = 1;; ++step) {
    double r[3], d[4];
    el.residual(l, p, r);
    for (int i = 0; i < 3; ++i) d[i] = dot3(r, n[i]) / height[i];
    d[3] = -(d[0] + d[1] + d[2]);
    for (int i = 0; i < 4; ++i) l[i] += 0.1 * d[i];
    if (step >= outside_check_from && std::min({l[0], l[1], l[2], l[3]}) < -0.1) break;
    if (step >= max_steps) break;
    if (!(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3] > tol)) break;
  }
}

void locate_hexahedron(const Element& el, const double p[3], double l[4], double tol) {
  // Jacobian of the trilinear map of the corners at the centre, fixed for
  // the whole search.
  constexpr double sign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                 {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  double jac[9] = {};
  for (int k = 0; k < 8; ++k)
    for (int col = 0; col < 3; ++col)
      for (int i = 0; i < 3; ++i) jac[i + 3 * col] += sign[k][col] * el.node(k + 1)[i] / 8.0;
  double jinv[9], det;
  INV_3X3(jac, jinv, &det);
  l[0] = l[1] = l[2] = l[3] = 0.0;
  if (tol >= 1.0) return;
  for (int step = 1;; ++step) {
    double r[3], d[3];
    el.residual(l, p, r);
    rotate_point(r, d, jinv, 0);  // d = J^-1 r
    for (int i = 0; i < 3; ++i) l[i] += 0.2 * d[i];
    if (step >= max_steps) break;
    if (std::max({std::fabs(l[0]), std::fabs(l[1]), std::fabs(l[2])}) > 1e6) break;
    if (!(dot3(d, d) > tol)) break;
  }
}

// Unit normal of a quadrilateral side face (cross product of its diagonals)
// and the height of the opposite edge above the face along it.
void side_face(const double* a, const double* b, const double* c, const double* d,
               const double* diag1_head, const double* diag1_tail, const double* diag2_head,
               const double* diag2_tail, const double* edge1, const double* edge2,
               double n[3], double& height) {
  double g1[3], g2[3], len;
  sub3(diag1_head, diag1_tail, g1);
  sub3(diag2_head, diag2_tail, g2);
  cross3(g1, g2, n);
  normalize3(n, len);
  double offset[3];
  for (int i = 0; i < 3; ++i)
    offset[i] = 0.5 * (edge1[i] + edge2[i]) - 0.25 * (a[i] + b[i] + c[i] + d[i]);
  height = dot3(n, offset);
}

void locate_prism(const Element& el, const double p[3], double l[4], double tol) {
  const double *x1 = el.node(1), *x2 = el.node(2), *x3 = el.node(3), *x4 = el.node(4),
               *x5 = el.node(5), *x6 = el.node(6);
  double n1[3], h1, n2[3], h2;
  // First coordinate: the side face where it vanishes. The linear prism
  // labels its corners differently, so that face is 1-2-3-4 for it.
  if (el.family == family_pril)
    side_face(x1, x2, x3, x4, x3, x1, x4, x2, x5, x6, n1, h1);
  else
    side_face(x2, x3, x6, x5, x3, x5, x2, x6, x1, x4, n1, h1);
  side_face(x1, x4, x6, x5, x4, x5, x6, x1, x2, x3, n2, h2);
  double axis[3];
  for (int i = 0; i < 3; ++i) axis[i] = (x3[i] + x4[i] + x6[i] - x1[i] - x2[i] - x5[i]) / 3.0;
  double axis_len;
  normalize3(axis, axis_len);

  l[0] = l[1] = l[2] = 1.0 / 3.0;
  l[3] = 0.0;
  if (tol >= 1.0) return;
  for (int step = 1;; ++step) {
    double r[3], d[4];
    el.residual(l, p, r);
    d[0] = dot3(r, n1) / h1;
    d[1] = dot3(r, n2) / h2;
    d[2] = -(d[0] + d[1]);
    d[3] = 2.0 * dot3(r, axis) / axis_len;
    const double s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3];
    // Long corrections are shortened to keep the first steps inside.
    const double damping = 0.1 / std::max(1.0, s);
    for (int i = 0; i < 4; ++i) l[i] += damping * d[i];
    if (step >= outside_check_from &&
        (std::min({l[0], l[1], l[2]}) < -0.1 || std::fabs(l[3]) > 1.1))
      break;
    if (step >= max_steps) break;
    if (!(s > tol)) break;
  }
}

}  // namespace

void locate_in_element_coords(int32_t family, const double* node_coords, const double point[3],
                              double local[4], double tol) {
  if (tol == 0.0) tol = 1e-6;
  const Element el{family, node_coords};
  switch (family) {
    case family_tetl: case family_tetq: case family_tetc:
      locate_tetrahedron(el, point, local, tol);
      break;
    case family_hexl: case family_hexq: case family_hexc:
      locate_hexahedron(el, point, local, tol);
      break;
    case family_pril: case family_priq: case family_pric:
      locate_prism(el, point, local, tol);
      break;
    default:
      // No position map for an unknown family: the prism start point.
      local[0] = local[1] = local[2] = 1.0 / 3.0;
      local[3] = 0.0;
      break;
  }
}
