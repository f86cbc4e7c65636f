/*
 * Constant tables describe the corners, edges and edge cycles of the four shapes, and family_shape
 * picks the table for a family code. Functions that take an element combine a table with the
 * element's node row in ia, turning local corner numbers into nodes. Degenerate elements are
 * handled by row_face_corners, which drops repeated nodes from a face; the face matching and the
 * volume test build on it. The tables depend on each other: renumbering an edge or face means
 * changing the cycles and the higher-order node places too.
 */
#include "database/element_topology.h"

#include <algorithm>

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/family_codes.h"
#include "state/setup_counts.h"

namespace {

constexpr int32_t tet_faces[4][4] = {{1, 3, 2, 0}, {1, 2, 4, 0}, {3, 4, 2, 0}, {1, 4, 3, 0}};
constexpr int32_t hex_faces[6][4] = {{1, 5, 8, 4}, {2, 3, 7, 6}, {1, 2, 6, 5},
                                     {4, 8, 7, 3}, {1, 4, 3, 2}, {5, 6, 7, 8}};
// The three quadrilaterals come before the two triangles, and local_face_corner_count and
// face_interior_places rely on that order. Nodes 1 to 4 form the first face, and 5 and 6 are the
// ends of the edge opposite it.
constexpr int32_t prism_faces[5][4] = {
    {1, 4, 3, 2}, {2, 3, 6, 5}, {5, 6, 4, 1}, {1, 2, 5, 0}, {3, 4, 6, 0}};
constexpr int32_t shell_face[1][4] = {{1, 2, 3, 4}};

constexpr int32_t tet_edges[6][2] = {{1, 2}, {2, 3}, {3, 1}, {2, 4}, {3, 4}, {1, 4}};
constexpr int32_t hex_edges[12][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                                      {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};
constexpr int32_t prism_edges[9][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6},
                                       {1, 5}, {2, 5}, {3, 6}, {4, 6}};
constexpr int32_t shell_edges[4][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}};

// Derived from the face and edge tables. Tetrahedron face 1 is 1 3 2: 1 to 3 runs against edge 3
// (3 to 1), 3 to 2 against edge 2 and 2 to 1 against edge 1, which gives -3, -2, -1. The fourth
// entry is 0 for a triangle.
constexpr int32_t tet_cycles[4][4] = {{-3, -2, -1, 0}, {1, 4, -6, 0}, {5, -4, 2, 0}, {6, -5, 3, 0}};
constexpr int32_t hex_cycles[6][4] = {{9, -8, -12, 4}, {2, 11, -6, -10}, {1, 10, -5, -9},
                                      {12, -7, -11, 3}, {-4, -3, -2, -1}, {5, 6, 7, 8}};
constexpr int32_t prism_cycles[5][4] = {
    {-4, -3, -2, -1}, {2, 8, -5, -7}, {5, -9, 4, 6}, {1, 7, -6, 0}, {3, 9, -8, 0}};
constexpr int32_t shell_cycle[4] = {1, 2, 3, 4};

}  // namespace

ElementShape family_shape(int32_t family) {
  switch (family) {
    case family_tetl: case family_tetq: case family_tetc: return ElementShape::tet;
    case family_hexl: case family_hexq: case family_hexc: return ElementShape::hex;
    case family_pril: case family_priq: case family_pric: return ElementShape::prism;
    case family_shell: return ElementShape::shell;
    default: return ElementShape::none;
  }
}

int32_t family_node_count(int32_t family) { return element_node_count(family); }

int32_t family_corner_count(int32_t family) { return element_corner_count(family); }

int32_t family_face_count(int32_t family) {
  switch (family_shape(family)) {
    case ElementShape::tet: return 4;
    case ElementShape::hex: return 6;
    case ElementShape::prism: return 5;
    case ElementShape::shell: return 1;
    default: return 0;
  }
}

int32_t family_edge_count(int32_t family) {
  switch (family_shape(family)) {
    case ElementShape::tet: return 6;
    case ElementShape::hex: return 12;
    case ElementShape::prism: return 9;
    case ElementShape::shell: return 4;
    default: return 0;
  }
}

int32_t family_degree(int32_t family) {
  // Entry 0 is filler, since only solid codes index the table.
  static constexpr int32_t degree[10] = {0, 1, 1, 2, 2, 3, 3, 1, 2, 3};
  if (is_solid_family(family)) return degree[family];
  return family == family_shell ? 1 : 0;
}

int32_t family_element_count(int32_t family) {
  if (is_solid_family(family)) return element_count[family];
  return family == family_shell ? n_shells : 0;
}

