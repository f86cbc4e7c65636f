#include "numerics/topology/face_table.h"

#include <algorithm>
#include <cmath>

#include "database/face_queries.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/family_codes.h"
#include "state/setup_counts.h"
#include "state/mesh_counts.h"
#include "database/element_topology.h"
#include "numerics/topology/family_facts.h"
#include "numerics/topology/node_candidates.h"
#include "numerics/topology/topology_reports.h"

namespace {

inline bool precedes(int32_t e1, int32_t f1, int32_t e2, int32_t f2) {
  return f1 < f2 || (f1 == f2 && e1 < e2);
}

inline void append_owner(int64_t owners, int32_t& owner_count, int32_t element, int32_t family) {
  ia[owners + 2 * int64_t{owner_count}] = element;
  ia[owners + 2 * int64_t{owner_count} + 1] = family;
  ++owner_count;
}

// Whether the candidate owns the face of distinct corners[0 .. m-1], whose
// first corner lists it: it is listed at every other corner too, and one of
// its local faces has exactly these corners (element_local_face).
//
// The candidate's own corners are looked at first: a candidate that lacks
// one of the face's corners is neither. The diagonal corner of a
// quadrilateral goes first, since of the elements around corner 0 only the
// face's owners hold it.
bool owns_face(const FamilyTable& table, const NodeCandidate& candidate, const int32_t corners[4],
               int32_t m) {
  const FamilyFacts& f = table[candidate.family];
  if (!f.solid) return false;  // a shell owns its own face only
  const int32_t* row = f.row(candidate.element);
  static constexpr int32_t order[2][4] = {{1, 2, 0, 0}, {2, 1, 3, 0}};
  uint32_t at[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = order[m - 3][i];
    at[k] = corner_mask(row, f.corners, corners[k]);
    if (at[k] == 0) return false;
  }
  for (int32_t k = 1; k < m; ++k)
    if (!node_lists_element(corners[k], candidate.element, candidate.family)) return false;
  // A local face has these corners when each of its corners is one of them
  // and each of them is one of its corners.
  const uint32_t all = at[0] | at[1] | at[2] | at[3];
  for (int32_t j = 0; j < f.faces; ++j) {
    const uint32_t face = f.face_mask[j];
    if ((face & ~all) != 0) continue;
    bool every = true;
    for (int32_t k = 0; k < m; ++k) every = every && (at[k] & face) != 0;
    if (every) return true;
  }
  return false;
}

// Whether the candidate owns the edge from a to b, whose node a lists it: it
// is listed at b too, and one of its local edges joins a and b
// (element_has_edge). As for faces, its own corners are looked at first.
bool owns_edge(const FamilyTable& table, const NodeCandidate& candidate, int32_t a, int32_t b) {
  const FamilyFacts& f = table[candidate.family];
  const int32_t* row = f.row(candidate.element);
  const uint32_t at_b = corner_mask(row, f.corners, b);
  if (at_b == 0) return false;
  if (!node_lists_element(b, candidate.element, candidate.family)) return false;
  // A shell edge may stand for a missing fourth node: the general test.
  if (!f.solid) return element_has_edge(candidate.element, candidate.family, a, b) != 0;
  uint32_t at_a = corner_mask(row, f.corners, a);
  for (int32_t i = 0; at_a != 0; ++i, at_a >>= 1)
    if ((at_a & 1u) != 0 && (f.edge_neighbours[i] & at_b) != 0) return true;
  return false;
}

// Whether this element makes the face or edge whose candidate owners are
// listed: it does unless an owner precedes it. Those that precede it are
// asked first (owns(candidate)), so that a face or edge made earlier ends the
// search before the others are asked. When the element makes it, owned[c]
// tells which candidates go to the owner list, each at its first place.
template <typename Owns>
bool makes_entry(const NodeCandidates& candidates, int32_t element, int32_t family, bool owned[],
                 Owns owns) {
  for (int32_t c = 0; c < candidates.size; ++c) {
    const NodeCandidate& cand = candidates.entry[c];
    owned[c] = false;
    if (precedes(cand.element, cand.family, element, family) && owns(cand)) return false;
  }
  for (int32_t c = 0; c < candidates.size; ++c) {
    const NodeCandidate& cand = candidates.entry[c];
    if (!precedes(cand.element, cand.family, element, family))
      owned[c] = owns(cand) && !candidates.listed_earlier(c);
  }
  return true;
}

// Whether local edge k (0-based) of a degenerate element joins the same two
// nodes as one of its earlier local edges (as two lateral edges of a prism
// do whose triangle and ridge have both collapsed): the edge is made once.
bool repeats_earlier_edge(const FamilyFacts& f, const int32_t* row, int32_t k, const int32_t ab[2]) {
  for (int32_t i = 0; i < k; ++i) {
    const int32_t a = row[f.edge_local[2 * i] - 1], b = row[f.edge_local[2 * i + 1] - 1];
    if ((a == ab[0] && b == ab[1]) || (a == ab[1] && b == ab[0])) return true;
  }
  return false;
}

}  // namespace

