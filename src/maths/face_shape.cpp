#include "maths/face_shape.h"

#include <algorithm>
#include <cmath>

#include "maths/shape_basis.h"

using namespace shape_basis;

namespace {

// Point index in xi and in eta of each quadrilateral node, by face order.
constexpr int quad4_nodes[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr int quad9_nodes[9][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0},
                                   {2, 1}, {1, 2}, {0, 1}, {1, 1}};
constexpr int quad16_nodes[16][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 0}, {2, 0},
                                     {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {0, 1},
                                     {1, 1}, {2, 1}, {2, 2}, {1, 2}};

// out[k] = fx[node k's xi point] * fy[node k's eta point].
template <int N>
inline void tensor_product(const int (&nodes)[N][2], const double* fx, const double* fy,
                           double* out) {
  for (int k = 0; k < N; ++k) out[k] = fx[nodes[k][0]] * fy[nodes[k][1]];
}

inline double clamp_unit(double x) { return std::min(1.0, std::max(-1.0, x)); }

// One family of nodal functions over a triangle: linear, quadratic or cubic
// by face type, from the given quadratic and cubic triangle sets (the linear
// functions and weights are the area coordinates themselves).
using TriangleSet = void (*)(double, double, double, double*);
inline void triangle_set(const double local[3], int32_t face_type, TriangleSet quadratic,
                         TriangleSet cubic, double* out) {
  const double l1 = local[0], l2 = local[1], l3 = local[2];
  if (face_type == 1) {
    out[0] = l1;
    out[1] = l2;
    out[2] = l3;
  } else if (face_type == 3) {
    quadratic(l1, l2, l3, out);
  } else {
    cubic(l1, l2, l3, out);
  }
}

// The same over a quadrilateral, as products of one-dimensional sets (the
// bilinear functions serve as linear weights too).
using LineSet = void (*)(double, double*);
inline void quadrilateral_set(const double local[2], int32_t face_type, LineSet quadratic,
                              LineSet cubic, double* out) {
  if (face_type == 2) {
    double fx[2], fy[2];
    lagrange_linear(local[0], fx);
    lagrange_linear(local[1], fy);
    tensor_product(quad4_nodes, fx, fy, out);
  } else if (face_type == 4) {
    double fx[3], fy[3];
    quadratic(local[0], fx);
    quadratic(local[1], fy);
    tensor_product(quad9_nodes, fx, fy, out);
  } else {
    double fx[4], fy[4];
    cubic(local[0], fx);
    cubic(local[1], fy);
    tensor_product(quad16_nodes, fx, fy, out);
  }
}

}  // namespace

void face_shape_values_tri(double* values, const double local[3], int32_t face_type) {
  triangle_set(local, face_type, triangle_lagrange_quadratic, triangle_lagrange_cubic, values);
}

void face_shape_values_quad(double* values, const double local[2], int32_t face_type) {
  quadrilateral_set(local, face_type, lagrange_quadratic, lagrange_cubic, values);
}

void face_shape_values(const double* local, int32_t face_type, double* values) {
  if (face_type % 2 != 0)
    face_shape_values_tri(values, local, face_type);
  else
    face_shape_values_quad(values, local, face_type);
}

void face_weights_tri(double* weights, const double local[3], int32_t face_type) {
  triangle_set(local, face_type, triangle_weights_quadratic, triangle_weights_cubic, weights);
}

void face_weights_quad(double* weights, const double local[2], int32_t face_type) {
  quadrilateral_set(local, face_type, weights_quadratic, weights_cubic, weights);
}

void face_weights(const double* local, int32_t face_type, double* weights) {
  if (face_type % 2 != 0)
    face_weights_tri(weights, local, face_type);
  else
    face_weights_quad(weights, local, face_type);
}

