// Entity selection over a hexahedron (part 11, material 50) and a quadratic
// tetrahedron (part 12, material 60) with their face and edge tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "database/command_codes.h"
#include "input/card_reader.h"
#include "model/geometry/entity_selection.h"
#include "model/geometry/geometry_fixture.h"
#include "state/set_counts.h"
#include "numerics/expression/logical_expressions.h"

namespace {

// Checks which nodes, elements and faces an entity, given as a type and an ID, selects. SetUp
// builds two elements that share no node and lie apart in x, then defines sets, parts, materials,
// boxes and an expression that pick out one or the other, so an expected result is mostly a plain
// node range. The tests hand flag arrays to the selection functions and compare the flagged
// positions. Type and ID can be rewritten by a call, so the tests pass copies and reload them
// between calls.
class EntitySelectionTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    // Hexahedron: nodes 1-8, the unit cube at x 0..1. Tetrahedron: corners
    // 9-12 at x 2..3, mid-side nodes 13-18 on its edges.
    std::vector<double> xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                               0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1,
                               2, 0, 0, 3, 0, 0, 2, 1, 0, 2, 0, 1};
    const int corners[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
    // Nodes 13 to 18 in the order of the pairs; the 8 skips the hexahedron's nodes. Node 13 lies
    // between 9 (2, 0, 0) and 10 (3, 0, 0), at (2.5, 0, 0).
    for (const auto& e : corners)
      for (int d = 0; d < 3; ++d) xyz.push_back(0.5 * (xyz[3 * (8 + e[0]) + d] + xyz[3 * (8 + e[1]) + d]));
    load_mesh(18, {{2, hex_a}, {3, {9, 10, 11, 12, 13, 14, 15, 16, 17, 18}}}, xyz);
    // User IDs are made equal to node indices, so the numbers in the tests serve as both. The
    // inverse map and max_node_uid below must agree with this.
    for (int32_t k = 1; k <= 18; ++k) ia[ip_node_i2u + k - 1] = k;
    std::vector<int32_t> u2i;
    for (int32_t k = 1; k <= 18; ++k) u2i.push_back(k);
    put_i("ip_node_u2i", u2i);
    max_node_uid = 18;
    build_tables();
    put_i("ip_face_ext", std::vector<int32_t>(static_cast<size_t>(n_faces), 1));
    std::vector<double> centres;
    for (int32_t f = 1; f <= n_faces; ++f) {
      // A zero fourth corner marks a triangle; counting it would read a coordinate before the
      // start of the array.
      const int32_t corners_of_face = face(f, 4) == 0 ? 3 : 4;
      for (int d = 0; d < 3; ++d) {
        double c = 0.0;
        for (int k = 1; k <= corners_of_face; ++k) c += ra[ip_node_coord + 3 * (face(f, k) - 1) + d];
        centres.push_back(c / corners_of_face);
      }
    }
    put_r("ip_face_center", centres);
    // Elements refer to parts by index, not by user ID: index 2 is part 12 through ip_part_i2u,
    // and its material index 2 is material 60.
    put_i("ip_hexl_pid", {1});
    put_i("ip_tetq_pid", {2});
    put_i("ip_hexl_fail", {0});
    put_i("ip_tetq_fail", {0});
    n_parts = 2;
    put_i("ip_part_i2u", {11, 12});
    n_materials = 2;
    put_i("ip_mat_i2u", {50, 60});
    put_i("ip_part_matid", {1, 2});
    // Node set 100: the hexahedron's nodes; 101: the tetrahedron's corners.
    put_i("ip_ikey", {100, 1, 2, 3, 4, 5, 6, 7, 8, set_end_marker, 101, 9, 10, 11, 12, set_end_marker},
          command_set_node);
    command_count[command_set_node] = 2;
    // Element set 200: the hexahedron.
    n_element_sets = 1;
    put_i("ip_element_set_id", {200});
    // The pointers 1 and 2 delimit a single member, and that member takes two integers: element 1
    // of family 2.
    put_i("ip_element_set_ptr", {1, 2});
    put_i("ip_element_set_list", {1, 2});
    // Part set 300: part 12.
    n_part_sets = 1;
    command_count[11] = 1;
    geometry_part_sets_built = 1;
    put_i("ip_part_set_id", {300});
    put_i("ip_part_set_ptr", {1, 2});
    // The list holds the user ID 12, not the part index 2.
    put_i("ip_part_set_list", {12});
    // Geometry 1: x up to 1.5 (the hexahedron); 10 the same; 11: x up to
    // 0.4. Geometry sets 400 {1}, 500 {10, -11}, 501 {-11, 10}.
    add_geometry(1, geometry_box, {-1, -1, -1, 1.5, 2, 2});
    add_geometry(10, geometry_box, {-1, -1, -1, 1.5, 2, 2});
    add_geometry(11, geometry_box, {-1, -1, -1, 0.4, 2, 2});
    put_i("ip_ikey", {400, 1, set_end_marker, 500, 10, -11, set_end_marker, 501, -11, 10, set_end_marker},
          91);
    command_count[91] = 3;
    logical_expression_entries = {{5, "P12"}};
  }
  // These globals are not covered by the base fixture's clear_counts, so they are reset here to
  // keep the sets out of later tests.
  void TearDown() override {
    logical_expression_entries.clear();
    n_element_sets = n_part_sets = geometry_part_sets_built = 0;
    GeometryTest::TearDown();
  }

  static std::vector<int32_t> range(int32_t first, int32_t last) {
    std::vector<int32_t> v;
    for (int32_t k = first; k <= last; ++k) v.push_back(k);
    return v;
  }
  // One corner is enough to tell the owner, since the two elements have no node in common.
  std::vector<int32_t> hex_faces() const {
    std::vector<int32_t> v;
    for (int32_t f = 1; f <= n_faces; ++f)
      if (face(f, 1) <= 8) v.push_back(f);
    return v;
  }
  std::vector<int32_t> tet_faces() const {
    std::vector<int32_t> v;
    for (int32_t f = 1; f <= n_faces; ++f)
      if (face(f, 1) > 8) v.push_back(f);
    return v;
  }
};

