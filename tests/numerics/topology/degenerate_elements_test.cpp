// Elements with repeated corner nodes in the face and edge tables: the
// pyramids and tetrahedra that old-style hexahedron cards become are built
// and matched with their neighbours through their collapsed sides; elements
// whose corners leave no volume stop the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "database/face_queries.h"
#include "input/legacy_elements.h"
#include "mesh_fixture.h"

using std::vector;

namespace {

// The element an old-style *ELEMENT_SOLID card with nodes n1-n8 becomes:
// its family and node list, read back from the converted card.
MeshElement converted(const vector<int32_t>& card_nodes) {
  LegacySolidValues values{};
  values[0] = 1;  // element ID
  values[1] = 1;  // part ID
  std::copy(card_nodes.begin(), card_nodes.end(), values.begin() + 2);
  const ConvertedSolid solid = convert_legacy_solid(values);
  const int32_t family = static_cast<int32_t>(solid.shape);
  const int32_t count = element_corner_count(family);
  int32_t fields[10];
  EXPECT_TRUE(read_card_integers(solid.card, 0, fields, 2 + count)) << solid.card;
  return {family, vector<int32_t>(fields + 2, fields + 2 + count)};
}

// The face whose corners are exactly these nodes (in any order); 0 if none.
int32_t face_with_corners(vector<int32_t> corners) {
  std::sort(corners.begin(), corners.end());
  for (int32_t f = 1; f <= n_faces; ++f) {
    vector<int32_t> record;
    for (int32_t k = 0; k < 4; ++k)
      if (ia[face_record(f) + k] != 0) record.push_back(ia[face_record(f) + k]);
    std::sort(record.begin(), record.end());
    if (record == corners) return f;
  }
  return 0;
}

}  // namespace

class DegenerateElements : public TopologyTest {};

// Two unit hexahedra side by side (nodes 1-12), a pyramid on the top of each
// (apexes 13 and 14, from the cards 5 6 7 8 13 13 13 13 and 6 11 12 7 14 14
// 14 14), a tetrahedron filling the gap between the pyramids (6 7 13 14) and
// one on the outer side of the second pyramid (11 12 14 15).
TEST_F(DegenerateElements, PyramidRowJoinsHexahedraAndTetrahedra) {
  const MeshElement pyramid_1 = converted({5, 6, 7, 8, 13, 13, 13, 13});
  const MeshElement pyramid_2 = converted({6, 11, 12, 7, 14, 14, 14, 14});
  ASSERT_EQ(pyramid_1.family, 7) << "the card becomes a linear prism";
  ASSERT_EQ(pyramid_1.nodes, (vector<int32_t>{5, 6, 7, 8, 13, 13})) << "with coinciding ridge nodes";
  const vector<double> coords = {0, 0, 0,   1, 0, 0,     1, 1, 0,     0, 1, 0,   0, 0, 1,
                                 1, 0, 1,   1, 1, 1,     0, 1, 1,     2, 0, 0,   2, 1, 0,
                                 2, 0, 1,   2, 1, 1,     0.5, 0.5, 2, 1.5, 0.5, 2, 2.5, 0.5, 2};
  load_mesh(15,
            {{2, hex_a}, {2, hex_b}, pyramid_1, pyramid_2, {1, {6, 7, 13, 14}}, {1, {11, 12, 14, 15}}},
            coords);
  build_tables();

  // 11 hexahedron faces, 4 triangles of each pyramid, 2 and 3 faces of the
  // tetrahedra of their own: every shared face once.
  EXPECT_EQ(n_faces, 24);
  struct Shared {
    vector<int32_t> corners;
    int32_t type;
    vector<int32_t> owners;  // (element, family) pairs, creator first
    const char* why;
  } shared[] = {
      {{5, 6, 7, 8}, 2, {1, 2, 1, 7}, "the first hexahedron's top is the first pyramid's base"},
      {{6, 11, 12, 7}, 2, {2, 2, 2, 7}, "the second hexahedron's top is the second pyramid's base"},
      {{6, 7, 13}, 1, {1, 1, 1, 7}, "the first pyramid's collapsed side, a triangle, meets the tetrahedron"},
      {{6, 7, 14}, 1, {1, 1, 2, 7}, "the second pyramid's collapsed side meets it from the other side"},
      {{11, 12, 14}, 1, {2, 1, 2, 7}, "a triangle of the pyramid (its face 2) meets the outer tetrahedron"},
  };
  for (const Shared& s : shared) {
    const int32_t f = face_with_corners(s.corners);
    ASSERT_NE(f, 0) << s.why;
    EXPECT_EQ(face(f, 5), s.type) << s.why;
    EXPECT_EQ(face(f, 6), s.type) << s.why;
    if (s.type == 1) {
      EXPECT_EQ(face(f, 4), 0) << s.why;
    }
    EXPECT_EQ(face_owners(f), s.owners) << s.why;
  }
  // Every local face of both pyramids is mapped: a base and four triangles.
  for (int32_t e = 1; e <= 2; ++e)
    for (int32_t j = 1; j <= 5; ++j) {
      const int32_t f = element_face_index(e, 7, j);
      ASSERT_NE(f, 0) << e << " " << j;
      EXPECT_EQ(face(f, 4) == 0, j != 1) << "only the base is a quadrilateral: " << e << " " << j;
    }

  // Edges: 20 of the hexahedra, 4 to each apex, 13-14 and the three edges to
  // node 15; none joins a node to itself and none is listed twice.
  EXPECT_EQ(n_edges, 32);
  std::set<std::pair<int32_t, int32_t>> pairs;
  for (int32_t k = 1; k <= n_edges; ++k) {
    EXPECT_NE(edge(k, 1), edge(k, 2)) << k;
    pairs.insert({std::min(edge(k, 1), edge(k, 2)), std::max(edge(k, 1), edge(k, 2))});
  }
  EXPECT_EQ(pairs.size(), 32u);
  // Edge 6-7 is where both hexahedra, both pyramids and a tetrahedron meet;
  // the tetrahedron, of the lowest family code, creates it.
  for (int32_t k = 1; k <= n_edges; ++k)
    if (std::min(edge(k, 1), edge(k, 2)) == 6 && std::max(edge(k, 1), edge(k, 2)) == 7) {
      EXPECT_EQ(edge_owners(k), (vector<int32_t>{1, 1, 1, 2, 2, 2, 1, 7, 2, 7}));
    }
  // A pyramid has eight edges, all mapped.
  for (int32_t k = 1; k <= 9; ++k) EXPECT_EQ(element_edge_index(1, 7, k) == 0, k == 5) << k;
}

