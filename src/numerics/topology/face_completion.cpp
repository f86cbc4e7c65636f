#include "numerics/topology/face_completion.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "database/face_queries.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/family_codes.h"
#include "state/setup_counts.h"
#include "state/mesh_counts.h"
#include "database/element_topology.h"
#include "numerics/topology/family_facts.h"
#include "numerics/topology/topology_reports.h"

namespace {

inline int32_t owner_element(int64_t p) { return ia[ip_face_3 + 2 * (p - 1)]; }
inline int32_t owner_family(int64_t p) { return ia[ip_face_3 + 2 * (p - 1) + 1]; }

int32_t take_new_node() { return ++n_nodes; }

// End nodes of local edge k of an element; a shell edge whose two nodes are
// equal (the collapsed side of a triangle) stands for the closing edge from
// node 3 to node 1, and a fourth shell node 0 for node 3.
void local_edge_ends(int32_t element, int32_t family, int32_t k, int32_t& a, int32_t& b) {
  const int32_t* ends = local_edge_nodes(family, k);
  a = element_node(element, family, ends[0]);
  b = element_node(element, family, ends[1]);
  if (family == family_shell) {
    const int32_t third = element_node(element, family, 3);
    if (a == 0) a = third;
    if (b == 0) b = third;
    if (a == b) {
      a = third;
      b = element_node(element, family, 1);
    }
  }
}

// The first local edge of the element joining nodes a and b; 0 when none.
int32_t find_local_edge(const FamilyTable& table, int32_t element, int32_t family, int32_t a,
                        int32_t b) {
  const int32_t lo = std::min(a, b), hi = std::max(a, b);
  const FamilyFacts& f = table[family];
  if (family == family_shell) {
    for (int32_t k = 1; k <= f.edges; ++k) {
      int32_t n1, n2;
      local_edge_ends(element, family, k, n1, n2);
      if (std::min(n1, n2) == lo && std::max(n1, n2) == hi) return k;
    }
    return 0;
  }
  // A solid's edges are read from its row directly.
  const int32_t* row = f.row(element);
  for (int32_t k = 0; k < f.edges; ++k) {
    const int32_t n1 = row[f.edge_local[2 * k] - 1], n2 = row[f.edge_local[2 * k + 1] - 1];
    if (std::min(n1, n2) == lo && std::max(n1, n2) == hi) return k + 1;
  }
  return 0;
}

// The first local face of the element in first..last that lines up with the
// face record; position and orientation as match_face_corners gives them.
int32_t find_matching_face(const FamilyTable& table, int32_t element, int32_t family, int32_t face,
                           int32_t first, int32_t last, int32_t& position, int32_t& orientation) {
  position = orientation = 0;
  const int32_t* record = &ia[face_record(face)];
  const FamilyFacts& f = table[family];
  const int32_t* row = f.row(element);
  // A local face lines up with the record only if it holds the record's
  // first three corners: the faces that do not are passed over unread.
  const uint32_t at[3] = {corner_mask(row, f.corners, record[0]),
                          corner_mask(row, f.corners, record[1]),
                          corner_mask(row, f.corners, record[2])};
  for (int32_t j = first; j <= last; ++j) {
    const uint32_t corners = f.face_mask[j - 1];
    if ((at[0] & corners) == 0 || (at[1] & corners) == 0 || (at[2] & corners) == 0) continue;
    int32_t nodes[4];
    if (row_face_corners(row, f.face_local + 4 * (j - 1), nodes) < 3) continue;
    match_face_corners(nodes, record, position, orientation);
    if (position != 0) return j;
  }
  return 0;
}

void check_mixed_degree_faces() {
  for (int32_t f = 1; f <= n_faces; ++f) {
    const int32_t highest = ia[face_record(f) + 4], lowest = ia[face_record(f) + 5];
    if (highest > 2 && lowest > 2 && highest != lowest) report_mixed_degree_face(f);
  }
}

void assign_edge_nodes() {
  const FamilyTable table;
  for (int32_t edge = 1; edge <= n_edges; ++edge) {
    const int64_t record = edge_record(edge);
    const int32_t degree = ia[record + 4];
    if (degree < 2) continue;
    const int32_t a = ia[record], b = ia[record + 1];
    int32_t taken[2] = {0, 0};
    for (int32_t p = ia[ip_edge_2 + edge - 1]; p < ia[ip_edge_2 + edge]; ++p) {
      const int32_t element = ia[ip_edge_3 + 2 * int64_t{p - 1}];
      const int32_t family = ia[ip_edge_3 + 2 * int64_t{p - 1} + 1];
      if (family_degree(family) != degree || family == family_shell) continue;
      const int32_t k = find_local_edge(table, element, family, a, b);
      if (k == 0) {
        // A quadratic hexahedron or prism must carry each of its edges.
        if (family == family_hexq || family == family_priq) report_edge_completion_error();
        continue;
      }
      int32_t places[2];
      edge_inner_places(family, k, places);
      if (degree == 2) {
        const int32_t node = element_node(element, family, places[0]);
        // A tetrahedron's node only fills a gap; a hexahedron's or prism's
        // node wins whenever it is given.
        if (family == family_tetq ? taken[0] == 0 : node != 0) taken[0] = node;
      } else {
        const int32_t n1 = element_node(element, family, places[0]);
        const int32_t n2 = element_node(element, family, places[1]);
        if (n1 == 0 || n2 == 0) continue;
        const bool same_way = element_node(element, family, local_edge_nodes(family, k)[0]) == a;
        taken[0] = same_way ? n1 : n2;
        taken[1] = same_way ? n2 : n1;
      }
    }
    for (int32_t i = 0; i < degree - 1; ++i) {
      if (taken[0] == 0 && taken[1] == 0 && degree == 3) {
        taken[0] = take_new_node();
        taken[1] = take_new_node();
      } else if (taken[i] == 0) {
        taken[i] = take_new_node();
      }
    }
    ia[record + 2] = taken[0];
    if (degree == 3) ia[record + 3] = taken[1];
  }
}

void fill_edge_maps() {
  const FamilyTable table;
  for (int32_t edge = 1; edge <= n_edges; ++edge) {
    const int64_t record = edge_record(edge);
    const int32_t a = ia[record], b = ia[record + 1];
    for (int32_t p = ia[ip_edge_2 + edge - 1]; p < ia[ip_edge_2 + edge]; ++p) {
      const int32_t element = ia[ip_edge_3 + 2 * int64_t{p - 1}];
      const int32_t family = ia[ip_edge_3 + 2 * int64_t{p - 1} + 1];
      const int32_t k = find_local_edge(table, element, family, a, b);
      if (k == 0) continue;
      ia[family_edge_start(family) + int64_t{family_edge_count(family)} * (element - 1) + k - 1] =
          edge;
      int32_t places[2];
      const int32_t inner = edge_inner_places(family, k, places);
      if (inner == 1) {
        ia[element_node_slot(element, family, places[0])] = ia[record + 2];
      } else if (inner == 2) {
        const bool same_way = element_node(element, family, local_edge_nodes(family, k)[0]) == a;
        ia[element_node_slot(element, family, places[0])] = ia[record + (same_way ? 2 : 3)];
        ia[element_node_slot(element, family, places[1])] = ia[record + (same_way ? 3 : 2)];
      }
    }
  }
}

void check_face_owners(int32_t face) {
  const int32_t first = ia[ip_face_2 + face - 1], after = ia[ip_face_2 + face];
  for (int32_t p = first; p < after; ++p) {
    for (int32_t q = p + 1; q < after; ++q) {
      const int32_t e1 = owner_element(p), f1 = owner_family(p);
      const int32_t e2 = owner_element(q), f2 = owner_family(q);
      const int32_t corners = family_corner_count(f1);
      if (corners != family_corner_count(f2)) continue;
      bool identical = true;
      for (int32_t k = 1; k <= corners && identical; ++k)
        identical = element_node(e1, f1, k) == element_node(e2, f2, k);
      if (identical) report_identical_elements(e1, f1, e2, f2);
    }
  }
  report_overconnected_face(face);
}

// Local faces of a family that can carry a face of the type: first..last.
bool face_range_for_type(int32_t family, int32_t type, int32_t& first, int32_t& last) {
  switch (type) {
    case 4:
      if (family == family_hexq) first = 1, last = 6;
      else if (family == family_priq) first = 1, last = 3;
      else return false;
      return true;
    case 5:
      if (family == family_tetc) first = 1, last = 4;
      else if (family == family_pric) first = 4, last = 5;
      else return false;
      return true;
    case 6:
      if (family == family_hexc) first = 1, last = 6;
      else if (family == family_pric) first = 1, last = 3;
      else return false;
      return true;
    default: return false;
  }
}

// Place t (0-based) of the owner's interior places that goes with corner i
// (0-based) of the face record.
inline int32_t place_for_corner(int32_t i, int32_t position, int32_t orientation) {
  return ((position - 1 + orientation * i) % 4 + 4) % 4;
}

void assign_face_nodes() {
  const FamilyTable table;
  for (int32_t face = 1; face <= n_faces; ++face) {
    const int32_t owners = ia[ip_face_2 + face] - ia[ip_face_2 + face - 1];
    if (owners > 2) check_face_owners(face);
    const int32_t type = ia[face_record(face) + 4];
    if (type < 4) continue;
    const int32_t first_owner = ia[ip_face_2 + face - 1];

    // The owners that carry the face's interior nodes (at most two here),
    // with the local face and how it lines up with the face record.
    struct Carrier {
      int32_t element, family, j, position, orientation;
    } carriers[2];
    int32_t n_carriers = 0;
    for (int32_t p = first_owner; p < first_owner + owners; ++p) {
      Carrier c{owner_element(p), owner_family(p), 0, 0, 0};
      int32_t first, last;
      if (!face_range_for_type(c.family, type, first, last)) continue;
      c.j = find_matching_face(table, c.element, c.family, face, first, last, c.position, c.orientation);
      if (c.j == 0) report_connectivity_error(c.element, c.family);
      carriers[n_carriers++] = c;
    }

    // Read what the owners give: the largest centre node, or the four
    // interior nodes of the first owner in order that gives them; number
    // the rest anew.
    int32_t nodes[4] = {0, 0, 0, 0};
    for (int32_t k = 0; k < n_carriers; ++k) {
      const Carrier& c = carriers[k];
      int32_t places[4];
      face_interior_places(c.family, c.j, places);
      if (type != 6) {
        nodes[0] = std::max(nodes[0], element_node(c.element, c.family, places[0]));
      } else if (nodes[0] == 0) {
        for (int32_t i = 0; i < 4; ++i)
          nodes[i] = element_node(c.element, c.family,
                                  places[place_for_corner(i, c.position, c.orientation)]);
      }
    }
    for (int32_t i = 0; i < (type == 6 ? 4 : 1); ++i)
      if (nodes[i] == 0) nodes[i] = take_new_node();

    for (int32_t k = 0; k < n_carriers; ++k) {
      const Carrier& c = carriers[k];
      int32_t places[4];
      face_interior_places(c.family, c.j, places);
      for (int32_t i = 0; i < (type == 6 ? 4 : 1); ++i) {
        const int32_t t = type == 6 ? place_for_corner(i, c.position, c.orientation) : 0;
        ia[element_node_slot(c.element, c.family, places[t])] = nodes[i];
      }
    }
  }
}

void fill_face_maps() {
  const FamilyTable table;
  for (int32_t face = 1; face <= n_faces; ++face) {
    for (int32_t p = ia[ip_face_2 + face - 1]; p < ia[ip_face_2 + face]; ++p) {
      const int32_t element = owner_element(p), family = owner_family(p);
      if (family == family_shell) {
        ia[ip_shell_face + element - 1] = face;
        continue;
      }
      int32_t position, orientation;
      const int32_t j = find_matching_face(table, element, family, face, 1, family_face_count(family),
                                           position, orientation);
      if (j == 0) report_bad_face_connectivity(element, family);
      ia[family_face_start(family) + int64_t{family_face_count(family)} * (element - 1) + j - 1] =
          face;
    }
  }
}

void fill_face_node_starts() {
  ia[ip_face_4] = 1;
  for (int32_t face = 1; face <= n_faces; ++face)
    ia[ip_face_4 + face] =
        ia[ip_face_4 + face - 1] + face_type_extra_node_count(ia[face_record(face) + 4]);
}

// The owner writes its corner order into the face record and its non-corner
// nodes into the face's node list: the inner nodes of each edge in the
// direction the face's cycle travels it, then the interior nodes.
// corners[0 .. m-1] are the owner's corners of its local face j.
void write_face_from_owner(int32_t element, int32_t family, int32_t j, int32_t face,
                           const int32_t corners[4], int32_t m) {
  for (int32_t k = 0; k < m; ++k) ia[face_record(face) + k] = corners[k];
  if (family_degree(family) == 1) return;  // a linear face has corners only

  int64_t slot = ip_face_5 + ia[ip_face_4 + face - 1] - 1;
  const int32_t* cycle = local_face_edge_cycle(family, j);
  for (int32_t i = 0; i < m; ++i) {
    int32_t places[2];
    const int32_t inner = edge_inner_places(family, std::abs(cycle[i]), places);
    for (int32_t t = 0; t < inner; ++t) {
      const int32_t place = cycle[i] > 0 ? places[t] : places[inner - 1 - t];
      ia[slot++] = element_node(element, family, place);
    }
  }
  int32_t places[4];
  const int32_t interior = face_interior_places(family, j, places);
  for (int32_t t = 0; t < interior; ++t) ia[slot++] = element_node(element, family, places[t]);
}

void write_face_nodes() {
  const FamilyTable table;
  for (int32_t family : face_family_order) {
    const FamilyFacts& f = table[family];
    const int32_t faces = f.faces;
    const int64_t map = family_face_start(family);
    for (int32_t element = 1; element <= element_count[family]; ++element) {
      const int32_t* row = f.row(element);
      for (int32_t j = 1; j <= faces; ++j) {
        int32_t corners[4];
        const int32_t m = row_face_corners(row, f.face_local + 4 * (j - 1), corners);
        if (m < 3) continue;  // the collapsed side of a degenerate element has no face
        const int32_t face = ia[map + int64_t{faces} * (element - 1) + j - 1];
        // Every element face must have been lined up with a face of the
        // table; writing through face 0 would spoil the segment before it.
        if (face == 0) report_bad_face_connectivity(element, family);
        if (ia[face_record(face) + 4] == corner_face_type(family, m))
          write_face_from_owner(element, family, j, face, corners, m);
      }
    }
  }
}

void number_body_nodes() {
  for (int32_t family : {4, 6, 9}) {
    int32_t places[8];
    const int32_t body = body_node_places(family, places);
    for (int32_t element = 1; element <= element_count[family]; ++element)
      for (int32_t t = 0; t < body; ++t) {
        const int64_t slot = element_node_slot(element, family, places[t]);
        if (ia[slot] == 0) ia[slot] = take_new_node();
      }
  }
}

}  // namespace

void init_face_2() {
  check_mixed_degree_faces();
  assign_edge_nodes();
  fill_edge_maps();
  assign_face_nodes();
  fill_face_maps();
  fill_face_node_starts();
  write_face_nodes();
  number_body_nodes();
}
