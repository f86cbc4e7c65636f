#include "database/face_queries.h"

#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "maths/integration_points.h"
#include "maths/face_shape.h"
#include "database/element_topology.h"
#include "maths/vector_routines.h"
#include "state/family_codes.h"

#include <cmath>

namespace {

bool in_list(int32_t value, const int32_t* list, int32_t count) {
  for (int32_t k = 0; k < count; ++k)
    if (list[k] == value) return true;
  return false;
}

void append_once(int32_t value, int32_t* list, int32_t& count) {
  if (!in_list(value, list, count)) list[count++] = value;
}

// Local coordinates of the nodes of each face type in node order.
constexpr double third = 0.3333, two_thirds = 0.6667;
constexpr double tri_nodes[10][3] = {
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
    {two_thirds, third, 0}, {third, two_thirds, 0}, {0, two_thirds, third},
    {0, third, two_thirds}, {third, 0, two_thirds}, {two_thirds, 0, third},
    {third, third, third}};
constexpr double tri6_nodes[3][3] = {{0.5, 0.5, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}};
constexpr double quad9_nodes[5][3] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}};
constexpr double quad_nodes[16][3] = {
    {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0},
    {-third, -1, 0}, {third, -1, 0}, {1, -third, 0}, {1, third, 0},
    {third, 1, 0}, {-third, 1, 0}, {-1, third, 0}, {-1, -third, 0},
    {-third, -third, 0}, {third, -third, 0}, {third, third, 0}, {-third, third, 0}};

const double* face_type_node_coords(int32_t type, int32_t i) {
  switch (type) {
    case 1: case 5: return tri_nodes[i];
    case 3: return i < 3 ? tri_nodes[i] : tri6_nodes[i - 3];
    case 4: return i < 4 ? quad_nodes[i] : quad9_nodes[i - 4];
    default: return quad_nodes[i];
  }
}

}  // namespace

int32_t element_face(int32_t k, int32_t element, int32_t family) {
  if (family == family_shell) return ia[ip_shell_face + element - 1];
  if (!is_solid_family(family)) return 0;
  return ia[family_face_start(family) + int64_t{family_face_count(family)} * (element - 1) + k - 1];
}

int32_t element_edge(int32_t k, int32_t element, int32_t family) {
  if (!is_solid_family(family) && family != family_shell) return 0;
  return ia[family_edge_start(family) + int64_t{family_edge_count(family)} * (element - 1) + k - 1];
}

int32_t face_type(int32_t face) { return ia[face_record(face) + 4]; }

void face_nodes(int32_t face, int32_t nodes[max_face_nodes]) {
  const int64_t record = face_record(face);
  for (int32_t k = 0; k < max_face_nodes; ++k) nodes[k] = k < 4 ? ia[record + k] : 0;
  int32_t slot = nodes[3] != 0 ? 4 : 3;
  for (int32_t p = ia[ip_face_4 + face - 1]; p < ia[ip_face_4 + face] && slot < max_face_nodes; ++p)
    nodes[slot++] = ia[ip_face_5 + p - 1];
}

void face_mnode_list(int32_t face, int32_t* nodes) {
  const int32_t n = face_type_node_count(face_type(face));
  const int64_t start = ip_face_mnode + ia[ip_face_mptr + face - 1] - 1;
  for (int32_t k = 0; k < n; ++k) nodes[k] = ia[start + k];
}

void node_faces(int32_t node, int32_t* faces, int32_t& count) {
  count = 0;
  for (int32_t p = ia[ip_node_ccon1 + node - 1]; p < ia[ip_node_ccon1 + node]; ++p) {
    const int32_t element = ia[ip_node_ccon2 + 2 * int64_t{p - 1}];
    const int32_t family = ia[ip_node_ccon2 + 2 * int64_t{p - 1} + 1];
    for (int32_t k = 1; k <= family_face_count(family); ++k) {
      const int32_t face = element_face(k, element, family);
      if (face == 0) continue;  // a collapsed side of a degenerate element
      const int64_t record = face_record(face);
      for (int32_t c = 0; c < 4; ++c) {
        if (ia[record + c] == node) {
          append_once(face, faces, count);
          break;
        }
      }
    }
  }
}

void element_faces_with_node(int32_t node, int32_t user_id, int32_t* faces, int32_t& count) {
  count = 0;
  int32_t element = 0, family = 0;
  element_u2i(user_id, element, family);
  if (element == 0) return;
  for (int32_t k = 1; k <= family_face_count(family); ++k) {
    const int32_t face = element_face(k, element, family);
    if (face == 0) continue;
    int32_t nodes[max_face_nodes];
    face_nodes(face, nodes);
    for (int32_t s = 0; s < max_face_nodes && nodes[s] != 0; ++s) {
      if (nodes[s] == node) {
        append_once(face, faces, count);
        break;
      }
    }
  }
}

