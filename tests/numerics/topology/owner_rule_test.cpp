// The face and edge tables against the owner rule written out plainly: the
// builders ask each candidate first whether its own corners hold the face or
// edge, and ask the elements that come before the asking one first. Their
// tables must be the rule's, entry for entry, on a mesh of several families
// with degenerate elements and shells, whose node lists name the elements
// as a deck does: latest first, a degenerate element once per corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "database/face_queries.h"
#include "mesh_fixture.h"

using std::vector;

namespace {

struct Entry {
  vector<int32_t> record;  // corner or end nodes, then highest and lowest type or degree
  vector<int32_t> owners;  // (element, family) pairs, the maker first

  bool operator==(const Entry&) const = default;
};

// The families in the order the deck gives them (solids by code, shells).
const int32_t listed_families[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, family_shell};

// A triangular shell lists its third node once.
int32_t corners_listed(int32_t element, int32_t family) {
  if (family != family_shell) return element_corner_count(family);
  return element_node(element, family, 4) == element_node(element, family, 3) ? 3 : 4;
}

// Rebuilds the node-to-element lists as the deck reader leaves them: every
// corner of every element adds the element to the corner's list, latest
// element first.
void list_elements_like_a_deck(vector<int32_t>& ccon2) {
  vector<vector<int32_t>> around(n_nodes + 1);
  for (int32_t family : listed_families)
    for (int32_t e = 1; e <= family_element_count(family); ++e)
      for (int32_t k = 1; k <= corners_listed(e, family); ++k) {
        auto& list = around[element_node(e, family, k)];
        list.insert(list.begin(), {e, family});
      }
  ccon2.clear();
  ia[ip_node_ccon1] = 1;
  for (int32_t node = 1; node <= n_nodes; ++node) {
    ccon2.insert(ccon2.end(), around[node].begin(), around[node].end());
    ia[ip_node_ccon1 + node] = static_cast<int32_t>(ccon2.size() / 2 + 1);
  }
}

bool listed_at(int32_t node, int32_t element, int32_t family) {
  for (int32_t p = ia[ip_node_ccon1 + node - 1]; p < ia[ip_node_ccon1 + node]; ++p)
    if (ia[ip_node_ccon2 + 2 * (p - 1)] == element && ia[ip_node_ccon2 + 2 * (p - 1) + 1] == family)
      return true;
  return false;
}

// The other elements at a node, each once, in list order.
vector<std::pair<int32_t, int32_t>> others_at(int32_t node, int32_t element, int32_t family) {
  vector<std::pair<int32_t, int32_t>> others;
  for (int32_t p = ia[ip_node_ccon1 + node - 1]; p < ia[ip_node_ccon1 + node]; ++p) {
    const std::pair<int32_t, int32_t> other{ia[ip_node_ccon2 + 2 * (p - 1)], ia[ip_node_ccon2 + 2 * (p - 1) + 1]};
    if (other != std::pair{element, family} && std::find(others.begin(), others.end(), other) == others.end())
      others.push_back(other);
  }
  return others;
}

bool precedes(std::pair<int32_t, int32_t> a, int32_t element, int32_t family) {
  return a.second < family || (a.second == family && a.first < element);
}

// An entry made by (element, family) from its other owners, unless one of
// them precedes it; degree gives each owner's type or degree.
template <typename Degree>
void add_entry(vector<Entry>& entries, vector<int32_t> record, int32_t element, int32_t family,
               const vector<std::pair<int32_t, int32_t>>& others, Degree degree) {
  int32_t highest = degree(family), lowest = degree(family);
  vector<int32_t> owners = {element, family};
  for (const auto& other : others) {
    if (precedes(other, element, family)) return;
    highest = std::max(highest, degree(other.second));
    lowest = std::min(lowest, degree(other.second));
    owners.insert(owners.end(), {other.first, other.second});
  }
  record.insert(record.end(), {highest, lowest});
  entries.push_back({record, owners});
}

// Faces: an element owns a face when every corner lists it and one of its
// local faces has exactly these corners; one face per shell follows.
vector<Entry> faces_by_the_rule() {
  vector<Entry> faces;
  for (int32_t family : face_family_order)
    for (int32_t e = 1; e <= family_element_count(family); ++e)
      for (int32_t j = 1; j <= family_face_count(family); ++j) {
        int32_t corners[4];
        const int32_t m = element_face_corners(e, family, j, corners);
        if (m < 3) continue;
        vector<std::pair<int32_t, int32_t>> owners;
        for (const auto& other : others_at(corners[0], e, family)) {
          bool listed = true;
          for (int32_t k = 1; k < m; ++k) listed = listed && listed_at(corners[k], other.first, other.second);
          if (listed && element_local_face(other.first, other.second, corners, m) != 0) owners.push_back(other);
        }
        add_entry(faces, vector<int32_t>(corners, corners + 4), e, family, owners,
                  [m](int32_t f) { return corner_face_type(f, m); });
      }
  for (int32_t s = 1; s <= n_shells; ++s) {
    vector<int32_t> nodes(4);
    for (int32_t k = 0; k < 4; ++k) nodes[k] = element_node(s, family_shell, k + 1);
    const bool triangle = nodes[2] == nodes[3];
    if (triangle) nodes[3] = 0;  // a triangle's record has three corners
    nodes.insert(nodes.end(), {triangle ? 1 : 2, triangle ? 1 : 2});
    faces.push_back({nodes, {s, family_shell}});
  }
  return faces;
}

// Edges: an element owns an edge when both ends list it and one of its local
// edges joins them; a degenerate element makes a repeated local edge once.
vector<Entry> edges_by_the_rule() {
  vector<Entry> edges;
  for (int32_t family : {1, 2, 3, 4, 5, 6, 7, 8, 9, family_shell})
    for (int32_t e = 1; e <= family_element_count(family); ++e) {
      vector<std::pair<int32_t, int32_t>> made;
      for (int32_t k = 1; k <= family_edge_count(family); ++k) {
        const int32_t* ends = local_edge_nodes(family, k);
        int32_t a = element_node(e, family, ends[0]), b = element_node(e, family, ends[1]);
        if (family == family_shell) {
          if (a == 0) a = element_node(e, family, 3);
          if (b == 0) b = element_node(e, family, 3);
        }
        const std::pair<int32_t, int32_t> ends_met{std::min(a, b), std::max(a, b)};
        if (a == b || std::find(made.begin(), made.end(), ends_met) != made.end()) continue;
        made.push_back(ends_met);
        vector<std::pair<int32_t, int32_t>> owners;
        for (const auto& other : others_at(a, e, family))
          if (listed_at(b, other.first, other.second) && element_has_edge(other.first, other.second, a, b) != 0)
            owners.push_back(other);
        add_entry(edges, {a, b, 0, 0}, e, family, owners, family_degree);
      }
    }
  return edges;
}

}  // namespace