TEST_F(EntitySelectionTest, TypeByOperationTable) {
  const std::vector<int32_t> none, hex = range(1, 8), tet = range(9, 18), all = range(1, 18);
  struct Case {
    int32_t type, id;
    std::vector<int32_t> nodes;    // mark_entity_nodes
    int32_t type_after;            // the type after mark_entity_nodes (command code 0)
    std::vector<int32_t> midside;  // mark_entity_nodes_midside
    int32_t hex_selected;          // select_entity_elements, family hexl
    int32_t tet_selected;          // select_entity_elements, family tetq
    std::vector<int32_t> faces;    // entity_faces
    const char* why;
  };
  // The boxes of geometries 1 and 10 end at x = 1.5, between the hexahedron (x up to 1) and the
  // tetrahedron (x from 2), so they take nodes 1 to 8 and no others.
  const Case cases[] = {
      {0, 3, {3}, 0, {3}, 0, 0, none, "node"},
      {1, 100, hex, 1, hex, 1, 0, hex_faces(), "node set"},
      {1, 101, {9, 10, 11, 12}, 1, tet, 0, 1, tet_faces(),
       "corner-only node set: mid-side nodes completed; faces by their corners"},
      {2, 50, hex, 2, none, 0, 0, none, "material"},
      {3, 1, none, -1, none, 0, 0, none, "face set: invalid for node marking"},
      {4, 1, none, -1, none, 0, 0, none, "element: invalid for node marking"},
      {5, 200, hex, 5, hex, 1, 0, none, "element set: its members are selected"},
      {6, 11, hex, 6, hex, 1, 0, hex_faces(), "part"},
      {7, 300, tet, 7, tet, 0, 1, tet_faces(), "part set"},
      {7, -100, all, 7, all, 1, 1, [this] {
         // Built at run time because n_faces is known only after SetUp.
         std::vector<int32_t> v;
         for (int32_t f = 1; f <= n_faces; ++f) v.push_back(f);
         return v;
       }(), "all parts"},
      {8, 400, hex, 8, none, 0, 0, hex_faces(), "geometry set"},
      {9, 1, hex, 9, none, 0, 0, hex_faces(), "geometry: faces by their centres"},
      {10, 5, tet, 10, none, 0, 0, none, "logical expression"},
      {100, 0, all, 100, none, 0, 0, none, "all nodes"},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> flags(18, 0);
    int32_t type = c.type, id = c.id;
    // With command code 0 an invalid type comes back as -1 instead of stopping the run, which lets
    // types 3 and 4 share this loop.
    mark_entity_nodes(flags, type, id, 0);
    EXPECT_EQ(flagged(flags, 18), c.nodes) << c.why;
    EXPECT_EQ(type, c.type_after) << c.why;

    flags.assign(18, 0);
    id = c.id;
    mark_entity_nodes_midside(c.type, id, flags, 0);
    EXPECT_EQ(flagged(flags, 18), c.midside) << c.why << " (midside)";

    // Starts at 7, neither 0 nor 1, so a flag that the call leaves unwritten shows up as a
    // failure.
    std::vector<int32_t> hexl = {7}, tetq = {7};
    select_entity_elements(c.type, c.id, 2, hexl, 0);
    select_entity_elements(c.type, c.id, 3, tetq, 0);
    EXPECT_EQ(hexl[0], c.hex_selected) << c.why << " (hexl, every flag written)";
    EXPECT_EQ(tetq[0], c.tet_selected) << c.why << " (tetq)";

    std::vector<int32_t> faces(static_cast<size_t>(n_faces), 0);
    id = c.id;
    entity_faces(faces, c.type, id, 0);
    EXPECT_EQ(flagged(faces, static_cast<size_t>(n_faces)), c.faces) << c.why << " (faces)";
  }
}

