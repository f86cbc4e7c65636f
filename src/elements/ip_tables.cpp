#include "elements/ip_tables.h"

#include <cmath>

#include "database/element_families.h"
#include "elements/element_kernels.h"
#include "maths/integration_points.h"
#include "maths/ip_volume_scales.h"
#include "maths/ip_shape_tables.h"
#include "maths/shape_basis.h"
#include "maths/solid_shape.h"
#include "maths/tensor_kernels.h"
#include "state/family_codes.h"
#include "state/run_control.h"

using namespace element_kernels;

namespace {

// Local position of every node of a family, found where the node's own
// shape function is 1 among the lattice points of the family's order, so
// the node order is the shape functions' by construction.
//  hexahedra: (xi, eta, zeta) on the grid of `order` + 1 points per line;
//  tetrahedra: volume coordinates that are multiples of 1/order;
//  prisms: triangle coordinates that are multiples of 1/order, zeta on the
//  line grid (the linear prism stores (L1, L2, 1 - L1 - L2)).
template <int N>
void node_positions(int32_t family, int order, double (&pos)[N][4]) {
  const bool hex = family == family_hexl || family == family_hexq || family == family_hexc;
  const bool tet = family == family_tetl || family == family_tetq || family == family_tetc;
  double line[4];
  for (int i = 0; i <= order; ++i) line[i] = -1.0 + 2.0 * i / order;
  double values[64];
  auto test = [&](const double local[4]) {
    element_shape(local, family, values);
    for (int a = 0; a < N; ++a)
      if (values[a] > 0.5)
        for (int c = 0; c < 4; ++c) pos[a][c] = local[c];
  };
  for (int i = 0; i <= order; ++i)
    for (int j = 0; j <= order; ++j)
      for (int k = 0; k <= order; ++k) {
        if (hex) {
          const double local[4] = {line[i], line[j], line[k], 0.0};
          test(local);
        } else if (tet) {
          if (i + j + k > order) continue;
          const double m = order;
          const double local[4] = {i / m, j / m, k / m, (order - i - j - k) / m};
          test(local);
        } else {
          if (i + j > order) continue;
          const double m = order;
          const double local[4] = {i / m, j / m, (order - i - j) / m, line[k]};
          test(local);
        }
      }
}

// Index of value v in the line grid of `order` + 1 points.
int line_index(double v, int order) { return static_cast<int>(std::lround((v + 1.0) * order / 2.0)); }

// One-dimensional Lagrange values and derivatives on the line grid.
void line_functions(int order, double x, double* l, double* dl) {
  if (order == 1) {
    shape_basis::lagrange_linear(x, l);
    dl[0] = -0.5;
    dl[1] = 0.5;
  } else if (order == 2) {
    shape_basis::lagrange_quadratic(x, l);
    shape_basis::lagrange_quadratic_derivs(x, dl);
  } else {
    shape_basis::lagrange_cubic(x, l);
    shape_basis::lagrange_cubic_derivs(x, dl);
  }
}

// Formal partial derivatives d[0..n-1] (and the value) of the simplex
// function of a node at lattice position p, in n barycentric coordinates L.
// `corner_form` 1 writes quadratic corners as La (1 - 2 Lb - 2 Lc), the form
// of the prisms, instead of La (2 La - 1).
double simplex_node(int order, int n, const double* p, const double* l, double* d,
                    bool corner_form) {
  int idx[4], count = 0;
  for (int m = 0; m < n; ++m) {
    d[m] = 0.0;
    if (p[m] > 1e-9) idx[count++] = m;
  }
  if (order == 1) {
    d[idx[0]] = 1.0;
    return l[idx[0]];
  }
  if (order == 2) {
    if (count == 1) {
      const int a = idx[0];
      if (!corner_form) {
        d[a] = 4.0 * l[a] - 1.0;
        return l[a] * (2.0 * l[a] - 1.0);
      }
      double others = 0.0;
      for (int m = 0; m < n; ++m)
        if (m != a) {
          others += l[m];
          d[m] = -2.0 * l[a];
        }
      d[a] = 1.0 - 2.0 * others;
      return l[a] * (1.0 - 2.0 * others);
    }
    const int i = idx[0], j = idx[1];
    d[i] = 4.0 * l[j];
    d[j] = 4.0 * l[i];
    return 4.0 * l[i] * l[j];
  }
  // Cubic.
  if (count == 1) {
    const double x = l[idx[0]];
    d[idx[0]] = (27.0 * x * x - 18.0 * x + 2.0) / 2.0;
    return x * (3.0 * x - 1.0) * (3.0 * x - 2.0) / 2.0;
  }
  if (count == 2) {
    // The node nearer corner i (its coordinate 2/3).
    const int i = p[idx[0]] > p[idx[1]] ? idx[0] : idx[1];
    const int j = i == idx[0] ? idx[1] : idx[0];
    d[i] = 4.5 * l[j] * (6.0 * l[i] - 1.0);
    d[j] = 4.5 * l[i] * (3.0 * l[i] - 1.0);
    return 4.5 * l[i] * l[j] * (3.0 * l[i] - 1.0);
  }
  const int i = idx[0], j = idx[1], k = idx[2];
  d[i] = 27.0 * l[j] * l[k];
  d[j] = 27.0 * l[i] * l[k];
  d[k] = 27.0 * l[i] * l[j];
  return 27.0 * l[i] * l[j] * l[k];
}

// Local derivatives of node a at local point l into d (local_derivative_count
// values), from the node's lattice position p.
void node_derivatives(int32_t family, int order, const double* p, const double* l, double* d) {
  switch (family) {
    case family_tetl:
    case family_tetq:
    case family_tetc: simplex_node(order, 4, p, l, d, false); break;
    case family_hexl:
    case family_hexq:
    case family_hexc: {
      double f[3][4], df[3][4];
      int at[3];
      for (int c = 0; c < 3; ++c) {
        line_functions(order, l[c], f[c], df[c]);
        at[c] = line_index(p[c], order);
      }
      d[0] = df[0][at[0]] * f[1][at[1]] * f[2][at[2]];
      d[1] = f[0][at[0]] * df[1][at[1]] * f[2][at[2]];
      d[2] = f[0][at[0]] * f[1][at[1]] * df[2][at[2]];
      break;
    }
    case family_pril: {
      // L (1 -+ zeta) without the 1/2, L3 = 1 - L1 - L2.
      const double s = p[3] < 0.0 ? -1.0 : 1.0;
      const double g = 1.0 + s * l[3];
      const double l3 = 1.0 - l[0] - l[1];
      if (p[0] > 0.5) {
        d[0] = g, d[1] = 0.0, d[2] = s * l[0];
      } else if (p[1] > 0.5) {
        d[0] = 0.0, d[1] = g, d[2] = s * l[1];
      } else {
        d[0] = -g, d[1] = -g, d[2] = s * l3;
      }
      break;
    }
    default: {
      double t[3], q[4], dq[4];
      const double value = simplex_node(order, 3, p, l, t, true);
      line_functions(order, l[3], q, dq);
      const int z = line_index(p[3], order);
      for (int m = 0; m < 3; ++m) d[m] = t[m] * q[z];
      d[3] = value * dq[z];
      break;
    }
  }
}

// Volume factors of the points, in point order.
double family_factor(int32_t family, int32_t k) {
  switch (family) {
    case family_tetl: return 1.0 / 6.0;
    case family_hexl: return 1.0;
    case family_tetq: return 1.0 / 24.0;
    case family_hexq: return k < 8 ? 0.1715 : k < 20 ? 0.2743 : k < 26 ? 0.439 : 0.7023;
    case family_tetc: return k < 4 ? 0.032917 : 0.0058333;
    case family_hexc: {
      const float w = k < 8 ? 0.0421f : k < 32 ? 0.0789f : k < 56 ? 0.1479f : 0.2774f;
      return w;
    }
    case family_pril: return 1.0 / 48.0;
    // The three-point triangle rule (1/3 each) times the three-point Gauss
    // line (5/9, 8/9, of length 2): 5/54 and 8/54. Weights that split the
    // prism's thickness otherwise load its node layers out of proportion
    // to their masses.
    case family_priq:
      return k < 6 ? -5.0 / 54.0 : -8.0 / 54.0;
    case family_pric: {
      // Points 7, 10 and 15-18 share one weight, 8, 9 and 11-14 another.
      static constexpr float w[28] = {
          0.021904277f, 0.021904277f, 0.021904277f, 0.021904277f, 0.021904277f, 0.021904277f,
          0.023026973f, 0.041065313f, 0.041065313f, 0.023026973f, 0.041065313f, 0.041065313f,
          0.041065313f, 0.041065313f, 0.023026973f, 0.023026973f, 0.023026973f, 0.023026973f,
          0.043170102f, 0.043170102f, 0.043170102f, 0.043170102f, 0.043170102f, 0.043170102f,
          0.039133672f, 0.039133672f, 0.073366329f, 0.073366329f};
      return -static_cast<double>(w[k]);
    }
    default: return 0.0;
  }
}

// The full-precision value that each stored factor rounds: the three- and
// four-point Gauss weights (5/9, 8/9; (18 -+ sqrt 30) / 36) of the
// hexahedra, 79/2400 and 7/1200 of the cubic tetrahedron (which sum to its
// 1/6), and the seven-point triangle weights (9/80, (155 -+ sqrt 15) / 2400)
// times the four-point line weights of the cubic prism.
double full_precision_factor(int32_t family, int32_t k) {
  const double stored = family_factor(family, k);
  switch (family) {
    case family_hexq: {
      constexpr double outer = 5.0 / 9.0, inner = 8.0 / 9.0;
      const int inner_count = k < 8 ? 0 : k < 20 ? 1 : k < 26 ? 2 : 3;
      double w = 1.0;
      for (int c = 0; c < 3; ++c) w *= c < inner_count ? inner : outer;
      return w;
    }
    case family_tetc:
      return k < 4 ? 79.0 / 2400.0 : 7.0 / 1200.0;
    case family_hexc: {
      const double root = std::sqrt(30.0);
      const double outer = (18.0 - root) / 36.0, inner = (18.0 + root) / 36.0;
      const int inner_count = k < 8 ? 0 : k < 32 ? 1 : k < 56 ? 2 : 3;
      double w = 1.0;
      for (int c = 0; c < 3; ++c) w *= c < inner_count ? inner : outer;
      return w;
    }
    case family_pric: {
      // Each stored product, matched to its exact factors.
      const double root15 = std::sqrt(15.0), root30 = std::sqrt(30.0);
      const double triangle[3] = {(155.0 - root15) / 2400.0, (155.0 + root15) / 2400.0, 9.0 / 80.0};
      const double line[2] = {(18.0 - root30) / 36.0, (18.0 + root30) / 36.0};
      double best = 0.0;
      for (double t : triangle)
        for (double l : line)
          if (std::fabs(-t * l - stored) < std::fabs(best - stored)) best = -t * l;
      return best;
    }
    default:
      return stored;
  }
}

constexpr int family_order[10] = {0, 1, 1, 2, 2, 3, 3, 1, 2, 3};

// det J at point k of the rule (or at the local point `exact` when k < 0)
// of the element whose node coordinates are the nodes' own local
// coordinates: (xi, eta, zeta) for hexahedra, (L2, L3, L4) for tetrahedra,
// (L2, L3, zeta) for the quadratic and cubic prisms, (L1, L2, zeta) for the
// linear prism. At an exactly placed point this is the family's constant;
// at a stored four-digit point it may differ (the cubic tetrahedron's
// points add up to 0.99999).
template <int Code>
double reference_det(const double (&pos)[Family<Code>::nodes][4], int k, const double* exact) {
  using T = Family<Code>;
  constexpr int N = T::nodes, C = T::derivs;
  // Which local coordinates serve as x, y, z.
  const bool tet = Code == 1 || Code == 3 || Code == 5;
  const int first = tet || T::layout == Layout::prism ? 1 : 0;
  const int third = Code >= 7 ? 3 : first + 2;
  double x[3][N];
  for (int a = 0; a < N; ++a) {
    x[0][a] = pos[a][first];
    x[1][a] = pos[a][first + 1];
    x[2][a] = pos[a][third];
  }
  double d[C][N];
  for (int a = 0; a < N; ++a) {
    double da[4];
    if (k >= 0) {
      for (int c = 0; c < C; ++c) da[c] = T::rule().d[k][c][a];
    } else {
      node_derivatives(Code, family_order[Code], pos[a], exact, da);
    }
    for (int c = 0; c < C; ++c) d[c][a] = da[c];
  }
  double sums[C][3], j[9], inverse[9], det = 0.0;
  position_derivatives<N, C>(x, d, sums);
  jacobian<T::layout, C>(sums, j);
  tensor_kernels::inverse_3x3(j, inverse, det);
  return det;
}

// Fills the family's shape values, derivative table and kernel rule.
template <int Code>
void fill_family() {
  using T = Family<Code>;
  constexpr int N = T::nodes, P = T::points, C = T::derivs;
  fill_integration_point_coords();
  double pos[N][4] = {};
  node_positions<N>(Code, family_order[Code], pos);
  double* shape = ip_shape_value_table(Code);
  double* derivs = ip_shape_derivative_table(Code);
  auto& rule = T::rule();
  double values[64];
  for (int k = 0; k < P; ++k) {
    const double* l = integration_point_local(Code, k + 1);
    element_shape(l, Code, values);
    rule.factor[k] = family_factor(Code, k);
    for (int a = 0; a < N; ++a) {
      shape[a * P + k] = values[a];
      double d[4];
      node_derivatives(Code, family_order[Code], pos[a], l, d);
      for (int c = 0; c < C; ++c) {
        derivs[(a * P + k) * C + c] = d[c];
        rule.d[k][c][a] = d[c];
      }
    }
  }
  // A point volume is det J times the stored factor, with det J off the
  // exact one by the same ratio in every undistorted element.
  const bool tet = Code == 1 || Code == 3 || Code == 5;
  const bool hex = Code == 2 || Code == 4 || Code == 6;
  const double c = tet ? 0.25 : hex ? 0.0 : 1.0 / 3.0;
  const double centre[4] = {c, c, c, tet ? 0.25 : 0.0};
  const double exact = reference_det<Code>(pos, -1, centre);
  for (int k = 0; k < P; ++k) {
    const double weights = full_precision_factor(Code, k) / family_factor(Code, k);
    exact_volume_scales[Code][k] = weights * exact / reference_det<Code>(pos, k, centre);
  }
}

}  // namespace

