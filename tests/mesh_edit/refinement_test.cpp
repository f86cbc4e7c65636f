// *REFINE on the deck's records: the face table look-ups, tetrahedron
// splitting with the merge of new nodes shared by neighbours, the two-pass
// counts, selection and errors.
#include "mesh_edit/refinement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database/segment_resize.h"
#include "mesh_edit/component_runs.h"
#include "maths/vector_routines.h"
#include "mesh_edit/refine_faces.h"
#include "mesh_edit/deck_records_fixture.h"

namespace refinement_test {

// Faces of a hand-made table: nodes 1..6, part 1 unless given.
RefineFaceTable table_of(const std::vector<std::pair<RefineFace, int32_t>>& faces) {
  RefineFaceTable t;
  t.start(6);
  for (const auto& [f, key] : faces) t.count_face(f);
  for (const auto& [f, key] : faces) t.place_face(f, true, key);
  t.finish();
  return t;
}

TEST(RefineFaces, StateFindAndTwin) {
  // Triangle (1, 2, 3) twice in part 1 (two orders), once in part 2;
  // triangle (1, 2, 4) three times in part 1; quadrilateral (2, 3, 5, 6).
  const RefineFaceTable t = table_of({{{1, 2, 3, 3}, 1},
                                      {{1, 3, 2, 2}, 1},
                                      {{3, 1, 2, 2}, 2},
                                      {{1, 2, 4, 4}, 1},
                                      {{4, 2, 1, 1}, 1},
                                      {{2, 1, 4, 4}, 1},
                                      {{2, 3, 5, 6}, 1}});
  const struct {
    RefineFace face;
    int32_t key, state;
    const char* why;
  } cases[] = {
      {{3, 2, 1, 0}, 1, 0, "two copies in the part: interior"},
      {{1, 2, 3, 3}, 2, 1, "one copy in the other part: boundary of that part"},
      {{1, 4, 2, 0}, 1, -1, "three copies in one part: broken"},
      {{1, 5, 6, 0}, 1, -1, "in no element"},
      {{6, 5, 3, 2}, 1, 1, "a quadrilateral once, in another order"},
      {{2, 3, 5, 5}, 1, -1, "a triangle never matches a quadrilateral"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    RefineFace q = c.face;
    EXPECT_EQ(refine_face_state(q, c.key, t), c.state);
  }
  RefineFace q{3, 2, -1, 0};
  refine_face_state(q, 1, t);
  EXPECT_EQ(q, (RefineFace{3, 2, 1, 1})) << "normalised in place";

  const int32_t quad = refine_find_face({2, 3, 5, 6}, t);
  ASSERT_GT(quad, 0);
  EXPECT_EQ(refine_find_face({3, 5, 6, 2}, t), 0) << "a rotated copy is not found";
  const int32_t first = refine_find_face({1, 2, 3, 0}, t);
  ASSERT_GT(first, 0);
  const int32_t twin = refine_twin_face(first, t);
  ASSERT_GT(twin, 0);
  EXPECT_NE(twin, first);
  EXPECT_EQ(refine_twin_face(quad, t), 0) << "no other copy";
}

class Refinement : public DeckRecordsTest {
 protected:
  // Both passes as the set-up runs them; expects pass 2 to give pass 1's
  // counts and to append exactly that.
  RefineCounts run_both(RefineInterface& interface) {
    const RefineCounts first = refine_mesh(1, interface);
    const int32_t nodes = command_count[1], solids = command_count[3];
    db_expect(db_slot("ip_ikey", 1, "i"), first.nodes);
    db_expect(db_slot("ip_rkey", 1, "r"), 5 * first.nodes);
    db_expect(db_slot("ip_ikey", 3, "i"), 10 * first.elements);
    const RefineCounts second = refine_mesh(2, interface);
    EXPECT_EQ(second.nodes, first.nodes);
    EXPECT_EQ(second.elements, first.elements);
    EXPECT_EQ(second.slave_nodes, first.slave_nodes);
    EXPECT_EQ(second.master_faces, first.master_faces);
    EXPECT_EQ(command_count[1], nodes + first.nodes);
    EXPECT_EQ(command_count[3], solids + first.elements);
    EXPECT_EQ(stored_entries("ip_ikey", 1, "i"), command_count[1]);
    EXPECT_EQ(stored_entries("ip_ikey", 3, "i"), 10 * int64_t{command_count[3]});
    return second;
  }
  // The deck refined afresh in both passes, with the expected counts;
  // returns the summed volume of all hexahedron rows.
  double refined_volume(const std::string& deck, int64_t nodes, int64_t elements) {
    start_afresh();
    read_model(deck);
    RefineInterface interface;
    const RefineCounts counts = run_both(interface);
    EXPECT_EQ(counts.nodes, nodes);
    EXPECT_EQ(counts.elements, elements);
    double total = 0.0;
    for (int32_t r = 1; r <= command_count[3]; ++r) total += hex_volume(r);
    return total;
  }
  static component_runs::Vec3 node_xyz(int32_t id) {
    for (int32_t e = 1; e <= command_count[1]; ++e)
      if (ia[ip_ikey[1] + e - 1] == id)
        return {ra[ip_rkey[1] + 5 * (e - 1)], ra[ip_rkey[1] + 5 * (e - 1) + 1], ra[ip_rkey[1] + 5 * (e - 1) + 2]};
    ADD_FAILURE() << "no node " << id;
    return {0, 0, 0};
  }
  // Volume of hexahedron row r (2 x 2 x 2 Gauss points).
  static double hex_volume(int32_t r) {
    std::array<component_runs::Vec3, 8> x;
    for (size_t k = 0; k < 8; ++k) x[k] = node_xyz(ia[ip_ikey[3] + 10 * (r - 1) + 2 + static_cast<int64_t>(k)]);
    const double g = 1.0 / std::sqrt(3.0);
    double v = 0.0;
    for (double a : {-g, g})
      for (double b : {-g, g})
        for (double c : {-g, g}) {
          const double j = component_runs::cell_jacobian(x, a, b, c);
          EXPECT_GT(j, 0.0) << "row " << r;
          v += j;
        }
    return v;
  }
};

// Tetrahedron 1 (corners at the origin and on the axes, volume 1/6) and
// tetrahedron 2 on its face (2, 3, 4), apex 5.
constexpr const char* two_tets =
    "*NODE\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n5,1,1,1\n"
    "*ELEMENT_LTET\n7,1,1,2,3,4\n9,1,2,5,3,4\n";

TEST_F(Refinement, OneTetrahedronBecomesFourHexahedra) {
  read_model(std::string("*NODE\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n*ELEMENT_LTET\n7,1,1,2,3,4\n") +
             "*REFINE\n6,1,2,0,0,0.0,0.0,0\n");
  RefineInterface interface;
  const RefineCounts counts = run_both(interface);
  EXPECT_EQ(counts.nodes, 11);
  EXPECT_EQ(counts.elements, 4);
  EXPECT_EQ(counts.slave_nodes + counts.master_nodes + counts.master_faces, 0);
  EXPECT_EQ(command_count[2], 0) << "the tetrahedron row is gone";
  EXPECT_EQ(max_node_uid, 15);
  EXPECT_EQ(max_element_uid, 11);
  double total = 0.0;
  for (int32_t r = 1; r <= 4; ++r) {
    EXPECT_EQ(ia[ip_ikey[3] + 10 * (r - 1)], 7 + r) << "consecutive IDs above the largest";
    EXPECT_EQ(ia[ip_ikey[3] + 10 * (r - 1) + 1], 1);
    total += hex_volume(r);
  }
  EXPECT_NEAR(total, 1.0 / 6.0, 1e-12);
  // New nodes 5 to 15 in creation order: the midpoint of edge 1-2 first,
  // the centre last.
  EXPECT_EQ(node_xyz(5), (component_runs::Vec3{0.5, 0, 0}));
  EXPECT_EQ(node_xyz(15), (component_runs::Vec3{0.25, 0.25, 0.25}));
  // The child at corner 1: 1, mid 1-2, centre of face 1-3-2, mid 3-1, ...
  EXPECT_EQ(ia[ip_ikey[3] + 2], 1);
  EXPECT_EQ(ia[ip_ikey[3] + 3], 5);
}

TEST_F(Refinement, NeighboursShareTheirNewNodes) {
  // Both refined: 22 records, the three midpoints and the centre of the
  // shared face made twice, merged into one each; the two element centres
  // stay apart.
  read_model(std::string(two_tets) + "*REFINE\n100,0,2,0,0,0.0,0.0,0\n");
  RefineInterface interface;
  const RefineCounts counts = run_both(interface);
  EXPECT_EQ(counts.nodes, 18);
  EXPECT_EQ(counts.elements, 8);
  EXPECT_EQ(counts.slave_nodes + counts.master_faces, 0) << "equal levels: no interface";
  double total = 0.0;
  for (int32_t r = 1; r <= 8; ++r) total += hex_volume(r);
  EXPECT_NEAR(total, 1.0 / 6.0 + 1.0 / 3.0, 1e-12);
}

TEST_F(Refinement, OneSideRefinedGivesTheInterfaceLists) {
  // Only tetrahedron 7 (part 1) is refined; 9 (part 2) stays: their shared
  // face is the master face, its corners master nodes, the refined side's
  // three midpoints and face centre the slaves.
  read_model(std::string("*NODE\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n5,1,1,1\n") +
             "*ELEMENT_LTET\n7,1,1,2,3,4\n9,2,2,5,3,4\n*REFINE\n6,1,2,0,0,0.0,0.0,0\n");
  RefineInterface interface;
  const RefineCounts counts = run_both(interface);
  EXPECT_EQ(counts.master_faces, 1);
  EXPECT_EQ(counts.master_nodes, 4);
  EXPECT_EQ(counts.slave_nodes, 4);
  ASSERT_EQ(interface.master_faces.size(), 4u);
  // The unrefined neighbour's copy, in its own corner order: its fourth
  // face (2, 4, 3), a triangle (0 in the fourth place).
  EXPECT_EQ(interface.master_faces, (std::vector<int32_t>{2, 4, 3, 0}));
  std::vector<int32_t> slaves = interface.slave_nodes;
  std::sort(slaves.begin(), slaves.end());
  EXPECT_EQ(slaves, (std::vector<int32_t>{7, 9, 10, 14})) << "mids 2-3, 2-4, 3-4 and the centre of 3-4-2";
}

TEST_F(Refinement, SelectionRules) {
  const struct {
    const char* entries;
    int64_t nodes, elements;
    const char* why;
  } cases[] = {
      {"6,1,3,0,0,0.0,0.0,0\n", 0, 0, "level 3 leaves tetrahedra"},
      {"6,2,2,0,0,0.0,0.0,0\n", 0, 0, "a part without elements selects nothing"},
      {"6,1,2,0,0,0.0,0.0,0\n6,1,2,0,0,0.0,0.0,0\n", 18, 8, "a second command adds nothing"},
      {"6,1,200,0,0,0.0,0.0,0\n", 0, 0, "a level above 100 acts as 100, not 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    start_afresh();
    read_model(std::string(two_tets) + "*REFINE\n" + c.entries);
    RefineInterface interface;
    const RefineCounts counts = refine_mesh(1, interface);
    EXPECT_EQ(counts.nodes, c.nodes);
    EXPECT_EQ(counts.elements, c.elements);
    EXPECT_EQ(counts.slave_nodes + counts.master_nodes + counts.master_faces, 0);
    EXPECT_EQ(max_node_uid, 5) << "pass 1 leaves the largest IDs";
    EXPECT_EQ(max_element_uid, 9);
  }
}

TEST_F(Refinement, Errors) {
  const struct {
    const char* entry;
    const char* record;
  } cases[] = {
      {"8,1,2,0,0,0.0,0.0,0\n", ",1#Invalid entity type#"},
      {"6,99,2,0,0,0.0,0.0,0\n", ",2#Invalid part ID#"},
      {"7,77,2,0,0,0.0,0.0,0\n", ",2#Invalid part set ID#"},
      {"6,1,2,9,0,0.0,0.0,0\n", ",4#Invalid geometry ID#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    start_afresh();
    read_model(std::string(two_tets) + "*REFINE\n" + c.entry);
    expect_error(
        [] {
          RefineInterface interface;
          refine_mesh(1, interface);
        },
        "REFINE", c.record);
  }
}

TEST_F(Refinement, ThreeTetrahedraOnOneTriangleStop) {
  read_model(
      "*NODE\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n5,0,0,-1\n6,1,1,1\n"
      "*ELEMENT_LTET\n1,1,1,2,3,4\n2,1,1,3,2,5\n3,1,1,2,3,6\n*REFINE\n6,1,2,0,0,0.0,0.0,0\n");
  // The corners of the first broken face in table order, the third repeated.
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        RefineInterface interface;
        refine_mesh(1, interface);
      },
      testing::ExitedWithCode(1), "Bad nodal connectivity at face with corner nodes 1 3 2 2");
}

TEST_F(Refinement, RowNamingAMissingNodeIsReported) {
  read_model("*NODE\n1,0,0,0\n2,1,0,0\n3,0,1,0\n*ELEMENT_LTET\n1,1,1,2,3,44\n*REFINE\n6,1,2,0,0,0.0,0.0,0\n");
  expect_error(
      [] {
        RefineInterface interface;
        refine_mesh(1, interface);
      },
      "ELEMENT_LTET", "Invalid node ID");
}

}  // namespace refinement_test

namespace refinement_test {

std::string block(int nx, int ny, int nz);

// Unit cube, corners 1..8 in element order, boundary code given per corner.
std::string unit_cube(const char* codes = "0,0,0,0,0,0,0,0") {
  int c[8];
  std::sscanf(codes, "%d,%d,%d,%d,%d,%d,%d,%d", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
  const double x[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  std::string deck = "*NODE\n";
  for (int k = 0; k < 8; ++k)
    deck += std::to_string(k + 1) + "," + std::to_string(x[k][0]) + "," + std::to_string(x[k][1]) + "," +
            std::to_string(x[k][2]) + "," + std::to_string(c[k]) + "\n";
  return deck + "*ELEMENT_SOLID\n20,1,1,2,3,4,5,6,7,8\n";
}

TEST_F(Refinement, UnitHexahedronAtLevelTwo) {
  read_model(unit_cube() + "*REFINE\n6,1,2,0,0,0.0,0.0,0\n");
  RefineInterface interface;
  const RefineCounts counts = run_both(interface);
  EXPECT_EQ(counts.nodes, 19);
  EXPECT_EQ(counts.elements, 7) << "the first child takes the parent's row";
  ASSERT_EQ(command_count[3], 8);
  EXPECT_EQ(ia[ip_ikey[3]], 20) << "the first child keeps the row and ID";
  EXPECT_EQ(ia[ip_ikey[3] + 2], 1);
  double total = 0.0;
  for (int32_t r = 1; r <= 8; ++r) {
    if (r > 1) {
      EXPECT_EQ(ia[ip_ikey[3] + 10 * (r - 1)], 19 + r) << "consecutive IDs above the largest";
    }
    total += hex_volume(r);
  }
  EXPECT_NEAR(total, 1.0, 1e-12);
  // New nodes 9..27 on the half-grid of the cube, in i, j, k order (z
  // fastest), corners skipped: the first is (0, 0, 0.5), the centre (0.5,
  // 0.5, 0.5), the last (1, 1, 0.5).
  EXPECT_EQ(node_xyz(9), (component_runs::Vec3{0, 0, 0.5}));
  EXPECT_EQ(node_xyz(18), (component_runs::Vec3{0.5, 0.5, 0.5}));
  EXPECT_EQ(node_xyz(27), (component_runs::Vec3{1, 1, 0.5}));
  for (int32_t id = 9; id <= 27; ++id) {
    const auto p = node_xyz(id);
    for (double c : p) EXPECT_TRUE(c == 0.0 || c == 0.5 || c == 1.0) << id;
  }
}

TEST_F(Refinement, HexahedronDivisionCounts) {
  // A plate 1 x 1 x 0.1 (z thin) and the unit cube.
  const std::string plate =
      "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,0.1\n6,1,0,0.1\n7,1,1,0.1\n8,0,1,0.1\n"
      "*ELEMENT_SOLID\n20,1,1,2,3,4,5,6,7,8\n";
  const struct {
    std::string deck;
    int64_t nodes, elements;
    double volume;
    const char* why;
  } cases[] = {
      {plate + "*REFINE\n6,1,4,0,1,0.0,0.0,0\n", 5 * 5 * 2 - 8, 4 * 4 * 1 - 1, 0.1, "B = 1 across the thickness, A in-plane"},
      {plate + "*REFINE\n6,1,4,0,0,0.0,0.0,0\n", 5 * 5 * 5 - 8, 4 * 4 * 4 - 1, 0.1, "B = 0: A everywhere"},
      {unit_cube() + "*REFINE\n6,1,2,0,0,0.0,0.0,4\n", 2 * 2 * 3 - 8, 1, 1.0, "axis code 4 splits only z"},
      {unit_cube() + "*REFINE\n6,1,2,0,0,2.0,0.0,0\n", 0, 0, 1.0, "a minimum length above the element: one child"},
      {unit_cube() + "*REFINE\n6,1,2,0,0,0.0,0.0,0\n6,1,4,0,0,0.0,0.0,0\n", 5 * 5 * 5 - 8, 63, 1.0, "levels 2 and 4: 4"},
      {block(2, 1, 1) + "*REFINE\n6,1,2,0,0,0.0,0.0,0\n", 2 * 19 - 5, 14, 2.0, "neighbours share the 5 new nodes of their face"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_NEAR(refined_volume(c.deck, c.nodes, c.elements), c.volume, 1e-12);
  }
}

TEST_F(Refinement, NewNodeBoundaryCodes) {
  const struct {
    const char* codes;
    double code;
  } cases[] = {{"3,3,3,3,3,3,3,3", 3.0}, {"3,3,3,3,3,3,3,0", 0.0}, {"7,7,7,7,4,4,4,4", 4.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codes);
    start_afresh();
    read_model(unit_cube(c.codes) + "*REFINE\n6,1,2,0,0,0.0,0.0,0\n");
    RefineInterface interface;
    run_both(interface);
    for (int32_t e = 9; e <= command_count[1]; ++e) EXPECT_EQ(ra[ip_rkey[1] + 5 * (e - 1) + 3], c.code) << e;
  }
}

TEST_F(Refinement, NewNodeOnAFlatBoundaryFaceStays) {
  // A 3 x 3 x 1 block of unit hexahedra, refined with a 100-degree angle:
  // the middle element's top-face corners lie on the flat top, so the new
  // node at the middle of its top face stays at (1.5, 1.5, 1).
  std::string deck = "*NODE\n";
  int32_t id = 0;
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j <= 3; ++j)
      for (int i = 0; i <= 3; ++i)
        deck += std::to_string(++id) + "," + std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k) + "\n";
  const auto n = [](int i, int j, int k) { return std::to_string(1 + i + 4 * j + 16 * k); };
  deck += "*ELEMENT_SOLID\n";
  int32_t e = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      deck += std::to_string(++e) + ",1," + n(i, j, 0) + "," + n(i + 1, j, 0) + "," + n(i + 1, j + 1, 0) + "," +
              n(i, j + 1, 0) + "," + n(i, j, 1) + "," + n(i + 1, j, 1) + "," + n(i + 1, j + 1, 1) + "," +
              n(i, j + 1, 1) + "\n";
  read_model(deck + "*REFINE\n6,1,2,0,0,0.0,100.0,0\n");
  RefineInterface interface;
  run_both(interface);
  bool found = false;
  for (int32_t k = 33; k <= command_count[1]; ++k) {
    const auto p = node_xyz(ia[ip_ikey[1] + k - 1]);
    if (std::fabs(p[0] - 1.5) < 1e-9 && std::fabs(p[1] - 1.5) < 1e-9) {
      if (p[2] > 0.99) {
        EXPECT_EQ(p[2], 1.0) << "flat top: no movement";
        found = true;
      }
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace refinement_test

namespace refinement_test {

// A prism of volume 1/2: triangle (1, 2, 5) at y = 0, (4, 3, 6) at y = 1;
// slots as given (collapsed-hexahedron form or six distinct slots).
std::string one_prism(const char* slots) {
  return std::string("*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0.5,0,1\n6,0.5,1,1\n*ELEMENT_LPRISM\n30,1,") +
         slots + "\n";
}

TEST_F(Refinement, PrismLayers) {
  const struct {
    std::string deck;
    int64_t nodes, elements;
    const char* why;
  } cases[] = {
      {one_prism("1,2,3,4,5,5,6,6") + "*REFINE\n6,1,2,0,0,0.0,0.0,0\n", 15, 6, "B = 0: two layers"},
      {one_prism("1,2,3,4,5,6,0,0") + "*REFINE\n6,1,2,0,0,0.0,0.0,0\n", 15, 6, "six distinct slots"},
      {one_prism("1,2,3,4,5,5,6,6") + "*REFINE\n6,1,2,0,1,0.0,0.0,0\n", 8, 3, "B = 1: one layer"},
      {one_prism("1,2,3,4,5,5,6,6") + "*REFINE\n6,1,2,0,2,0.0,0.0,0\n", 15, 6, "B = 2: two layers, section still in three"},
      {one_prism("1,2,3,4,5,5,6,6") + "*REFINE\n6,1,2,0,0,1.5,0.0,0\n", 8, 3, "columns shorter than the minimum: one layer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_NEAR(refined_volume(c.deck, c.nodes, c.elements), 0.5, 1e-12);
    EXPECT_EQ(command_count[34], 0) << "the prism row is gone";
    EXPECT_EQ(command_count[3], c.elements);
  }
  // Two layers: the middle layer's column nodes are the column midpoints.
  start_afresh();
  read_model(one_prism("1,2,3,4,5,5,6,6") + "*REFINE\n6,1,2,0,0,0.0,0.0,0\n");
  RefineInterface interface;
  run_both(interface);
  EXPECT_EQ(node_xyz(7), (component_runs::Vec3{0.25, 0, 0.5})) << "layer 1 starts with the middle of 1-5";
  EXPECT_EQ(node_xyz(11), (component_runs::Vec3{0, 0.5, 0})) << "middle of column 1-4";
  EXPECT_EQ(node_xyz(13), (component_runs::Vec3{1, 0.5, 0})) << "middle of column 2-3";
}

}  // namespace refinement_test

namespace refinement_test {

// A block of nx x ny x nz unit hexahedra; node (i, j, k) has ID
// 1 + i + (nx + 1) j + (nx + 1)(ny + 1) k, elements numbered x fastest.
std::string block(int nx, int ny, int nz) {
  std::string deck = "*NODE\n";
  const auto id = [&](int i, int j, int k) { return 1 + i + (nx + 1) * j + (nx + 1) * (ny + 1) * k; };
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i)
        deck += std::to_string(id(i, j, k)) + "," + std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k) + "\n";
  deck += "*ELEMENT_SOLID\n";
  int e = 0;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const int c[8] = {id(i, j, k),     id(i + 1, j, k),     id(i + 1, j + 1, k),     id(i, j + 1, k),
                          id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
        deck += std::to_string(++e) + ",1";
        for (int n : c) deck += "," + std::to_string(n);
        deck += "\n";
      }
  return deck;
}

TEST(RefineAngles, UnitVectorDotRoundedPastOneGivesZero) {
  double u[3] = {-0.9433050469559874, 0.6715302078397394, -0.13446586418989326};
  double length = 0.0;
  normalize3(u, length);
  ASSERT_GT(dot3(u, u), 1.0) << "the fixture rounds past 1";
  EXPECT_EQ(refine_unit_angle(u, u), 0.0);
  const double v[3] = {-u[0], -u[1], -u[2]};
  EXPECT_NEAR(refine_unit_angle(u, v), M_PI, 1e-12);
}

TEST_F(Refinement, BoundaryNodeDirections) {
  // 2 x 2 x 2 block: node 1 a box corner (three 90-degree pairs: the first
  // in the node's face list, -z and -y, wins), 2 the middle of an edge
  // (bottom faces listed first), 14 inside, 23 the middle of the flat top.
  const double r = 1.0 / std::sqrt(2.0), deg = 0.01745328888888889;
  const struct {
    double angle;
    int32_t node;
    double feature;
    std::array<double, 3> direction;
    const char* why;
  } cases[] = {
      {100 * deg, 1, M_PI / 2, {0, -r, -r}, "box corner: the first 90-degree pair"},
      {100 * deg, 2, M_PI / 2, {0, -r, -r}, "90-degree edge within 100 degrees: the bisector"},
      {60 * deg, 2, 0.0, {0, 0, -1}, "90-degree edge beyond 60 degrees: the first normal"},
      {100 * deg, 14, 0.0, {0, 0, 0}, "inside"},
      {100 * deg, 23, 0.0, {0, 0, 1}, "flat top"},
      {100.0, 1, 0.0, {0, 0, 0}, "no angle: no direction"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    start_afresh();
    read_model(block(2, 2, 2));
    const RefineNodeDirections d = refine_node_directions(c.angle);
    EXPECT_NEAR(d.feature_angle[static_cast<size_t>(c.node - 1)], c.feature, 1e-12);
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(d.direction[static_cast<size_t>(c.node - 1)][k], c.direction[k], 1e-12);
  }
}

TEST_F(Refinement, APlateNeighbourFlagsOnlyTheThicknessDirection) {
  read_model(block(3, 3, 1));
  // Element 4 (x 0..1, y 1..2) beside the plate's middle element 5.
  const RefineNodeDirections plate = refine_node_directions(0.0);
  EXPECT_EQ(plate.thin[3], (std::array<int32_t, 3>{0, 0, 1}));
  start_afresh();
  read_model(block(2, 2, 2));
  for (const auto& flags : refine_node_directions(0.0).thin)
    EXPECT_EQ(flags, (std::array<int32_t, 3>{0, 0, 0})) << "a thick block";
  start_afresh();
  read_model(unit_cube());
  EXPECT_EQ(refine_node_directions(0.0).thin[0], (std::array<int32_t, 3>{0, 0, 0})) << "no neighbour";
}

}  // namespace refinement_test

namespace refinement_test {

TEST_F(Refinement, NewNodeOnACurvedBoundaryMovesTowardsTheCircle) {
  // A ring of 18 hexahedra, 20 degrees each, radii 1 and 2, height 1,
  // refined with a 30-degree angle: the outer surface nodes see two faces
  // 20 degrees apart (their direction the radius), so the new node between
  // two of them moves out from the chord by R sin^2(10) cos(10) / 2: from
  // R cos(10) = 1.9696 to R cos(10)(1 + sin^2(10)/2) = 1.9993.
  std::string deck = "*NODE\n";
  const auto id = [](int a, int r, int z) { return 1 + a % 18 + 18 * r + 36 * z; };
  char line[128];
  for (int z = 0; z <= 1; ++z)
    for (int r = 0; r <= 1; ++r)
      for (int a = 0; a < 18; ++a) {
        const double t = a * 20.0 * M_PI / 180.0;
        std::snprintf(line, sizeof line, "%d,%.17g,%.17g,%d\n", id(a, r, z), (1 + r) * std::cos(t), (1 + r) * std::sin(t), z);
        deck += line;
      }
  deck += "*ELEMENT_SOLID\n";
  for (int a = 0; a < 18; ++a) {
    std::snprintf(line, sizeof line, "%d,1,%d,%d,%d,%d,%d,%d,%d,%d\n", a + 1, id(a, 0, 0), id(a, 1, 0), id(a + 1, 1, 0),
                  id(a + 1, 0, 0), id(a, 0, 1), id(a, 1, 1), id(a + 1, 1, 1), id(a + 1, 0, 1));
    deck += line;
  }
  read_model(deck + "*REFINE\n6,1,2,0,0,0.0,30.0,0\n");
  RefineInterface interface;
  run_both(interface);
  const double s = std::sin(10.0 * M_PI / 180.0), c = std::cos(10.0 * M_PI / 180.0);
  int found = 0;
  for (int32_t k = 73; k <= command_count[1]; ++k) {
    const auto p = node_xyz(ia[ip_ikey[1] + k - 1]);
    const double radius = std::hypot(p[0], p[1]);
    if (p[2] != 0.0 || radius < 1.9 || std::fabs(std::atan2(p[1], p[0]) - 10.0 * M_PI / 180.0) > 1e-9) continue;
    EXPECT_NEAR(radius, 2.0 * c * (1.0 + 0.5 * s * s), 1e-12);
    ++found;
  }
  EXPECT_EQ(found, 1);
}

}  // namespace refinement_test
