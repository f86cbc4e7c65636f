#include "mesh_edit/higher_order_nodes.h"

#include "database/element_families.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/setup_counts.h"

namespace {

// Held directions (x, y, z) of each boundary code, and the code of each
// combination of directions indexed by x + 2y + 4z.
constexpr int32_t code_directions[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                           {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
constexpr int32_t directions_code[8] = {0, 1, 2, 4, 3, 6, 5, 7};

// Weight over 27 of each corner for the interior nodes of a cubic hexahedron.
constexpr int32_t hexc_interior_weights[8][8] = {
    {8, 4, 2, 4, 4, 2, 1, 2}, {4, 8, 4, 2, 2, 4, 2, 1}, {2, 4, 8, 4, 1, 2, 4, 2},
    {4, 2, 4, 8, 2, 1, 2, 4}, {4, 2, 1, 2, 8, 4, 2, 4}, {2, 4, 2, 1, 4, 8, 4, 2},
    {1, 2, 4, 2, 2, 4, 8, 4}, {2, 1, 2, 4, 4, 2, 4, 8}};

// Centres of the faces of a cubic tetrahedron, nodes 17 to 20.
constexpr int32_t tetc_face_corners[4][3] = {{1, 2, 3}, {1, 2, 4}, {2, 3, 4}, {1, 3, 4}};

constexpr double four_ninths = 4.0 / 9.0, two_ninths = 2.0 / 9.0, one_ninth = 1.0 / 9.0;

// One element's node list and the generated-node test.
class ElementNodes {
 public:
  ElementNodes(int32_t element, int32_t family, int32_t input_node_count)
      : start_(element_node_slot(element, family)), input_(input_node_count) {}

  int32_t node(int32_t k) const { return ia[start_ + k - 1]; }
  bool generated(int32_t k) const { return node(k) > input_; }
  double* x(int32_t k) const { return &ra[ip_node_coord + 3 * int64_t{node(k) - 1}]; }
  int32_t bc(int32_t k) const { return ia[ip_node_bc + node(k) - 1]; }
  void set_bc(int32_t k, int32_t code) const { ia[ip_node_bc + node(k) - 1] = code; }

  // Common code of the local corners listed.
  int32_t corner_code(const int32_t* corners, int32_t count) const {
    int32_t codes[4];
    for (int32_t i = 0; i < count; ++i) codes[i] = bc(corners[i]);
    return common_boundary_code(codes, count);
  }

  // Node `place` at the midpoint of corners a and b, when generated.
  void mid_edge(int32_t a, int32_t b, int32_t place) const {
    if (!generated(place)) return;
    for (int32_t i = 0; i < 3; ++i) x(place)[i] = (x(a)[i] + x(b)[i]) * 0.5;
    const int32_t ends[2] = {a, b};
    set_bc(place, corner_code(ends, 2));
  }

  // Nodes place and place + 1 at the third points from a and from b, when
  // the first of them is generated.
  void edge_pair(int32_t a, int32_t b, int32_t place) const {
    if (!generated(place)) return;
    for (int32_t i = 0; i < 3; ++i) {
      x(place)[i] = x(a)[i] * two_thirds + x(b)[i] * one_third;
      x(place + 1)[i] = x(b)[i] * two_thirds + x(a)[i] * one_third;
    }
    const int32_t ends[2] = {a, b};
    const int32_t code = corner_code(ends, 2);
    set_bc(place, code);
    set_bc(place + 1, code);
  }

  // Node `place` at the mean of a quadrilateral's corners, when generated.
  void quad_centre(const int32_t c[4], int32_t place) const {
    if (!generated(place)) return;
    for (int32_t i = 0; i < 3; ++i)
      x(place)[i] = (x(c[0])[i] + x(c[1])[i] + x(c[2])[i] + x(c[3])[i]) * 0.25;
    set_bc(place, corner_code(c, 4));
  }

  // Node `place` at the mean of a triangle's corners, when generated.
  void triangle_centre(const int32_t c[3], int32_t place) const {
    if (!generated(place)) return;
    for (int32_t i = 0; i < 3; ++i) x(place)[i] = (x(c[0])[i] + x(c[1])[i] + x(c[2])[i]) * one_third;
    set_bc(place, corner_code(c, 3));
  }

  // The four nodes of a cubic quadrilateral face from place on, node m
  // nearest corner m, when the first is generated.
  void cubic_quad(const int32_t c[4], int32_t place) const {
    if (!generated(place)) return;
    const int32_t code = corner_code(c, 4);
    // Node m weights its own corner 4/9, the two next to it 2/9, the
    // opposite one 1/9; the sum runs over the corners in face order.
    constexpr double by_distance[4] = {four_ninths, two_ninths, one_ninth, two_ninths};
    for (int32_t m = 0; m < 4; ++m) {
      double* p = x(place + m);
      for (int32_t i = 0; i < 3; ++i) {
        double sum = 0.0;
        for (int32_t j = 0; j < 4; ++j) sum += by_distance[(j - m + 4) % 4] * x(c[j])[i];
        p[i] = sum;
      }
      set_bc(place + m, code);
    }
  }

 private:
  int64_t start_;
  int32_t input_;
};

void place_tetq(const ElementNodes& n) {
  for (int32_t e = 0; e < 6; ++e) n.mid_edge(tet_edge_corners[e][0], tet_edge_corners[e][1], 5 + e);
}

void place_hexq(const ElementNodes& n) {
  for (int32_t e = 0; e < 12; ++e) n.mid_edge(hex_edge_corners[e][0], hex_edge_corners[e][1], 9 + e);
  for (int32_t f = 0; f < 6; ++f) n.quad_centre(hex_face_corners[f], 21 + f);
  if (n.generated(27)) {
    double* p = n.x(27);
    p[0] = p[1] = p[2] = 0.0;
    for (int32_t k = 1; k <= 8; ++k)
      for (int32_t i = 0; i < 3; ++i) p[i] += 0.125 * n.x(k)[i];
  }
}

void place_priq(const ElementNodes& n) {
  for (int32_t e = 0; e < 9; ++e)
    n.mid_edge(prism_edge_corners[e][0], prism_edge_corners[e][1], 7 + e);
  for (int32_t f = 0; f < 3; ++f) n.quad_centre(prism_quad_corners[f], 16 + f);
}

void place_tetc(const ElementNodes& n) {
  for (int32_t e = 0; e < 6; ++e)
    n.edge_pair(tet_edge_corners[e][0], tet_edge_corners[e][1], 5 + 2 * e);
  for (int32_t f = 0; f < 4; ++f) n.triangle_centre(tetc_face_corners[f], 17 + f);
}

void place_hexc(const ElementNodes& n) {
  for (int32_t e = 0; e < 12; ++e)
    n.edge_pair(hex_edge_corners[e][0], hex_edge_corners[e][1], 9 + 2 * e);
  for (int32_t f = 0; f < 6; ++f) n.cubic_quad(hex_face_corners[f], 33 + 4 * f);
  for (int32_t i = 0; i < 8; ++i) {
    if (!n.generated(57 + i)) continue;
    double* p = n.x(57 + i);
    p[0] = p[1] = p[2] = 0.0;
    for (int32_t k = 1; k <= 8; ++k) {
      const double w = hexc_interior_weights[i][k - 1] / 27.0;
      for (int32_t c = 0; c < 3; ++c) p[c] += w * n.x(k)[c];
    }
  }
}

void place_pric(const ElementNodes& n) {
  for (int32_t e = 0; e < 9; ++e)
    n.edge_pair(prism_edge_corners[e][0], prism_edge_corners[e][1], 7 + 2 * e);
  for (int32_t f = 0; f < 3; ++f) n.cubic_quad(prism_quad_corners[f], 25 + 4 * f);
  for (int32_t t = 0; t < 2; ++t) n.triangle_centre(prism_triangle_corners[t], 37 + t);
  // The interior pair divides the segment between the triangle centres, as
  // they stand after this element's faces were placed.
  for (int32_t j = 0; j < 2; ++j) {
    if (!n.generated(39 + j)) continue;
    const double near = j == 0 ? two_thirds : one_third, far = j == 0 ? one_third : two_thirds;
    for (int32_t i = 0; i < 3; ++i) n.x(39 + j)[i] = n.x(37)[i] * near + n.x(38)[i] * far;
  }
}

}  // namespace

int32_t common_boundary_code(const int32_t* codes, int32_t count) {
  int32_t held[3] = {1, 1, 1};
  for (int32_t k = 0; k < count; ++k) {
    const int32_t code = codes[k];
    for (int32_t i = 0; i < 3; ++i) held[i] *= code >= 0 && code <= 7 ? code_directions[code][i] : 0;
  }
  return directions_code[held[0] + 2 * held[1] + 4 * held[2]];
}

void generate_higher_order_nodes(int32_t input_node_count) {
  const int32_t first_user_id = max_node_uid;
  // A sorted node map finds these nodes in ip_node_i2u (their IDs ascend
  // above every other); a direct one gets their entries.
  const bool direct = node_map_direct();
  for (int32_t k = input_node_count + 1; k <= n_nodes; ++k) {
    const int32_t user_id = first_user_id + (k - input_node_count);
    ia[ip_node_i2u + k - 1] = user_id;
    if (!direct) continue;
    ia[ip_node_u2i + user_id - 1] = k;
    ia[ip_node_u2k + user_id - 1] = -1;
  }
  max_node_uid = first_user_id + (n_nodes - input_node_count);

  using Placement = void (*)(const ElementNodes&);
  constexpr struct {
    int32_t family;
    Placement place;
  } order[6] = {{3, place_tetq}, {4, place_hexq}, {8, place_priq},
                {5, place_tetc}, {6, place_hexc}, {9, place_pric}};
  for (const auto& step : order) {
    for (int32_t e = 1; e <= element_count[step.family]; ++e)
      step.place(ElementNodes(e, step.family, input_node_count));
  }

  for (int64_t i = 0; i < 3 * int64_t{n_nodes}; ++i) ra[ip_node_ini_coord + i] = ra[ip_node_coord + i];
}