// A card whose triangle and ridge both collapse (1 2 3 3 4 4 4 4) is a
// tetrahedron in the prism's form: four triangles and six edges.
TEST_F(DegenerateElements, TetrahedronInThePrismsForm) {
  const MeshElement tetrahedron = converted({1, 2, 3, 3, 4, 4, 4, 4});
  ASSERT_EQ(tetrahedron.family, 7);
  load_mesh(5, {tetrahedron, {1, {1, 3, 2, 5}}});
  build_tables();
  EXPECT_EQ(n_faces, 7) << "the shared triangle 1 2 3 once";
  EXPECT_EQ(n_edges, 9);
  const int32_t f = face_with_corners({1, 2, 3});
  ASSERT_NE(f, 0);
  EXPECT_EQ(face_owners(f), (vector<int32_t>{1, 1, 1, 7}));
  EXPECT_EQ(element_face_index(1, 7, 5), 0) << "side 3 4 6 has collapsed to an edge";
}

TEST_F(DegenerateElements, CornersWithoutVolumeStopTheBuild) {
  struct Case {
    MeshElement element;
    const char* why;
  } cases[] = {
      {{1, {1, 2, 3, 3}}, "a tetrahedron with three corners"},
      {{7, {1, 2, 2, 1, 5, 5}}, "a prism left with three corners"},
      {{7, {1, 2, 3, 3, 5, 6}}, "a prism whose triangle lost an edge: its two sides share three corners"},
      {{7, {1, 2, 3, 4, 5, 1}}, "a prism with a diagonal collapsed"},
      {{2, {1, 2, 3, 4, 1, 2, 3, 4}}, "a hexahedron flattened to its base"},
      {{2, {1, 2, 3, 4, 5, 6, 1, 8}}, "a hexahedron with a diagonal collapsed"},
      {{8, {1, 2, 3, 4, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, "a quadratic pyramid"},
  };
  for (const Case& c : cases) {
    db_reset();
    reset_model_counters();
    load_mesh(12, {{2, hex_b}, c.element});
    // The element is the mesh's second (user ID 2) unless it is a tetrahedron,
    // whose family comes first.
    EXPECT_DB_STOP(build_tables(false),
                   c.element.family == 1 ? "Bad nodal connectivity of element \\(1\\)"
                                         : "Bad nodal connectivity of element \\(2\\)")
        << c.why;
  }
}