void add_family_faces(int32_t family, int32_t& owner_count) {
  const FamilyTable table;
  const FamilyFacts& own = table[family];
  NodeCandidates candidates;
  for (int32_t e = 1; e <= family_element_count(family); ++e) {
    // An element with repeated corners is accepted while it keeps a volume;
    // its collapsed sides are matched as the triangles they have become.
    if (!element_encloses_volume(e, family)) report_bad_element_connectivity(e, family);
    const int32_t* row = own.row(e);
    for (int32_t j = 0; j < own.faces; ++j) {
      int32_t corners[4];
      const int32_t m = row_face_corners(row, own.face_local + 4 * j, corners);
      if (m < 3) continue;  // a side collapsed to an edge or a point
      const int32_t type = corner_face_type(family, m);

      candidates.gather(corners[0], e, family);
      bool owns[max_node_elements];
      const bool makes = makes_entry(candidates, e, family, owns, [&](const NodeCandidate& cand) {
        return owns_face(table, cand, corners, m);
      });
      if (!makes) continue;
      int32_t highest = type, lowest = type;
      for (int32_t c = 0; c < candidates.size; ++c) {
        if (!owns[c]) continue;
        const int32_t other = corner_face_type(candidates.entry[c].family, m);
        highest = std::max(highest, other);
        lowest = std::min(lowest, other);
      }

      const int32_t face = ++n_faces;
      const int64_t record = face_record(face);
      for (int32_t k = 0; k < m; ++k) ia[record + k] = corners[k];
      ia[record + 4] = highest;
      ia[record + 5] = lowest;
      append_owner(ip_face_3, owner_count, e, family);
      for (int32_t c = 0; c < candidates.size; ++c)
        if (owns[c]) append_owner(ip_face_3, owner_count, candidates.entry[c].element, candidates.entry[c].family);
      ia[ip_face_2 + face] = owner_count + 1;
    }
  }
}

void add_family_edges(int32_t family, int32_t& owner_count) {
  const FamilyTable table;
  const FamilyFacts& own = table[family];
  const bool hexahedron = family_shape(family) == ElementShape::hex;
  const bool shell = family == family_shell;
  NodeCandidates candidates;
  for (int32_t e = 1; e <= family_element_count(family); ++e) {
    const bool degenerate = !shell && element_has_repeated_corners(e, family);
    const int32_t* row = own.row(e);
    for (int32_t k = 0; k < own.edges; ++k) {
      int32_t ab[2] = {row[own.edge_local[2 * k] - 1], row[own.edge_local[2 * k + 1] - 1]};
      // A triangular shell may leave its fourth node 0: it stands for node 3.
      if (shell) {
        for (int32_t& n : ab)
          if (n == 0) n = row[2];
      }
      if (ab[0] == ab[1]) {
        if (hexahedron) report_bad_element_connectivity(e, family);
        continue;
      }
      if (degenerate && repeats_earlier_edge(own, row, k, ab)) continue;

      candidates.gather(ab[0], e, family);
      bool owns[max_node_elements];
      const bool makes = makes_entry(candidates, e, family, owns, [&](const NodeCandidate& cand) {
        return owns_edge(table, cand, ab[0], ab[1]);
      });
      if (!makes) continue;
      int32_t highest = own.degree, lowest = own.degree;
      for (int32_t c = 0; c < candidates.size; ++c) {
        if (!owns[c]) continue;
        const int32_t other = table[candidates.entry[c].family].degree;
        highest = std::max(highest, other);
        lowest = std::min(lowest, other);
      }

      const int32_t edge = ++n_edges;
      const int64_t record = edge_record(edge);
      ia[record] = ab[0];
      ia[record + 1] = ab[1];
      ia[record + 2] = 0;
      ia[record + 3] = 0;
      ia[record + 4] = highest;
      ia[record + 5] = lowest;
      append_owner(ip_edge_3, owner_count, e, family);
      for (int32_t c = 0; c < candidates.size; ++c)
        if (owns[c]) append_owner(ip_edge_3, owner_count, candidates.entry[c].element, candidates.entry[c].family);
      ia[ip_edge_2 + edge] = owner_count + 1;
    }
  }
}

int32_t build_face_and_edge_tables() {
  ia[ip_face_2] = 1;
  ia[ip_edge_2] = 1;
  n_faces = 0;
  int32_t owner_count = 0;
  for (int32_t family : face_family_order) add_family_faces(family, owner_count);

  for (int32_t s = 1; s <= n_shells; ++s) {
    int32_t nodes[4];
    for (int32_t k = 0; k < 4; ++k) nodes[k] = element_node(s, family_shell, k + 1);
    const bool triangle = nodes[2] == nodes[3];
    const int32_t type = triangle ? 1 : 2;
    const int32_t face = ++n_faces;
    const int64_t record = face_record(face);
    for (int32_t k = 0; k < (triangle ? 3 : 4); ++k) ia[record + k] = nodes[k];
    ia[record + 4] = type;
    ia[record + 5] = type;
    append_owner(ip_face_3, owner_count, s, family_shell);
    ia[ip_face_2 + face] = owner_count + 1;
  }

  n_edges = 0;
  owner_count = 0;
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) add_family_edges(family, owner_count);
  add_family_edges(family_shell, owner_count);

  int32_t extra = 0;
  for (int32_t f = 1; f <= n_faces; ++f)
    extra += face_type_extra_node_count(ia[face_record(f) + 4]);
  return extra;
}

void edge_segment_lengths() {
  for (int32_t k = 1; k <= n_edges; ++k) {
    const int64_t record = edge_record(k);
    const int32_t degree = ia[record + 4];
    int32_t path[4] = {ia[record], 0, 0, 0};
    int32_t points = 1;
    if (degree >= 2) path[points++] = ia[record + 2];
    if (degree >= 3) path[points++] = ia[record + 3];
    path[points++] = ia[record + 1];
    for (int32_t i = 0; i + 1 < points; ++i) {
      double d[3];
      for (int32_t c = 0; c < 3; ++c)
        d[c] = ra[ip_node_coord + 3 * int64_t{path[i + 1] - 1} + c] -
               ra[ip_node_coord + 3 * int64_t{path[i] - 1} + c];
      ra[ip_edge_size + 3 * int64_t{k - 1} + i] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
  }
}