void face_shape_derivs_tri(double* values, double derivs[20], double local[3], int32_t face_type) {
  const double l1 = local[0], l2 = local[1];
  const double l3 = 1.0 - l1 - l2;
  local[2] = l3;
  face_shape_values_tri(values, local, face_type);
  double* d1 = derivs;       // with respect to L1
  double* d2 = derivs + 10;  // with respect to L2
  if (face_type == 1) {
    d1[0] = 1.0;  d2[0] = 0.0;
    d1[1] = 0.0;  d2[1] = 1.0;
    d1[2] = -1.0; d2[2] = -1.0;
  } else if (face_type == 3) {
    // Derivatives at the point projected onto the triangle, so that normals
    // of points slightly outside stay those of the nearest boundary point.
    const double c1 = std::clamp(l1, 0.0, 1.0), c2 = std::clamp(l2, 0.0, 1.0),
                 c3 = std::clamp(l3, 0.0, 1.0);
    const double sum = c1 + c2 + c3;
    const double p1 = c1 / sum, p2 = c2 / sum;
    d1[3] = 4.0 * p2;                    d2[3] = 4.0 * p1;
    d1[4] = -4.0 * p2;                   d2[4] = 4.0 * (1.0 - p1 - 2.0 * p2);
    d1[5] = 4.0 * (1.0 - 2.0 * p1 - p2); d2[5] = -4.0 * p1;
    d1[0] = 1.0 - 0.5 * (d1[3] + d1[5]);  d2[0] = -0.5 * (d2[3] + d2[5]);
    d1[1] = -0.5 * (d1[3] + d1[4]);       d2[1] = 1.0 - 0.5 * (d2[3] + d2[4]);
    d1[2] = -1.0 - 0.5 * (d1[4] + d1[5]); d2[2] = -1.0 - 0.5 * (d2[4] + d2[5]);
  } else {
    // Partial derivatives with respect to (L1, L2, L3), then the chain rule
    // with dL3 = -dL1 - dL2.
    auto corner = [](double l) { return 13.5 * l * l - 9.0 * l + 1.0; };
    // Edge node next to corner i on edge i-j: 4.5 Li Lj (3 Li - 1).
    auto near = [](double li, double lj) { return 4.5 * lj * (6.0 * li - 1.0); };
    auto far = [](double li) { return 4.5 * li * (3.0 * li - 1.0); };
    double p[10][3] = {};
    p[0][0] = corner(l1);
    p[1][1] = corner(l2);
    p[2][2] = corner(l3);
    p[3][0] = near(l1, l2); p[3][1] = far(l1);
    p[4][1] = near(l2, l1); p[4][0] = far(l2);
    p[5][1] = near(l2, l3); p[5][2] = far(l2);
    p[6][2] = near(l3, l2); p[6][1] = far(l3);
    p[7][2] = near(l3, l1); p[7][0] = far(l3);
    p[8][0] = near(l1, l3); p[8][2] = far(l1);
    p[9][0] = 27.0 * l2 * l3; p[9][1] = 27.0 * l1 * l3; p[9][2] = 27.0 * l1 * l2;
    for (int k = 0; k < 10; ++k) {
      d1[k] = p[k][0] - p[k][2];
      d2[k] = p[k][1] - p[k][2];
    }
  }
}

void face_shape_derivs_quad(double* values, double derivs[32], const double local[2],
                            int32_t face_type) {
  face_shape_values_quad(values, local, face_type);
  double* dxi = derivs;
  double* deta = derivs + 16;
  const double xi = local[0], eta = local[1];
  if (face_type == 2) {
    // Constant-gradient extrapolation outside the square.
    const double fx[2] = {0.5 * (1.0 - clamp_unit(xi)), 0.5 * (1.0 + clamp_unit(xi))};
    const double fy[2] = {0.5 * (1.0 - clamp_unit(eta)), 0.5 * (1.0 + clamp_unit(eta))};
    const double dx[2] = {-0.5, 0.5};
    tensor_product(quad4_nodes, dx, fy, dxi);
    tensor_product(quad4_nodes, fx, dx, deta);
  } else if (face_type == 4) {
    double fx[3], fy[3], dx[3], dy[3];
    lagrange_quadratic(xi, fx);
    lagrange_quadratic(eta, fy);
    lagrange_quadratic_derivs(xi, dx);
    lagrange_quadratic_derivs(eta, dy);
    tensor_product(quad9_nodes, dx, fy, dxi);
    tensor_product(quad9_nodes, fx, dy, deta);
  } else {
    double fx[4], fy[4], dx[4], dy[4];
    lagrange_cubic(xi, fx);
    lagrange_cubic(eta, fy);
    lagrange_cubic_derivs(xi, dx);
    lagrange_cubic_derivs(eta, dy);
    tensor_product(quad16_nodes, dx, fy, dxi);
    tensor_product(quad16_nodes, fx, dy, deta);
  }
}

int32_t point_in_reference_face(const double local[3], int32_t face_type, double tol) {
  const double a = local[0], b = local[1], c = local[2];
  double measure;
  if (face_type % 2 != 0)
    measure = std::max({-a, -b, -c, a - 1.0, b - 1.0, c - 1.0});
  else
    measure = std::max({std::fabs(a), std::fabs(b), std::fabs(c)}) - 1.0;
  return measure > tol ? 0 : 1;
}