double* ip_shape_derivative_table(int32_t family) {
  IpShapeDerivativeTables& t = ip_shape_derivative_tables;
  double* const tables[10] = {nullptr, t.tetl, t.hexl, t.tetq, t.hexq,
                              t.tetc,  t.hexc, t.pril, t.priq, t.pric};
  return is_solid_family(family) ? tables[family] : nullptr;
}

double ip_volume_factor(int32_t family, int32_t point) {
  if (!is_solid_family(family) || point < 1 || point > points_per_element[family]) return 0.0;
  return family_factor(family, point - 1);
}

double ip_full_volume_factor(int32_t family, int32_t point) {
  if (!is_solid_family(family) || point < 1 || point > points_per_element[family]) return 0.0;
  return full_precision_factor(family, point - 1);
}

void fill_family_ip_tables(int32_t family) {
  static void (*const fill[10])() = {
      nullptr,        tetl_ip_tables, hexl_ip_tables, tetq_ip_tables, hexq_ip_tables,
      tetc_ip_tables, hexc_ip_tables, pril_ip_tables, priq_ip_tables, pric_ip_tables};
  if (is_solid_family(family)) fill[family]();
}

void tetl_ip_tables() { fill_family<family_tetl>(); }
void hexl_ip_tables() { fill_family<family_hexl>(); }
void tetq_ip_tables() { fill_family<family_tetq>(); }
void hexq_ip_tables() { fill_family<family_hexq>(); }
void tetc_ip_tables() { fill_family<family_tetc>(); }
void hexc_ip_tables() { fill_family<family_hexc>(); }
void pril_ip_tables() { fill_family<family_pril>(); }
void priq_ip_tables() { fill_family<family_priq>(); }
void pric_ip_tables() { fill_family<family_pric>(); }

void fill_ip_tables() {
  tetl_ip_tables();
  hexl_ip_tables();
  tetq_ip_tables();
  hexq_ip_tables();
  tetc_ip_tables();
  hexc_ip_tables();
  pril_ip_tables();
  priq_ip_tables();
  pric_ip_tables();
}
