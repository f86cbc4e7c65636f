#include "maths/integration_points.h"

#include <cmath>

#include "maths/solid_shape.h"
#include "state/family_codes.h"
#include "state/run_control.h"

namespace {

void set(double (&p)[4], double a, double b, double c, double d) {
  p[0] = a;
  p[1] = b;
  p[2] = c;
  p[3] = d;
}

// Hexahedral points sit at the node positions of the family's own element
// with the node coordinates scaled: points[k] takes the position of node
// k + 1, each coordinate mapped by `scale` from the node's value. The node
// positions are found from the shape functions (node k is where its own
// function is 1) so the point order follows the node order by construction.
template <int N, int P>
void hex_points(int32_t family, const double (&line)[P], const double (&scaled)[P], double (&points)[N][4]) {
  double values[N];
  for (int i = 0; i < P; ++i)
    for (int j = 0; j < P; ++j)
      for (int k = 0; k < P; ++k) {
        const double local[4] = {line[i], line[j], line[k], 0.0};
        element_shape(local, family, values);
        for (int node = 0; node < N; ++node)
          if (values[node] > 0.5) set(points[node], scaled[i], scaled[j], scaled[k], 0.0);
      }
}

// The prism rules as (L1, L2, L3; zeta) rows.
void prism_points(const double rows[][4], int n, double (*points)[4]) {
  for (int k = 0; k < n; ++k) set(points[k], rows[k][0], rows[k][1], rows[k][2], rows[k][3]);
}

}  // namespace

void fill_integration_point_coords() {
  IntegrationPointCoords& t = integration_point_coords;
  set(t.tetl[0], 0.25, 0.25, 0.25, 0.25);
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 4; ++c) t.tetq[k][c] = c == k ? 0.5854 : 0.1382;
    for (int c = 0; c < 4; ++c) t.tetc[k][c] = c == k ? 0.579 : 0.14033;
  }
  constexpr double a = 0.043, b = 0.457;
  const double tetc_edges[6][4] = {{a, a, b, b}, {b, a, a, b}, {b, b, a, a},
                                   {a, b, a, b}, {b, a, b, a}, {a, b, b, a}};
  for (int k = 0; k < 6; ++k) set(t.tetc[4 + k], tetc_edges[k][0], tetc_edges[k][1], tetc_edges[k][2], tetc_edges[k][3]);

  constexpr double g = 0.57735;
  hex_points<8, 2>(2, {-1.0, 1.0}, {-g, g}, t.hexl);
  // The quadratic and cubic point coordinates are kept in single precision.
  const double q = static_cast<float>(0.7746), p = static_cast<float>(0.8611), r = static_cast<float>(0.34);
  hex_points<27, 3>(4, {-1.0, 0.0, 1.0}, {-q, 0.0, q}, t.hexq);
  hex_points<64, 4>(6, {-1.0, -1.0 / 3.0, 1.0 / 3.0, 1.0}, {-p, -r, r, p}, t.hexc);

  constexpr double h = 0.57735;
  const double pril[6][4] = {{0.2, 0.2, 0.6, -h}, {0.6, 0.2, 0.2, -h}, {0.2, 0.6, 0.2, -h},
                             {0.2, 0.2, 0.6, h},  {0.6, 0.2, 0.2, h},  {0.2, 0.6, 0.2, h}};
  prism_points(pril, 6, t.pril);
  // The quadratic prism's line points at the Gauss abscissae +-sqrt(3/5)
  // of its weights (5/9, 8/9): at the four-digit 0.7746 the rule loads the
  // middle node layer out of proportion to its mass, and a state uniform
  // through the thickness does not stay so.
  const double u = 0.6666, v = 0.1667, z = std::sqrt(0.6);
  const double priq[9][4] = {{u, v, v, -z}, {v, u, v, -z}, {v, u, v, z}, {u, v, v, z}, {v, v, u, -z},
                             {v, v, u, z},  {u, v, v, 0},  {v, u, v, 0}, {v, v, u, 0}};
  prism_points(priq, 9, t.priq);
  constexpr double A = 0.7974269, B = 0.1012865, C = 0.470142, D = 0.0597159, E = 0.3333333;
  constexpr double P = 0.8611, Q = 0.34;
  const double pric[28][4] = {
      {A, B, B, -P}, {B, A, B, -P}, {B, A, B, P},  {A, B, B, P},  {B, B, A, -P}, {B, B, A, P},
      {C, C, D, -P}, {B, A, B, -Q}, {B, A, B, Q},  {C, C, D, P},  {A, B, B, Q},  {A, B, B, -Q},
      {B, B, A, -Q}, {B, B, A, Q},  {C, D, C, -P}, {D, C, C, -P}, {D, C, C, P},  {C, D, C, P},
      {C, C, D, -Q}, {C, C, D, Q},  {D, C, C, -Q}, {D, C, C, Q},  {C, D, C, -Q}, {C, D, C, Q},
      {E, E, E, -P}, {E, E, E, P},  {E, E, E, -Q}, {E, E, E, Q}};
  prism_points(pric, 28, t.pric);
}

const double* integration_point_local(int32_t family, int32_t point) {
  if (!is_solid_family(family) || point < 1 || point > points_per_element[family]) return nullptr;
  IntegrationPointCoords& t = integration_point_coords;
  double(*const tables[10])[4] = {nullptr, t.tetl, t.hexl, t.tetq, t.hexq, t.tetc, t.hexc, t.pril, t.priq, t.pric};
  return tables[family][point - 1];
}
