#include "maths/solid_shape.h"

#include "maths/shape_basis.h"
#include "state/family_codes.h"

using namespace shape_basis;

namespace {

// Hexahedra: point index in xi, eta and zeta of every node. The quadratic
// points are -1, 0, 1 and the cubic ones -1, -1/3, 1/3, 1.
constexpr int hex8_nodes[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// Node positions written as digit triples (1 = first point of the set).
constexpr int hex27_codes[27] = {
    111, 311, 331, 131, 113, 313, 333, 133,  // corners
    211, 321, 231, 121, 213, 323, 233, 123,  // bottom and top edges
    112, 312, 332, 132,                      // vertical edges
    122, 322, 212, 232, 221, 223,            // faces xi-, xi+, eta-, eta+, zeta-, zeta+
    222};                                    // centre
constexpr int hex64_codes[64] = {
    111, 411, 441, 141, 114, 414, 444, 144,  // corners
    211, 311, 421, 431, 341, 241, 131, 121,  // bottom edges
    214, 314, 424, 434, 344, 244, 134, 124,  // top edges
    112, 113, 412, 413, 442, 443, 142, 143,  // vertical edges
    122, 123, 133, 132, 422, 432, 433, 423,  // faces xi = -1, xi = 1
    212, 312, 313, 213, 242, 243, 343, 342,  // faces eta = -1, eta = 1
    221, 231, 331, 321, 224, 324, 334, 234,  // faces zeta = -1, zeta = 1
    222, 322, 332, 232, 223, 323, 333, 233};  // interior

template <int N>
struct HexTable {
  int node[N][3];
};

template <int N>
constexpr HexTable<N> decode(const int (&codes)[N]) {
  HexTable<N> t{};
  for (int k = 0; k < N; ++k) {
    t.node[k][0] = codes[k] / 100 - 1;
    t.node[k][1] = codes[k] / 10 % 10 - 1;
    t.node[k][2] = codes[k] % 10 - 1;
  }
  return t;
}

constexpr HexTable<27> hex27 = decode(hex27_codes);
constexpr HexTable<64> hex64 = decode(hex64_codes);

template <int N>
inline void hex_product(const int (&nodes)[N][3], const double* fx, const double* fy,
                        const double* fz, double* out) {
  for (int k = 0; k < N; ++k) out[k] = fx[nodes[k][0]] * fy[nodes[k][1]] * fz[nodes[k][2]];
}

using LineSet = void (*)(double, double*);
using TriangleSet = void (*)(double, double, double, double*);

// One set of hexahedron functions: products of the one-dimensional set with
// P points in each direction.
template <int P, int N>
inline void hex_set(const double l[4], const int (&nodes)[N][3], LineSet line, double* out) {
  double fx[P], fy[P], fz[P];
  line(l[0], fx);
  line(l[1], fy);
  line(l[2], fz);
  hex_product(nodes, fx, fy, fz, out);
}

// Prisms: (cross-section point, zeta point) of every node. Cross-section
// points index the triangle functions of shape_basis: linear (La, Lb, Lc);
// quadratic A, B, C, AB, BC, CA; cubic A, B, C, AB next to A, AB next to B,
// BC next to B, BC next to C, CA next to C, CA next to A, centroid.
constexpr int pril_nodes[6][2] = {{2, 0}, {1, 0}, {1, 1}, {2, 1}, {0, 0}, {0, 1}};
constexpr int priq_nodes[18][2] = {{0, 0}, {1, 0}, {1, 2}, {0, 2}, {2, 0}, {2, 2},
                                   {3, 0}, {1, 1}, {3, 2}, {0, 1}, {2, 1}, {5, 0},
                                   {4, 0}, {4, 2}, {5, 2}, {3, 1}, {4, 1}, {5, 1}};
constexpr int pric_nodes[40][2] = {
    {0, 0}, {1, 0}, {1, 3}, {0, 3}, {2, 0}, {2, 3},                  // corners
    {3, 0}, {4, 0}, {1, 1}, {1, 2}, {4, 3}, {3, 3}, {0, 2}, {0, 1},  // face 1-2-3-4
    {2, 1}, {2, 2},                                                  // edge 5-6
    {8, 0}, {7, 0}, {5, 0}, {6, 0}, {5, 3}, {6, 3}, {8, 3}, {7, 3},  // triangle edges
    {3, 1}, {3, 2}, {4, 2}, {4, 1}, {5, 1}, {5, 2}, {6, 2}, {6, 1},  // side faces
    {7, 1}, {7, 2}, {8, 2}, {8, 1},                                  //
    {9, 0}, {9, 3}, {9, 1}, {9, 2}};                                 // centroid line

template <int T, int P, int N>
inline void prism_set(const double l[4], const int (&nodes)[N][2], TriangleSet triangle,
                      LineSet line, double* out) {
  double tri[T], fz[P];
  triangle(l[0], l[1], l[2], tri);
  line(l[3], fz);
  for (int k = 0; k < N; ++k) out[k] = tri[nodes[k][0]] * fz[nodes[k][1]];
}

inline void linear_triangle(double l1, double l2, double l3, double n[3]) {
  n[0] = l1;
  n[1] = l2;
  n[2] = l3;
}

// Tetrahedra: edges as (corner next to the node, other corner), zero based.
constexpr int tet10_edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {1, 3}, {2, 3}, {0, 3}};
constexpr int tet20_edges[12][2] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 0}, {0, 2},
                                    {1, 3}, {3, 1}, {2, 3}, {3, 2}, {0, 3}, {3, 0}};
constexpr int tet20_faces[4][3] = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 2, 3}};

void tetl_weights(const double l[4], double w[4]) { tetl_shape_values(l, w); }