int32_t family_command_code(int32_t family) {
  static constexpr int32_t command[10] = {0, 2, 3, 4, 5, 6, 7, 34, 53, 50};
  if (is_solid_family(family)) return command[family];
  return family == family_shell ? 26 : 0;
}

int64_t family_face_start(int32_t family) {
  if (is_solid_family(family)) return *family_segments[family].face;
  return family == family_shell ? ip_shell_face : 0;
}

int64_t family_edge_start(int32_t family) {
  if (is_solid_family(family)) return *family_segments[family].edge;
  return family == family_shell ? ip_shell_edge : 0;
}

int64_t family_ext_start(int32_t family) {
  return is_solid_family(family) ? *family_segments[family].ext : 0;
}

// The face number is not checked and must lie in 1..family_face_count. The pointer refers to
// constant tables and stays valid for the whole run; a code without a shape gets the shell's row.
const int32_t* local_face_corners(int32_t family, int32_t face) {
  switch (family_shape(family)) {
    case ElementShape::tet: return tet_faces[face - 1];
    case ElementShape::hex: return hex_faces[face - 1];
    case ElementShape::prism: return prism_faces[face - 1];
    default: return shell_face[0];
  }
}

int32_t local_face_corner_count(int32_t family, int32_t face) {
  switch (family_shape(family)) {
    case ElementShape::tet: return 3;
    case ElementShape::prism: return face >= 4 ? 3 : 4;
    default: return 4;
  }
}

// Odd types are triangles and even types quadrilaterals: a quadratic triangle is 2 * 2 - 1 = 3 and
// a cubic quadrilateral 2 * 3 = 6, the indices face_type_node_count uses for 6 and 16 nodes.
int32_t corner_face_type(int32_t family, int32_t m) {
  const int32_t d = family_degree(family);
  return m == 3 ? 2 * d - 1 : 2 * d;
}

int32_t local_face_type(int32_t family, int32_t face) {
  return corner_face_type(family, local_face_corner_count(family, face));
}

int32_t element_face_corners(int32_t element, int32_t family, int32_t j, int32_t nodes[4]) {
  return row_face_corners(ia + element_node_slot(element, family, 1), local_face_corners(family, j),
                          nodes);
}

bool element_has_repeated_corners(int32_t element, int32_t family) {
  const int32_t corners = family_corner_count(family);
  const int32_t* row = ia + element_node_slot(element, family, 1);
  for (int32_t a = 0; a + 1 < corners; ++a)
    for (int32_t b = a + 1; b < corners; ++b)
      if (row[a] == row[b]) return true;
  return false;
}

namespace {

// Compares both ways round, because the tables store each edge in one direction only.
bool is_local_edge(int32_t family, int32_t a, int32_t b) {
  for (int32_t k = 1; k <= family_edge_count(family); ++k) {
    const int32_t* ends = local_edge_nodes(family, k);
    if ((ends[0] == a && ends[1] == b) || (ends[0] == b && ends[1] == a)) return true;
  }
  return false;
}

}  // namespace

bool element_encloses_volume(int32_t element, int32_t family) {
  if (!element_has_repeated_corners(element, family)) return true;
  // Past this point the element has a repeated corner, which is accepted for linear families only.
  if (family_degree(family) != 1) return false;
  const int32_t corners = family_corner_count(family);
  int32_t distinct = 0;
  for (int32_t a = 1; a <= corners; ++a) {
    bool first = true;
    for (int32_t b = 1; b < a; ++b) {
      // Each corner is compared with the earlier ones, so a node counts as distinct at its first
      // appearance only. Since each equal pair must be an edge, a prism may collapse its triangle
      // 1 2 5 to one node, but a hexahedron cannot bring three corners together: no three of them
      // are joined pairwise by edges.
      if (element_node(element, family, a) != element_node(element, family, b)) continue;
      if (!is_local_edge(family, a, b)) return false;  // a diagonal cannot collapse
      first = false;
    }
    distinct += first ? 1 : 0;
  }
  if (distinct < 4) return false;

  int32_t face_nodes[6][4], face_sizes[6], faces = 0;
  for (int32_t j = 1; j <= family_face_count(family); ++j) {
    // A side is written to the next free slot and kept only if three nodes remain; otherwise the
    // following side overwrites it. A prism whose nodes 5 and 6 coincide keeps its five sides, one
    // quadrilateral and four triangles, and passes.
    face_sizes[faces] = element_face_corners(element, family, j, face_nodes[faces]);
    if (face_sizes[faces] >= 3) ++faces;
  }
  if (faces < 4) return false;
  for (int32_t f = 0; f < faces; ++f) {
    for (int32_t g = f + 1; g < faces; ++g) {
      int32_t shared = 0;
      // Nodes are distinct within a face, so this counts the common nodes. The loops stop at the
      // face sizes, which keeps the 0 that pads a triangle from counting as a shared node.
      for (int32_t a = 0; a < face_sizes[f]; ++a)
        for (int32_t b = 0; b < face_sizes[g]; ++b) shared += face_nodes[f][a] == face_nodes[g][b] ? 1 : 0;
      if (shared >= 3) return false;
    }
  }
  return true;
}

