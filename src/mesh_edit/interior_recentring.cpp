#include "mesh_edit/interior_recentring.h"

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "mesh_edit/higher_order_nodes.h"
#include "maths/vector_routines.h"

namespace {

// Face-node pairs of the hexc interior nodes 57 to 64, one per direction;
// the first node of a pair is on the face nearer the interior node.
constexpr int32_t hexc_pairs[8][3][2] = {
    {{41, 45}, {33, 37}, {49, 53}}, {{42, 48}, {37, 33}, {52, 54}},
    {{48, 42}, {38, 36}, {51, 55}}, {{45, 41}, {36, 38}, {50, 56}},
    {{44, 46}, {34, 40}, {53, 49}}, {{43, 47}, {40, 34}, {54, 52}},
    {{47, 43}, {39, 35}, {55, 51}}, {{46, 44}, {35, 39}, {56, 50}}};
// The hexq body centre between its three pairs of opposite face centres.
constexpr int32_t hexq_pairs[3][2] = {{21, 22}, {23, 24}, {25, 26}};

double* coord(int32_t node) { return &ra[ip_node_coord + 3 * int64_t{node - 1}]; }

void copy_to_initial(int32_t node) {
  for (int32_t i = 0; i < 3; ++i) ra[ip_node_ini_coord + 3 * int64_t{node - 1} + i] = coord(node)[i];
}

// Removes from p's offset to the target q its component along the line
// from b to a; a pair of coincident nodes (zero direction) moves nothing.
void project(int32_t p, int32_t a, int32_t b, const double q[3]) {
  double d[3] = {coord(a)[0] - coord(b)[0], coord(a)[1] - coord(b)[1], coord(a)[2] - coord(b)[2]};
  double length = 0.0;
  normalize3(d, length);
  double* x = coord(p);
  const double r[3] = {x[0] - q[0], x[1] - q[1], x[2] - q[2]};
  const double t = dot3(r, d);
  for (int32_t i = 0; i < 3; ++i) x[i] -= t * d[i];
}

}  // namespace

void recenter_interior_nodes(int32_t input_node_count) {
  for (int32_t e = 1; e <= element_count[family_hexq]; ++e) {
    const int64_t nodes = element_node_slot(e, family_hexq);
    const int32_t centre = ia[nodes + 26];
    if (centre <= input_node_count) continue;
    for (const auto& pair : hexq_pairs) {
      const int32_t a = ia[nodes + pair[0] - 1], b = ia[nodes + pair[1] - 1];
      double q[3];
      for (int32_t i = 0; i < 3; ++i) q[i] = (coord(a)[i] + coord(b)[i]) * 0.5;
      project(centre, a, b, q);
    }
    copy_to_initial(centre);
  }

  for (int32_t e = 1; e <= element_count[family_hexc]; ++e) {
    const int64_t nodes = element_node_slot(e, family_hexc);
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t p = ia[nodes + 56 + i];
      if (p <= input_node_count) continue;
      for (const auto& pair : hexc_pairs[i]) {
        const int32_t a = ia[nodes + pair[0] - 1], b = ia[nodes + pair[1] - 1];
        double q[3];
        for (int32_t c = 0; c < 3; ++c) q[c] = coord(a)[c] * two_thirds + coord(b)[c] * one_third;
        project(p, a, b, q);
      }
      copy_to_initial(p);
    }
  }

  for (int32_t e = 1; e <= element_count[family_pric]; ++e) {
    const int64_t nodes = element_node_slot(e, family_pric);
    const int32_t c37 = ia[nodes + 36], c38 = ia[nodes + 37];
    for (int32_t j = 0; j < 2; ++j) {
      const int32_t p = ia[nodes + 38 + j];
      if (p <= input_node_count) continue;
      const double near = j == 0 ? two_thirds : one_third, far = j == 0 ? one_third : two_thirds;
      for (int32_t i = 0; i < 3; ++i) coord(p)[i] = coord(c37)[i] * near + coord(c38)[i] * far;
      copy_to_initial(p);
    }
  }
}