void tetq_weights(const double l[4], double w[10]) {
  for (int e = 0; e < 6; ++e) w[4 + e] = l[tet10_edges[e][0]] * l[tet10_edges[e][1]];
  // Corner: Li less half the products with the three other corners.
  for (int i = 0; i < 4; ++i) {
    double shared = 0.0;
    for (int j = 0; j < 4; ++j)
      if (j != i) shared += l[i] * l[j];
    w[i] = l[i] - 0.5 * shared;
  }
}

void tetc_weights(const double l[4], double w[20]) {
  for (int i = 0; i < 4; ++i) w[i] = l[i] * l[i];
  for (int e = 0; e < 12; ++e) {
    const double li = l[tet20_edges[e][0]];
    w[4 + e] = 2.0 * li * li * l[tet20_edges[e][1]];
  }
  for (int f = 0; f < 4; ++f)
    w[16 + f] = 6.0 * l[tet20_faces[f][0]] * l[tet20_faces[f][1]] * l[tet20_faces[f][2]];
}

void hexl_weights(const double l[4], double w[8]) { hexl_shape_values(l, w); }

void hexq_weights(const double l[4], double w[27]) {
  hex_set<3>(l, hex27.node, weights_quadratic, w);
}

void hexc_weights(const double l[4], double w[64]) {
  hex_set<4>(l, hex64.node, weights_cubic, w);
}

void pril_weights(const double l[4], double w[6]) { pril_shape_values(l, w); }

void priq_weights(const double l[4], double w[18]) {
  prism_set<6, 3>(l, priq_nodes, triangle_weights_quadratic, weights_quadratic, w);
}

void pric_weights(const double l[4], double w[40]) {
  prism_set<10, 4>(l, pric_nodes, triangle_weights_cubic, weights_cubic, w);
}

}  // namespace

void tetl_shape_values(const double local[4], double values[4]) {
  for (int i = 0; i < 4; ++i) values[i] = local[i];
}

void tetq_shape_values(const double local[4], double values[10]) {
  for (int i = 0; i < 4; ++i) values[i] = local[i] * (2.0 * local[i] - 1.0);
  for (int e = 0; e < 6; ++e)
    values[4 + e] = 4.0 * local[tet10_edges[e][0]] * local[tet10_edges[e][1]];
}

void tetc_shape_values(const double local[4], double values[20]) {
  for (int i = 0; i < 4; ++i) {
    const double l = local[i];
    values[i] = 4.5 * l * l * l - 4.5 * l * l + l;
  }
  for (int e = 0; e < 12; ++e) {
    const double li = local[tet20_edges[e][0]];
    values[4 + e] = 4.5 * li * local[tet20_edges[e][1]] * (3.0 * li - 1.0);
  }
  for (int f = 0; f < 4; ++f)
    values[16 + f] =
        27.0 * local[tet20_faces[f][0]] * local[tet20_faces[f][1]] * local[tet20_faces[f][2]];
}

void hexl_shape_values(const double local[4], double values[8]) {
  hex_set<2>(local, hex8_nodes, lagrange_linear, values);
}

void hexq_shape_values(const double local[4], double values[27]) {
  hex_set<3>(local, hex27.node, lagrange_quadratic, values);
}

void hexc_shape_values(const double local[4], double values[64]) {
  hex_set<4>(local, hex64.node, lagrange_cubic, values);
}

void pril_shape_values(const double local[4], double values[6]) {
  // The linear prism takes its third area coordinate as 1 - La - Lb.
  const double l[4] = {local[0], local[1], 1.0 - local[0] - local[1], local[3]};
  prism_set<3, 2>(l, pril_nodes, linear_triangle, lagrange_linear, values);
}

void priq_shape_values(const double local[4], double values[18]) {
  prism_set<6, 3>(local, priq_nodes, triangle_lagrange_quadratic, lagrange_quadratic, values);
}

void pric_shape_values(const double local[4], double values[40]) {
  prism_set<10, 4>(local, pric_nodes, triangle_lagrange_cubic, lagrange_cubic, values);
}

void element_shape(const double local[4], int32_t family, double* values) {
  switch (family) {
    case family_tetl: tetl_shape_values(local, values); break;
    case family_hexl: hexl_shape_values(local, values); break;
    case family_tetq: tetq_shape_values(local, values); break;
    case family_hexq: hexq_shape_values(local, values); break;
    case family_tetc: tetc_shape_values(local, values); break;
    case family_hexc: hexc_shape_values(local, values); break;
    case family_pril: pril_shape_values(local, values); break;
    case family_priq: priq_shape_values(local, values); break;
    case family_pric: pric_shape_values(local, values); break;
    default: break;
  }
}

void element_shape_eval(int32_t family, const double local[4], double* values) {
  element_shape(local, family, values);
}

void element_weights(const double local[4], int32_t family, double* weights) {
  switch (family) {
    case family_tetl: tetl_weights(local, weights); break;
    case family_hexl: hexl_weights(local, weights); break;
    case family_tetq: tetq_weights(local, weights); break;
    case family_hexq: hexq_weights(local, weights); break;
    case family_tetc: tetc_weights(local, weights); break;
    case family_hexc: hexc_weights(local, weights); break;
    case family_pril: pril_weights(local, weights); break;
    case family_priq: priq_weights(local, weights); break;
    case family_pric: pric_weights(local, weights); break;
    default: break;
  }
}

double pric_weight_of_node(double la, double lb, double lc, double zeta, int32_t node) {
  if (node < 1 || node > 40) return 0.0;
  double tri[10], fz[4];
  triangle_weights_cubic(la, lb, lc, tri);
  weights_cubic(zeta, fz);
  return tri[pric_nodes[node - 1][0]] * fz[pric_nodes[node - 1][1]];
}
