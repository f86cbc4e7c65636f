// The split set-up of quadratic and cubic elements: the higher-order nodes
// that the mesh build makes for each element of a split pair coincide and
// are grouped like the corners, and a higher-order face paired with a
// lower-order face across a possible crack keeps its extra nodes on the
// straight edges and the flat face of its corners (tie weights).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/element_topology.h"
#include "database/face_queries.h"
#include "database/work_arrays.h"
#include "splitting/split_fixture.h"
#include "model/parts/part_tables.h"
#include "model/setup/setup_phases.h"
#include "state/mesh_counts.h"
#include "state/split_counts.h"

namespace split_higher_order_test {

// A tetrahedron above z = 0 and one below share the face (1, 2, 3); two unit
// hexahedra share the face x = 1.
constexpr const char* tet_nodes = "*NODE\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n5,0,0,-1\n";
constexpr const char* hex_nodes =
    "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,1\n6,1,0,1\n7,1,1,1\n8,0,1,1\n9,2,0,0\n10,2,1,0\n"
    "11,2,0,1\n12,2,1,1\n";
const std::vector<int> upper_tet = {1, 2, 3, 4}, lower_tet = {1, 3, 2, 5};
const std::vector<int> left_hex = {1, 2, 3, 4, 5, 6, 7, 8}, right_hex = {2, 9, 10, 3, 6, 11, 12, 7};

// One element of a keyword: its corners, the rest of its node count left 0
// (made by the mesh build), ten nodes to a card.
std::string element(const char* keyword, int id, const std::vector<int>& corners, int nodes) {
  std::string s = std::string(keyword) + "\n" + std::to_string(id) + ", 1\n";
  for (int k = 0; k < nodes; ++k) {
    s += std::to_string(k < static_cast<int>(corners.size()) ? corners[k] : 0);
    s += (k % 10 == 9 || k == nodes - 1) ? "\n" : ", ";
  }
  return s;
}
std::string linear(const char* keyword, int id, const std::vector<int>& corners) {
  std::string s = std::string(keyword) + "\n" + std::to_string(id) + ", 1";
  for (int c : corners) s += ", " + std::to_string(c);
  return s + "\n";
}

class SplitHigherOrder : public SplitModelTest {
 protected:
  void start_afresh() {
    TearDown();
    SetUp();
  }
  // The mesh with a splitting elastic material, set up to the surface
  // topology, or on to the tie resolution.
  void build(const std::string& mesh, bool ties = false) {
    build_split_model(mesh + "*PART\n1,1\n*MAT_ELASTIC\n1,7800,2e11,0.3\n");
    if (!ties) return;
    setup_geometry_springs_ties();
    setup_initial_states();
    setup_tie_resolution();
  }
  static int32_t field(int64_t record, int32_t k) { return ia[ip_split_list + 12 * (record - 1) + k - 1]; }
  static const double* x(int32_t node) { return ra + ip_node_coord + 3 * int64_t{node - 1}; }
};

TEST_F(SplitHigherOrder, CoincidentHigherOrderNodesOfSplitPairsAreGrouped) {
  struct Case {
    const char* what;
    std::string mesh;
    // Corner groups (node duplication), groups of made nodes (shared edge
    // and face nodes of the common face), records: 2 per group.
    int32_t corner_groups, made_groups;
  };
  const Case cases[] = {
      {"quadratic tetrahedra: 3 corners, 3 edge nodes", std::string(tet_nodes) +
           element("*ELEMENT_QTET", 1, upper_tet, 10) + element("*ELEMENT_QTET", 2, lower_tet, 10), 3, 3},
      {"quadratic hexahedra: 4 corners, 4 edge nodes, 1 face centre", std::string(hex_nodes) +
           element("*ELEMENT_QHEX", 1, left_hex, 27) + element("*ELEMENT_QHEX", 2, right_hex, 27), 4, 5},
      {"cubic tetrahedra: 3 corners, 3 x 2 edge nodes, 1 face centre", std::string(tet_nodes) +
           element("*ELEMENT_CTET", 1, upper_tet, 20) + element("*ELEMENT_CTET", 2, lower_tet, 20), 3, 7},
      {"cubic hexahedra: 4 corners, 4 x 2 edge nodes, 4 face nodes", std::string(hex_nodes) +
           element("*ELEMENT_CHEX", 1, left_hex, 64) + element("*ELEMENT_CHEX", 2, right_hex, 64), 4, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.mesh);
    ASSERT_EQ(n_split_groups, c.corner_groups + c.made_groups);
    EXPECT_EQ(ia[ip_split_ptr + n_split_groups] - 1, 2 * n_split_groups);
    for (int32_t g = 1; g <= n_split_groups; ++g) {
      const int32_t first = ia[ip_split_ptr + g - 1];
      ASSERT_EQ(ia[ip_split_ptr + g] - first, 2) << "group " << g;
      const int32_t a = field(first, 1), b = field(first + 1, 1);
      EXPECT_NE(field(first, 4), field(first + 1, 4)) << "one copy for each element";
      for (int32_t r = first; r <= first + 1; ++r) {
        EXPECT_EQ(field(r, 2), 1);
        EXPECT_EQ(ia[ip_split_n2g + 2 * (field(r, 1) - 1)], r);
        EXPECT_EQ(ia[ip_split_n2g + 2 * (field(r, 1) - 1) + 1], g);
        // Field 4 is the owning element, and it holds the node.
        bool holds = false;
        for (int32_t k = 1; k <= family_node_count(field(r, 5)); ++k)
          holds = holds || element_node(field(r, 4), field(r, 5), k) == field(r, 1);
        EXPECT_TRUE(holds) << "record " << r;
        EXPECT_GT(field(r, 7), 0) << "a face of the element holds the node";
      }
      EXPECT_EQ(ia[ip_node_type + a - 1], ia[ip_node_type + b - 1]);
      for (int d = 0; d < 3; ++d) EXPECT_EQ(x(a)[d], x(b)[d]) << "the copies coincide";
      const bool made = g > c.corner_groups;
      // Groups of made nodes carry no failure type; their nodes are no
      // corners (field 6 0).
      EXPECT_EQ(ia[ip_split_idata + 10 * (g - 1) + 1], made ? 0 : 5) << "group " << g;
      EXPECT_EQ(ia[ip_node_type + a - 1] != 1, made);
      if (made) {
        EXPECT_EQ(field(first, 6), 0);
      }
    }
    start_afresh();
  }
}

TEST_F(SplitHigherOrder, ListedHigherOrderNodesAreDuplicatedInTheKeywordData) {
  // The quadratic pair with every node listed: node duplication copies the
  // 3 shared edge nodes itself, nothing is left to group afterwards.
  const std::string mesh =
      "*NODE\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n5,0,0,-1\n6,0.5,0,0\n7,0.5,0.5,0\n8,0,0.5,0\n"
      "9,0,0,0.5\n10,0.5,0,0.5\n11,0,0.5,0.5\n12,0,0,-0.5\n13,0,0.5,-0.5\n14,0.5,0,-0.5\n"
      "*ELEMENT_QTET\n1, 1\n1, 2, 3, 4, 6, 7, 8, 9, 10, 11\n2, 1\n1, 3, 2, 5, 8, 7, 6, 12, 13, 14\n";
  build(mesh);
  EXPECT_EQ(n_split_groups, 6);
  for (int32_t g = 1; g <= n_split_groups; ++g) EXPECT_EQ(ia[ip_split_idata + 10 * (g - 1) + 1], 5);
}

TEST_F(SplitHigherOrder, HigherOrderFacesPairedWithLinearFacesFollowTheirCorners) {
  struct Case {
    const char* what;
    std::string mesh;
    int32_t face_type, tied_nodes;
  };
  const Case cases[] = {
      {"6-node triangle on a 3-node one", std::string(tet_nodes) + element("*ELEMENT_QTET", 1, upper_tet, 10) +
                                              linear("*ELEMENT_LTET", 2, lower_tet), 3, 3},
      {"9-node quadrilateral on a 4-node one", std::string(hex_nodes) +
           element("*ELEMENT_QHEX", 1, left_hex, 27) + linear("*ELEMENT_LHEX", 2, right_hex), 4, 5},
      {"10-node triangle on a 3-node one", std::string(tet_nodes) + element("*ELEMENT_CTET", 1, upper_tet, 20) +
                                               linear("*ELEMENT_LTET", 2, lower_tet), 5, 7},
      {"16-node quadrilateral on a 4-node one", std::string(hex_nodes) +
           element("*ELEMENT_CHEX", 1, left_hex, 64) + linear("*ELEMENT_LHEX", 2, right_hex), 6, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.mesh, true);
    int32_t tied_faces = 0;
    for (int32_t f = 1; f <= n_faces; ++f) {
      const int32_t partner = ia[ip_split_face_neigh + f - 1];
      if (partner == 0 || face_type(partner) >= face_type(f)) continue;
      ++tied_faces;
      EXPECT_EQ(face_type(f), c.face_type);
      int32_t nodes[max_face_nodes];
      face_nodes(f, nodes);
      const int32_t extras = face_type_extra_node_count(face_type(f)), corners = face_type(f) % 2 == 1 ? 3 : 4;
      ASSERT_EQ(extras, c.tied_nodes);
      for (int32_t k = 0; k < extras; ++k) {
        const int32_t h = nodes[corners + k];
        // The node's list now reaches only the face's corners, with weights
        // that place it where it stands on the straight edge or flat face.
        double sum = 0.0, at[3] = {0.0, 0.0, 0.0};
        for (int32_t p = ia[ip_icon1 + h - 1]; p < ia[ip_icon1 + h]; ++p) {
          const double w = ra[ip_rcon2 + p - 1];
          const int32_t m = ia[ip_icon2 + p - 1];
          if (w == 0.0) continue;
          bool corner = false;
          for (int32_t i = 0; i < corners; ++i) corner = corner || nodes[i] == m;
          EXPECT_TRUE(corner) << "node " << h << " leans on node " << m;
          sum += w;
          for (int d = 0; d < 3; ++d) at[d] += w * x(m)[d];
        }
        EXPECT_NEAR(sum, 1.0, 1e-12) << "node " << h;
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(at[d], x(h)[d], 1e-12) << "node " << h;
      }
    }
    EXPECT_EQ(tied_faces, 1);
    start_afresh();
  }
}

}  // namespace split_higher_order_test