class OwnerRule : public TopologyTest {
 protected:
  vector<Entry> faces_built() const {
    vector<Entry> faces;
    for (int32_t f = 1; f <= n_faces; ++f)
      faces.push_back({{face(f, 1), face(f, 2), face(f, 3), face(f, 4), face(f, 5), face(f, 6)}, face_owners(f)});
    return faces;
  }
  vector<Entry> edges_built() const {
    vector<Entry> edges;
    for (int32_t k = 1; k <= n_edges; ++k)
      edges.push_back({{edge(k, 1), edge(k, 2), edge(k, 3), edge(k, 4), edge(k, 5), edge(k, 6)}, edge_owners(k)});
    return edges;
  }
};

// Two hexahedra side by side, a pyramid (a prism whose ridge has collapsed)
// on the top of each, tetrahedra between and beside the pyramids, a prism
// on the first hexahedron's side 1 5 8 4, a quadratic tetrahedron on the
// outer tetrahedron, a quadrilateral shell on the first hexahedron's base
// and a triangular shell on corners of the second.
TEST_F(OwnerRule, TablesAreTheRulesOnAMixedDegenerateMesh) {
  load_mesh(24, {{2, hex_a},
                 {2, hex_b},
                 {7, {5, 6, 7, 8, 13, 13}},
                 {7, {6, 11, 12, 7, 14, 14}},
                 {1, {6, 7, 13, 14}},
                 {1, {11, 12, 14, 15}},
                 {7, {1, 4, 8, 5, 16, 17}},
                 {3, {12, 15, 14, 18, 19, 20, 21, 22, 23, 24}},
                 {family_shell, {1, 2, 3, 4}},
                 {family_shell, {2, 9, 10, 10}}});
  const int64_t fixture_pairs = ia[ip_node_ccon1 + n_nodes] - 1;
  vector<int32_t> ccon2;
  list_elements_like_a_deck(ccon2);
  room("ip_node_ccon2", "i", static_cast<int64_t>(ccon2.size()) - 2 * fixture_pairs);
  std::copy(ccon2.begin(), ccon2.end(), ia + ip_node_ccon2);
  // For the second hexahedron, node 2 lists the triangular shell first and
  // the first hexahedron, which makes their shared edges, last; node 13
  // lists the first pyramid twice and the tetrahedron between the pyramids.
  const auto at_2 = others_at(2, 2, 2);
  ASSERT_EQ(at_2.front(), (std::pair<int32_t, int32_t>{2, family_shell}));
  ASSERT_EQ(at_2.back(), (std::pair<int32_t, int32_t>{1, 2}));
  ASSERT_EQ(ia[ip_node_ccon1 + 13] - ia[ip_node_ccon1 + 12], 3);

  const vector<Entry> faces = faces_by_the_rule(), edges = edges_by_the_rule();
  build_tables(false);
  const vector<Entry> built_faces = faces_built(), built_edges = edges_built();
  ASSERT_EQ(built_faces.size(), faces.size());
  for (size_t f = 0; f < faces.size(); ++f) {
    EXPECT_EQ(built_faces[f].record, faces[f].record) << "face " << f + 1;
    EXPECT_EQ(built_faces[f].owners, faces[f].owners) << "face " << f + 1;
  }
  ASSERT_EQ(built_edges.size(), edges.size());
  for (size_t k = 0; k < edges.size(); ++k) {
    EXPECT_EQ(built_edges[k].record, edges[k].record) << "edge " << k + 1;
    EXPECT_EQ(built_edges[k].owners, edges[k].owners) << "edge " << k + 1;
  }
  // Shared faces and edges are among them: the rule is not met by chance.
  EXPECT_EQ(std::count_if(faces.begin(), faces.end(), [](const Entry& f) { return f.owners.size() == 4; }), 8);
  EXPECT_GT(std::count_if(edges.begin(), edges.end(), [](const Entry& k) { return k.owners.size() >= 6; }), 4);

  // The completion lines every element face up with a table face of its
  // own with the same corners.
  init_face_2();
  for (int32_t family : face_family_order)
    for (int32_t e = 1; e <= family_element_count(family); ++e)
      for (int32_t j = 1; j <= family_face_count(family); ++j) {
        int32_t corners[4];
        const int32_t m = element_face_corners(e, family, j, corners);
        const int32_t f = element_face_index(e, family, j);
        if (m < 3) {
          EXPECT_EQ(f, 0) << family << " " << e << " " << j;
          continue;
        }
        ASSERT_NE(f, 0) << family << " " << e << " " << j;
        vector<int32_t> mine(corners, corners + m), table;
        for (int32_t k = 1; k <= 4; ++k)
          if (face(f, k) != 0) table.push_back(face(f, k));
        std::sort(mine.begin(), mine.end());
        std::sort(table.begin(), table.end());
        EXPECT_EQ(table, mine) << family << " " << e << " " << j;
        const vector<int32_t> owners = face_owners(f);
        bool owned = false;
        for (size_t p = 0; p < owners.size(); p += 2) owned = owned || (owners[p] == e && owners[p + 1] == family);
        EXPECT_TRUE(owned) << family << " " << e << " " << j;
      }
}