const int32_t* local_edge_nodes(int32_t family, int32_t edge) {
  switch (family_shape(family)) {
    case ElementShape::tet: return tet_edges[edge - 1];
    case ElementShape::hex: return hex_edges[edge - 1];
    case ElementShape::prism: return prism_edges[edge - 1];
    default: return shell_edges[edge - 1];
  }
}

const int32_t* local_face_edge_cycle(int32_t family, int32_t face) {
  switch (family_shape(family)) {
    case ElementShape::tet: return tet_cycles[face - 1];
    case ElementShape::hex: return hex_cycles[face - 1];
    case ElementShape::prism: return prism_cycles[face - 1];
    default: return shell_cycle;
  }
}

// The places follow the corners, edge by edge, and continue with the faces and then the body. For
// hexc, edge 1 has 9 and 10 and edge 12 has 31 and 32, the faces take 33 to 56 and the body 57 to
// 64. Entries of places beyond the returned count are left untouched.
int32_t edge_inner_places(int32_t family, int32_t edge, int32_t places[2]) {
  switch (family) {
    case family_tetq: places[0] = 4 + edge; return 1;
    case family_hexq: places[0] = 8 + edge; return 1;
    case family_priq: places[0] = 6 + edge; return 1;
    case family_tetc: places[0] = 2 * edge + 3; places[1] = 2 * edge + 4; return 2;
    case family_hexc: places[0] = 2 * edge + 7; places[1] = 2 * edge + 8; return 2;
    case family_pric: places[0] = 2 * edge + 5; places[1] = 2 * edge + 6; return 2;
    default: return 0;
  }
}

int32_t face_interior_places(int32_t family, int32_t face, int32_t places[4]) {
  switch (family) {
    case family_hexq: places[0] = 20 + face; return 1;
    case family_priq:
      // Only the quadrilaterals have an interior node here, at places 16 to 18, which end the
      // 18-node list.
      if (face > 3) return 0;
      places[0] = 15 + face;
      return 1;
    case family_tetc: places[0] = 16 + face; return 1;
    case family_hexc:
      for (int32_t t = 0; t < 4; ++t) places[t] = 4 * face + 29 + t;
      return 4;
    case family_pric:
      // The triangles have one interior node each, at 37 and 38, after the quadrilaterals' four
      // each at 25 to 36; the body nodes 39 and 40 follow.
      if (face >= 4) {
        places[0] = 33 + face;
        return 1;
      }
      for (int32_t t = 0; t < 4; ++t) places[t] = 4 * face + 21 + t;
      return 4;
    default: return 0;
  }
}

int32_t body_node_places(int32_t family, int32_t places[8]) {
  switch (family) {
    case family_hexq: places[0] = 27; return 1;
    case family_hexc:
      for (int32_t t = 0; t < 8; ++t) places[t] = 57 + t;
      return 8;
    case family_pric: places[0] = 39; places[1] = 40; return 2;
    default: return 0;
  }
}

int32_t face_type_extra_node_count(int32_t face_type) {
  // Equals the node count less the corners: type 5 has 10 - 3 = 7 and type 6 has 16 - 4 = 12.
  static constexpr int32_t extra[7] = {0, 0, 0, 3, 5, 7, 12};
  return face_type >= 1 && face_type <= 6 ? extra[face_type] : 0;
}

int32_t face_type_node_count(int32_t face_type) {
  static constexpr int32_t nodes[7] = {0, 3, 4, 6, 9, 10, 16};
  return face_type >= 1 && face_type <= 6 ? nodes[face_type] : 0;
}