void node_face_parts(int32_t node, int32_t& count, int32_t* parts) {
  count = 0;
  for (int32_t p = ia[ip_node_face_ptr + node - 1]; p < ia[ip_node_face_ptr + node]; ++p) {
    const int32_t face = ia[ip_node_face_list + p - 1];
    for (int32_t q = ia[ip_face_2 + face - 1]; q < ia[ip_face_2 + face]; ++q) {
      const int32_t element = ia[ip_face_3 + 2 * int64_t{q - 1}];
      const int32_t family = ia[ip_face_3 + 2 * int64_t{q - 1} + 1];
      append_once(element_part(element, family), parts, count);
    }
  }
}

int32_t element_unshared_node_count(int32_t element, int32_t family) {
  if (!is_solid_family(family)) return 0;
  int32_t count = 0;
  for (int32_t k = 1; k <= element_corner_count(family); ++k) {
    const int32_t node = element_node(element, family, k);
    if (node < 1) continue;  // no node in this place: nothing to count
    bool repeated = false;  // a degenerate element's node counts once
    for (int32_t i = 1; i < k; ++i) repeated = repeated || element_node(element, family, i) == node;
    if (!repeated && ia[ip_node_ccon1 + node] - ia[ip_node_ccon1 + node - 1] == 1) ++count;
  }
  return count;
}

void element_ext_clear() {
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family)
    for (int32_t e = 0; e < element_count[family]; ++e) ia[family_ext_start(family) + e] = 0;
}

void element_ext_mark(int32_t element, int32_t family) {
  if (is_solid_family(family)) ia[family_ext_start(family) + element - 1] = 1;
}

int32_t element_ext_flag(int32_t element, int32_t family) {
  return is_solid_family(family) ? ia[family_ext_start(family) + element - 1] : -1;
}

void element_face_normal(int32_t element, int32_t family, int32_t k, double normal[3]) {
  normal[0] = normal[1] = normal[2] = 0.0;
  if (!is_solid_family(family) && family != family_shell) return;
  int32_t corner[4] = {0, 0, 0, 0};
  if (family == family_shell) {
    for (int32_t c = 0; c < 4; ++c) corner[c] = element_node(element, family, c + 1);
    if (corner[3] == 0) corner[3] = corner[2];
  } else {
    const int32_t* local = local_face_corners(family, k);
    const int32_t m = local_face_corner_count(family, k);
    for (int32_t c = 0; c < m; ++c) corner[c] = element_node(element, family, local[c]);
    if (m == 3) corner[3] = corner[2];
  }
  // Diagonals A-C and B-D (edges A-C and B-C of a triangle).
  double d1[3], d2[3];
  for (int32_t c = 0; c < 3; ++c) {
    d1[c] = ra[ip_node_coord + 3 * int64_t{corner[2] - 1} + c] - ra[ip_node_coord + 3 * int64_t{corner[0] - 1} + c];
    d2[c] = ra[ip_node_coord + 3 * int64_t{corner[3] - 1} + c] - ra[ip_node_coord + 3 * int64_t{corner[1] - 1} + c];
  }
  cross3(d1, d2, normal);
  double length;
  normalize3(normal, length);
}

void face_node_local_coords(int32_t face, int32_t node, double local[3]) {
  local[0] = local[1] = local[2] = 0.0;
  int32_t nodes[max_face_nodes];
  face_nodes(face, nodes);
  const int32_t type = face_type(face);
  const int32_t n = face_type_node_count(type);
  for (int32_t i = 0; i < n; ++i) {
    if (nodes[i] == node) {
      const double* coords = face_type_node_coords(type, i);
      for (int32_t c = 0; c < 3; ++c) local[c] = coords[c];
      return;
    }
  }
}

void face_initial_centre(int32_t face, double centre[3]) {
  const int64_t record = face_record(face);
  const int32_t corners = ia[record + 3] != 0 ? 4 : 3;
  const double factor = corners == 4 ? 0.25 : 1.0 / 3.0;
  for (int32_t c = 0; c < 3; ++c) {
    double sum = 0.0;
    for (int32_t k = 0; k < corners; ++k) sum += ra[ip_node_ini_coord + 3 * int64_t{ia[record + k] - 1} + c];
    centre[c] = sum * factor;
  }
}

void face_normal_at_point(int32_t face, double local[2], double normal[3]) {
  int32_t nodes[max_face_nodes];
  face_nodes(face, nodes);
  const int32_t type = face_type(face);
  const int32_t n = face_type_node_count(type);
  double values[max_face_nodes], derivs[2 * max_face_nodes], t1[3], t2[3];
  // Tangents: the local derivatives of the position, d1 and d2 the
  // derivative columns of the shape functions.
  auto tangents = [&](const double* d1, const double* d2) {
    for (int32_t c = 0; c < 3; ++c) {
      t1[c] = t2[c] = 0.0;
      for (int32_t i = 0; i < n; ++i) {
        const double x = ra[ip_node_coord + 3 * int64_t{nodes[i] - 1} + c];
        t1[c] += d1[i] * x;
        t2[c] += d2[i] * x;
      }
    }
  };
  if (type % 2 != 0) {
    double l[3] = {local[0], local[1], 1.0 - local[0] - local[1]};
    face_shape_derivs_tri(values, derivs, l, type);
    tangents(derivs, derivs + 10);
  } else {
    constexpr double shrink = 0.949999988079071;  // 0.95 in single precision
    for (int32_t evaluation = 1;; ++evaluation) {
      face_shape_derivs_quad(values, derivs, local, type);
      tangents(derivs, derivs + max_face_nodes);
      double length;
      normalize3(t1, length);
      normalize3(t2, length);
      if (std::fabs(dot3(t1, t2)) <= 0.99 || evaluation == 100) break;
      local[0] *= shrink;
      local[1] *= shrink;
    }
  }
  cross3(t1, t2, normal);
  double length;
  normalize3(normal, length);
}