// An unknown ID is handed back as -1 and nothing is flagged, so the caller can detect it. A
// nonzero command code, 20 below, stops the run for the invalid type and names the command.
TEST_F(EntitySelectionTest, UnknownIdsUnderCommandCodeZero) {
  struct Case {
    int32_t type, id;
    const char* why;
  };
  const Case cases[] = {{0, 99, "node"}, {1, 99, "node set"}, {6, 99, "part"},
                        {7, 99, "part set"}, {8, 99, "geometry set"}, {9, 99, "geometry"}};
  for (const Case& c : cases) {
    std::vector<int32_t> flags(18, 0);
    int32_t type = c.type, id = c.id;
    mark_entity_nodes(flags, type, id, 0);
    EXPECT_EQ(id, -1) << c.why;
    EXPECT_TRUE(flagged(flags, 18).empty()) << c.why;
  }
  std::vector<int32_t> flags(18, 0);
  int32_t type = 3, id = 1;
  EXPECT_DB_STOP(mark_entity_nodes(flags, type, id, 20), "BC_MOTION(.|\n)*Invalid entity type");
}

TEST_F(EntitySelectionTest, GeometrySetMembersAddAndRemoveInOrder) {
  std::vector<int32_t> flags(18, 0);
  flags[8] = 1;  // node 9, selected before the call
  int32_t type = 8, id = 500;
  // Members act in order: 10 flags nodes 1 to 8, then -11 clears those with x up to 0.4, which are
  // 1, 4, 5 and 8. Node 9 at x = 2 is outside both boxes and keeps its flag.
  mark_entity_nodes(flags, type, id, 0);
  EXPECT_EQ(flagged(flags, 18), (std::vector<int32_t>{2, 3, 6, 7, 9}))
      << "(10, -11): inside 10 and not inside 11; the earlier selection stays";
  flags.assign(18, 0);
  id = 501;
  // Here the removal comes first and finds nothing to clear, so 10 then flags all eight nodes.
  mark_entity_nodes(flags, type, id, 0);
  EXPECT_EQ(flagged(flags, 18), range(1, 8)) << "(-11, 10): everything inside 10";

  flags.assign(18, 0);
  id = 500;
  set_geometry_nodes(id, flags, 0);
  EXPECT_EQ(flagged(flags, 18), (std::vector<int32_t>{2, 3, 6, 7}));
  std::vector<int32_t> faces(static_cast<size_t>(n_faces), 0);
  entity_faces(faces, 8, id, 0);
  for (const int32_t f : flagged(faces, static_cast<size_t>(n_faces)))
    EXPECT_GT(ra[ip_face_center + 3 * (f - 1)], 0.4) << "face " << f << " lies beyond x 0.4";
  // Faces go by their centres: the four sides around the x axis have theirs at x = 0.5 and the
  // face in x = 1 at 1, all beyond 0.4. The one at x = 0 is removed, leaving 5 of 6.
  EXPECT_EQ(flagged(faces, static_cast<size_t>(n_faces)).size(), 5u) << "all but the face in x = 0";
}

TEST_F(EntitySelectionTest, LogicalExpressionKeepsTheCallersFlags) {
  std::vector<int32_t> flags(18, 0);
  // Node 1 is outside part 12, so its flag can survive only if the expression adds to the array
  // rather than rewriting it.
  flags[0] = 1;
  int32_t type = 10, id = 5;
  mark_entity_nodes(flags, type, id, 0);
  std::vector<int32_t> expected = {1};
  for (int32_t k = 9; k <= 18; ++k) expected.push_back(k);
  EXPECT_EQ(flagged(flags, 18), expected);
}

}  // namespace