int32_t element_local_face(int32_t element, int32_t family, const int32_t corners[4], int32_t m) {
  const ElementShape shape = family_shape(family);
  if (shape == ElementShape::none || shape == ElementShape::shell) return 0;
  if (shape == ElementShape::tet && m != 3) return 0;
  // A face matches only with as many corners as the query: a triangle never
  // matches a quadrilateral.
  const int32_t faces = family_face_count(family);
  int32_t found = 0;
  for (int32_t i = 0; i < faces; ++i) {
    // Tetrahedra and hexahedra try their faces from the last and take the
    // first match; prisms try them from the first and take the last.
    const int32_t j = shape == ElementShape::prism ? i + 1 : faces - i;
    int32_t nodes[4];
    // The count is taken after repeated nodes are dropped, so a quadrilateral with one collapsed
    // edge is found by a query with m = 3, not 4.
    if (element_face_corners(element, family, j, nodes) != m) continue;
    // Counts equal pairs, which proves the same set only if the query's corners are distinct: for
    // a face 7 8 9, the query 7 7 8 would also reach 3.
    int32_t equal = 0;
    for (int32_t a = 0; a < m; ++a)
      for (int32_t b = 0; b < m; ++b) equal += nodes[a] == corners[b] ? 1 : 0;
    if (equal != m) continue;
    found = j;
    if (shape != ElementShape::prism) return found;
  }
  return found;
}

void match_face_corners(const int32_t a[4], const int32_t b[4], int32_t& position,
                        int32_t& orientation) {
  position = 0;
  orientation = 0;
  // Finds where b's first corner stands in a; without it there is nothing to line up, and both
  // results stay 0.
  int32_t s = 0;
  for (int32_t k = 0; k < 4; ++k) {
    if (a[k] == b[0]) {
      s = k;
      break;
    }
    if (k == 3) return;
  }
  if (a[3] == 0 || b[3] == 0) {
    // A match in the fourth place is not a corner of a triangle. Otherwise the cycles are compared
    // modulo 3: a = 7 8 9 0 and b = 9 8 7 0 give s = 2, then 7 and 8 against 8 and 7, hence
    // position 3 and orientation -1.
    if (s > 2) return;
    const int32_t a1 = a[(s + 1) % 3], a2 = a[(s + 2) % 3];
    if (a1 == b[1] && a2 == b[2]) {
      position = s + 1;
      orientation = 1;
    } else if (a1 == b[2] && a2 == b[1]) {
      position = s + 1;
      orientation = -1;
    }
    return;
  }
  // The corner opposite the start is the same in both directions; only its two neighbours change
  // places. For a = 1 2 3 4 and b = 3 4 1 2, s is 2 and the rest reads 4 1 2, so position is 3 and
  // orientation +1.
  const int32_t a1 = a[(s + 1) % 4], a2 = a[(s + 2) % 4], a3 = a[(s + 3) % 4];
  if (a1 == b[1] && a2 == b[2] && a3 == b[3]) {
    position = s + 1;
    orientation = 1;
  } else if (a1 == b[3] && a2 == b[2] && a3 == b[1]) {
    position = s + 1;
    orientation = -1;
  }
}

int32_t element_has_edge(int32_t element, int32_t family, int32_t a, int32_t b) {
  // Both the query and each edge are put in ascending order, so the direction of an edge does not
  // matter.
  const int32_t lo = std::min(a, b), hi = std::max(a, b);
  const ElementShape shape = family_shape(family);
  if (shape == ElementShape::none) return 0;
  const int32_t edges = family_edge_count(family);
  // The row's start is found once for all edges.
  const int32_t* row = ia + element_node_slot(element, family, 1);
  if (shape == ElementShape::shell) {
    for (int32_t k = 1; k <= edges; ++k) {
      const int32_t* ends = local_edge_nodes(family, k);
      int32_t n1 = row[ends[0] - 1];
      int32_t n2 = row[ends[1] - 1];
      // A triangular shell has 0 as its fourth node, which is replaced by the third. The row 5 6 7
      // 0 then gives edges 5-6, 6-7, 7-7 and 7-5; the third joins a node to itself and is skipped
      // below.
      if (n1 == 0) n1 = row[2];
      if (n2 == 0) n2 = row[2];
      if (n1 == n2) continue;
      if (std::min(n1, n2) == lo && std::max(n1, n2) == hi) return 1;
    }
    return 0;
  }
  for (int32_t k = 1; k <= edges; ++k) {
    const int32_t* ends = local_edge_nodes(family, k);
    const int32_t n1 = row[ends[0] - 1], n2 = row[ends[1] - 1];
    if (std::min(n1, n2) == lo && std::max(n1, n2) == hi) return 1;
  }
  return 0;
}