namespace {

// The local faces that an integration point borders, and the share of each
// face's area that it stands for. A point borders a face when it lies in the
// layer of the family's points nearest that face; every point of the layer
// gets the same share, one over the number of points in the layer, so the
// shares of a face add up to one.
struct BorderedFace {
  int32_t face;
  double share;
};

// Hexahedra: slot d takes the face at the low or the high end of local
// direction d (faces 2d + 1 and 2d + 2).
int32_t hex_bordered_faces(int32_t family, const double* c, BorderedFace out[3]) {
  const double threshold = family == family_hexc ? 0.8 : 0.1;
  const double share = family == family_hexl ? 0.25 : (family == family_hexq ? 1.0 / 9.0 : 0.0625);
  for (int32_t d = 0; d < 3; ++d) {
    out[d] = {0, 0.0};
    if (c[d] < -threshold) out[d] = {2 * d + 1, share};
    if (c[d] > threshold) out[d] = {2 * d + 2, share};
  }
  return 3;
}

// Tetrahedra: the face opposite corner i is where Li vanishes (faces 1 to 4
// are opposite corners 4, 3, 1, 2). The quadratic rule's points each lie
// near one corner and border the three faces through it; the cubic rule's
// six edge points border the two faces along their edge.
int32_t tet_bordered_faces(int32_t family, const double* c, BorderedFace out[4]) {
  static constexpr int32_t opposite[4] = {3, 2, 0, 1};
  int32_t count = 0;
  for (int32_t j = 0; j < 4; ++j) {
    const double l = c[opposite[j]];
    if (family == family_tetl) out[count++] = {j + 1, 1.0};
    else if (family == family_tetq && l < 0.3) out[count++] = {j + 1, 1.0 / 3.0};
    else if (family == family_tetc && l < 0.1) out[count++] = {j + 1, 1.0 / 3.0};
  }
  return count;
}

// Prisms: slots 1 and 2 the side faces across the point's small area
// coordinates, slot 3 the end triangle on its side of zeta. Side faces 1, 2, 3
// lie where La, Lc, Lb vanish in the linear prism and where Lc, La, Lb vanish
// in the others (their corners are labelled differently).
void prism_bordered_faces(int32_t family, const double* c, BorderedFace out[3]) {
  static constexpr int32_t across_linear[3] = {0, 2, 1}, across[3] = {2, 0, 1};
  const int32_t* coordinate = family == family_pril ? across_linear : across;
  // Layer bounds and per-point shares: (side faces, end faces).
  const double side_bound = family == family_pric ? 0.2 : 0.3;
  const double side_share = family == family_pril ? 0.25 : (family == family_priq ? 1.0 / 6.0 : 1.0 / 12.0);
  const double end_bound = family == family_priq ? 0.1 : 0.0;
  const double end_share = family == family_pric ? 1.0 / 14.0 : 1.0 / 3.0;
  out[0] = out[1] = out[2] = {0, 0.0};
  int32_t slot = 0;
  for (int32_t j = 0; j < 3 && slot < 2; ++j)
    if (c[coordinate[j]] < side_bound) out[slot++] = {j + 1, side_share};
  if (c[3] < -end_bound) out[2] = {4, end_share};
  else if (c[3] > end_bound) out[2] = {5, end_share};
}

}  // namespace

void ip_external_face_area(int32_t element, int32_t family, int32_t point, int32_t faces[3],
                           double areas[3]) {
  for (int32_t s = 0; s < 3; ++s) {
    faces[s] = 0;
    areas[s] = 0.0;
  }
  const double* c = integration_point_local(family, point);
  if (c == nullptr) return;
  BorderedFace bordered[4];
  int32_t count = 3;
  switch (family_shape(family)) {
    case ElementShape::hex: hex_bordered_faces(family, c, bordered); break;
    case ElementShape::tet: count = tet_bordered_faces(family, c, bordered); break;
    case ElementShape::prism: prism_bordered_faces(family, c, bordered); break;
    default: return;
  }
  const bool packed = family_shape(family) == ElementShape::tet;
  int32_t slot = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (bordered[i].face == 0) {
      ++slot;
      continue;
    }
    const int32_t face = element_face(bordered[i].face, element, family);
    if (face == 0 || ia[ip_face_ext + face - 1] != 1) {
      if (!packed) ++slot;
      continue;
    }
    // Tetrahedra fill their slots with external faces only: the linear one
    // borders four faces with its single point.
    if (slot == 3) break;
    faces[slot] = face;
    areas[slot] = bordered[i].share * ra[ip_face_area + face - 1];
    ++slot;
  }
}
