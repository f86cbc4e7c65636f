// The crack decisions on small meshes built through the set-up phases, with
// the damage, strains and stresses of the records set by hand: the plane a
// tetrahedral star splits on, the records that never split or are rejected,
// the direct detachment of the mixed failure type, the crack front of type 5,
// the nearly detached hexahedron, the renumbering of copies, the hexahedral
// octants and the higher-order nodes of an opened face.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "database/element_queries.h"
#include "database/face_queries.h"
#include "database/integration_point_state.h"
#include "database/work_arrays.h"
#include "geometry_update/exterior_surface.h"
#include "maths/ip_shape_tables.h"
#include "materials/material_state.h"
#include "model/mesh/element_maps.h"
#include "model/model_fixture.h"
#include "model/parts/part_tables.h"
#include "model/setup/setup_phases.h"
#include "splitting/split_planes.h"
#include "splitting/split_records.h"
#include "splitting/split_step.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"
#include "state/split_counts.h"

namespace {

using namespace split_records;

// Eight linear tetrahedra around node 1 at the origin, one per octant, with
// corners on the axes (nodes 2 to 7: +x, -x, +y, -y, +z, -z). Part 2 holds
// the tetrahedra on the -x side when two_parts is set. With upper_only only
// the four tetrahedra with z > 0 are made.
std::string star(bool two_parts = false, bool upper_only = false) {
  std::ostringstream s;
  s << "*NODE\n1,0,0,0\n2,1,0,0\n3,-1,0,0\n4,0,1,0\n5,0,-1,0\n6,0,0,1\n7,0,0,-1\n*ELEMENT_LTET\n";
  int e = 0;
  for (int sx : {1, -1})
    for (int sy : {1, -1})
      for (int sz : {1, -1}) {
        if (upper_only && sz < 0) continue;
        int a = sx > 0 ? 2 : 3, b = sy > 0 ? 4 : 5, c = sz > 0 ? 6 : 7;
        if (sx * sy * sz < 0) std::swap(a, b);  // positive volume
        s << ++e << ", " << (two_parts && sx < 0 ? 2 : 1) << ", 1, " << a << ", " << b << ", " << c << "\n";
      }
  s << "*PART\n1,1\n*PART\n2,2\n*MAT_ELASTIC\n1,7800,2e11,0.3\n*MAT_ELASTIC\n2,7800,2e11,0.3\n";
  return s.str();
}

// n x m x 1 unit hexahedra.
std::string plate(int n, int m, int layers = 1) {
  std::ostringstream s;
  s << "*NODE\n";
  auto id = [&](int i, int j, int k) { return 1 + i + (n + 1) * (j + (m + 1) * k); };
  for (int k = 0; k <= layers; ++k)
    for (int j = 0; j <= m; ++j)
      for (int i = 0; i <= n; ++i) s << id(i, j, k) << "," << i << "," << j << "," << k << "\n";
  s << "*ELEMENT_SOLID\n";
  int e = 0;
  for (int k = 0; k < layers; ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < n; ++i)
        s << ++e << ",1," << id(i, j, k) << "," << id(i + 1, j, k) << "," << id(i + 1, j + 1, k) << "," << id(i, j + 1, k)
          << "," << id(i, j, k + 1) << "," << id(i + 1, j, k + 1) << "," << id(i + 1, j + 1, k + 1) << ","
          << id(i, j + 1, k + 1) << "\n";
  s << "*PART\n1,1\n*PART\n2,2\n*MAT_ELASTIC\n1,7800,2e11,0.3\n*MAT_ELASTIC\n2,7800,2e11,0.3\n";
  return s.str();
}

class CrackDecisions : public ModelDeckTest {
 protected:
  void TearDown() override {
    n_split_groups = 0;
    splitting_active = cohesive_active = 0;
    split_mode_mixed = 0;
    sim_time = 0.0;
    ModelDeckTest::TearDown();
  }
  // Reads the mesh, gives both materials the failure type, and runs the
  // set-up phases through the surface flags of the split records.
  void build(const std::string& mesh, int32_t failure_type) {
    read(mesh);
    setup_element_counts();
    build_part_tables();
    for (int32_t m = 0; m < 2; ++m) ra[ip_mat_parm + 100 * m + 80] = failure_type;
    find_max_element_user_id();
    setup_node_check_and_split_parts();
    setup_node_storage();
    setup_element_connectivity();
    setup_element_segments();
    setup_element_sorting();
    setup_element_state_segments();
    setup_faces_and_edges();
    setup_mesh_check_and_rebar();
    setup_higher_order_nodes();
    setup_surface_topology();
    // The one point of a linear tetrahedron at its centroid.
    for (double& w : ip_shape_value_tables.tetl) w = 0.25;
    // A step of a running model: the set-up fixes the levels at time 0.
    sim_time = 1e-6;
  }
  // The group of the given size (the first one).
  static int32_t group_of_size(int64_t size) {
    for (int32_t g = 1; g <= n_split_groups; ++g)
      if (last(g) - first(g) + 1 == size) return g;
    return 0;
  }
  // Damage d on every record of group g and the group marked as reached.
  static void damage_group(int32_t g, double d) {
    for (int64_t r = first(g); r <= last(g); ++r) damage(r) = d;
    group_field(g, 8) = 1;
  }
  static void stretch_every_tetrahedron(const double n[3], double amount) {
    double F[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) F[i + 3 * j] = (i == j ? 1.0 : 0.0) + amount * n[i] * n[j];
    for (int32_t e = 1; e <= element_count[1]; ++e) element_ip_deformation_gradient_set(e, 1, 1, F);
  }
  static double point_x(int64_t r, int axis = 0) {
    int32_t e = field(r, 4), f = field(r, 5), p = field(r, 6);
    double x[3];
    IP_COORD(&e, &f, &p, x);
    return x[axis];
  }
  static std::vector<int32_t> copies(int32_t g) {
    std::vector<int32_t> c;
    for (int64_t r = first(g); r <= last(g); ++r) c.push_back(field(r, 2));
    return c;
  }
  static std::vector<int32_t> levels(int32_t g) {
    std::vector<int32_t> c;
    for (int64_t r = first(g); r <= last(g); ++r) c.push_back(field(r, 3));
    return c;
  }
};

TEST_F(CrackDecisions, StarUnderUniaxialStretchSplitsOnThePlaneNormalToIt) {
  build(star(), 2);
  const int32_t g = group_of_size(8);
  ASSERT_GT(g, 0);
  damage_group(g, 1.5);
  const double x[3] = {1.0, 0.0, 0.0};
  stretch_every_tetrahedron(x, 0.1);
  split_cracked_nodes();
  EXPECT_EQ(split_happened, 1);
  EXPECT_EQ(group_field(g, 1), 2);
  for (int64_t r = first(g); r <= last(g); ++r) {
    // The negative side of the plane x = 0 moves to the new copy.
    EXPECT_EQ(field(r, 2), point_x(r) < 0.0 ? 2 : 1) << "record " << r;
    EXPECT_EQ(field(r, 3), 1) << "every record took part in the decision";
  }
  // The faces between the sides are open on both sides and stay exterior
  // when the surface is rebuilt; no face inside a side opened.
  int32_t opened = 0;
  for (int64_t r = first(g); r <= last(g); ++r)
    for (int32_t k = 7; k <= 9; ++k) {
      const int32_t face = field(r, k), pair = face != 0 ? face_pair(face) : 0;
      if (pair == 0) continue;
      int64_t other = 0;
      for (int64_t s = first(g); s <= last(g); ++s)
        if (field(s, 7) == pair || field(s, 8) == pair || field(s, 9) == pair) other = s;
      const bool across = other != 0 && field(other, 2) != field(r, 2);
      EXPECT_EQ(face_open(face), across ? 1 : 0) << "face " << face;
      opened += across ? 1 : 0;
    }
  EXPECT_EQ(opened, 8) << "four faces on the plane x = 0, each seen from both sides";
  rebuild_exterior_surface();
  for (int64_t r = first(g); r <= last(g); ++r)
    for (int32_t k = 7; k <= 9; ++k) {
      const int32_t face = field(r, k);
      if (face != 0 && face_pair(face) != 0 && face_open(face) != 0) {
        EXPECT_EQ(face_open(face), 1) << face;
      }
    }
}

TEST_F(CrackDecisions, WithNothingOnTheNegativeSideTheMostNegativeRecordMoves) {
  build(star(false, true), 2);
  const int32_t g = group_of_size(4);
  ASSERT_GT(g, 0);
  damage_group(g, 1.5);
  // Mostly along z, tilted towards +x: every point lies on the positive side.
  double n[3] = {0.3, 0.0, 1.0};
  const double length = std::sqrt(n[0] * n[0] + n[2] * n[2]);
  n[0] /= length;
  n[2] /= length;
  stretch_every_tetrahedron(n, 0.1);
  split_cracked_nodes();
  int32_t moved = 0;
  for (int64_t r = first(g); r <= last(g); ++r)
    if (field(r, 2) == 2) {
      ++moved;
      EXPECT_LT(point_x(r), 0.0) << "the most negative records lie at -x";
    }
  EXPECT_EQ(moved, 1);
}

TEST_F(CrackDecisions, CandidatesThatDoNotSplit) {
  struct Case {
    const char* name;
    bool two_parts, upper_only;
    int32_t failure_type;  // group field 2
  };
  for (const Case c : {Case{"a lone record in its copy", false, false, 2},
                       Case{"a plane cutting no face (alignment below 0.15)", false, true, 2},
                       Case{"a forbidden material interface", true, false, -2}}) {
    SCOPED_TRACE(c.name);
    build(star(c.two_parts, c.upper_only), 2);
    const int32_t g = group_of_size(c.upper_only ? 4 : 8);
    ASSERT_GT(g, 0);
    for (int64_t r = first(g); r <= last(g); ++r) group_field(g, 2) = c.failure_type;
    damage_group(g, 1.5);
    const std::string name = c.name;
    const bool lone = name.rfind("a lone", 0) == 0;
    if (lone) {
      // The first record alone in copy 2, far beyond its raised level; the
      // others below theirs.
      for (int64_t r = first(g); r <= last(g); ++r) {
        field(r, 2) = r == first(g) ? 2 : 1;
        damage(r) = r == first(g) ? 5.0 : 0.5;
      }
      group_field(g, 1) = 2;
    }
    const double axis[3] = {c.upper_only ? 0.0 : 1.0, 0.0, c.upper_only ? 1.0 : 0.0};
    stretch_every_tetrahedron(axis, 0.1);
    const std::vector<int32_t> before = copies(g);
    split_cracked_nodes();
    EXPECT_EQ(copies(g), before);
    EXPECT_EQ(split_happened, 0);
    // A rejected interface split keeps the levels it raised.
    const int32_t level = c.failure_type < 0 ? 1 : 0;
    EXPECT_EQ(levels(g), std::vector<int32_t>(before.size(), level));
    for (int32_t f = 1; f <= n_faces; ++f)
      if (face_pair(f) != 0) {
        EXPECT_EQ(face_open(f), 0);
      }
    TearDown();
    SetUp();
  }
}

TEST_F(CrackDecisions, MixedTypeDetachesAHeavilyDamagedRecordAlone) {
  split_mode_mixed = 1;
  build(star(), 4);
  const int32_t g = group_of_size(8);
  ASSERT_GT(g, 0);
  damage_group(g, 0.5);
  damage(first(g) + 2) = 2.5;
  split_cracked_nodes();
  for (int64_t r = first(g); r <= last(g); ++r) {
    const bool candidate = r == first(g) + 2;
    EXPECT_EQ(field(r, 2), candidate ? 2 : 1);
    EXPECT_EQ(field(r, 3), candidate ? 0 : 1);
    if (candidate) {
      EXPECT_EQ(damage(r), 0.0);
    }
  }
}

TEST_F(CrackDecisions, TypeFiveLeavesTheRecordsBehindTheFrontInPlace) {
  build(star(), 5);
  const int32_t g = group_of_size(8);
  ASSERT_GT(g, 0);
  damage_group(g, 1.5);
  const double stress[6] = {1e8, 0, 0, 0, 0, 0};
  for (int32_t e = 1; e <= element_count[1]; ++e) element_ip_stress_set(e, 1, 1, stress);
  // On the crack front, running towards +x.
  for (int64_t r = first(g); r <= last(g); ++r) field(r, 10) = 1;
  float* q = crack_direction(representative(field(first(g), 1)));
  q[0] = 2.0f;
  q[3] = 2.0f;
  split_cracked_nodes();
  int32_t moved = 0;
  for (int64_t r = first(g); r <= last(g); ++r) {
    EXPECT_EQ(field(r, 3), 1);
    if (point_x(r) < 0.0) {
      EXPECT_EQ(field(r, 2), 1) << "behind the front: d . q below -0.1";
    }
    moved += field(r, 2) == 2 ? 1 : 0;
  }
  // Only records ahead of the front moved.
  EXPECT_GE(moved, 1);
  EXPECT_EQ(split_happened, 1);
}

TEST_F(CrackDecisions, HexahedronOpenOnTwoPairsOfOppositeFacesIsMarkedForTheMixedType) {
  build(plate(3, 3), 4);
  // The centre element (5) opens its four faces towards its neighbours.
  for (int32_t k = 1; k <= 6; ++k) {
    const int32_t face = element_face(k, 5, 2);
    if (face_pair(face) == 0) continue;
    face_open(face) = 1;
    face_open(face_pair(face)) = 1;
  }
  mark_nearly_detached_elements();
  const int64_t records = int64_t{ia[ip_split_ptr + n_split_groups]} - 1;
  int32_t marked = 0;
  for (int64_t r = 1; r <= records; ++r) {
    EXPECT_EQ(damage(r), field(r, 4) == 5 ? 12345.0 : 0.0) << "record " << r << " of element " << field(r, 4);
    marked += damage(r) == 12345.0 ? 1 : 0;
  }
  EXPECT_EQ(marked, 8);
}

TEST_F(CrackDecisions, SplitStepKeepsMomentumAndForceAndRenumbersCopies) {
  build(star(), 2);
  const int32_t g = group_of_size(8);
  ASSERT_GT(g, 0);
  damage_group(g, 1.5);
  const double x[3] = {1.0, 0.0, 0.0};
  stretch_every_tetrahedron(x, 0.1);
  // A group of four glued in copy 3: the renumbering makes it copy 1.
  const int32_t other = group_of_size(4);
  ASSERT_GT(other, 0);
  for (int64_t r = first(other); r <= last(other); ++r) field(r, 2) = 3;
  group_field(other, 1) = 3;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> mass(static_cast<size_t>(n_nodes));
  for (double& m : mass) m = 1.0 + 0.5 * value(random);
  double P0[3] = {}, F0[3] = {};
  for (int32_t n = 1; n <= n_nodes; ++n)
    for (int d = 0; d < 3; ++d) {
      ra[ip_node_velo + 3 * (n - 1) + d] = value(random);
      ra[ip_node_force + 3 * (n - 1) + d] = value(random);
      P0[d] += mass[static_cast<size_t>(n - 1)] * ra[ip_node_velo + 3 * (n - 1) + d];
      F0[d] += ra[ip_node_force + 3 * (n - 1) + d];
    }
  split_damage_and_cracks(mass.data());
  double P[3] = {}, F[3] = {};
  for (int32_t n = 1; n <= n_nodes; ++n)
    for (int d = 0; d < 3; ++d) {
      P[d] += mass[static_cast<size_t>(n - 1)] * ra[ip_node_velo + 3 * (n - 1) + d];
      F[d] += ra[ip_node_force + 3 * (n - 1) + d];
    }
  for (int d = 0; d < 3; ++d) {
    EXPECT_NEAR(P[d], P0[d], 1e-12);
    EXPECT_NEAR(F[d], F0[d], 1e-12);
  }
  EXPECT_EQ(copies(other), std::vector<int32_t>(4, 1));
  EXPECT_EQ(group_field(other, 1), 1);
  EXPECT_EQ(group_field(g, 1), 2);
  // The split node is still tied in the step of its split: its two copies
  // leave it with one velocity.
  const double* v0 = ra + ip_node_velo + 3 * (field(first(g), 1) - 1);
  for (int64_t r = first(g); r <= last(g); ++r)
    for (int d = 0; d < 3; ++d) EXPECT_DOUBLE_EQ(ra[ip_node_velo + 3 * (field(r, 1) - 1) + d], v0[d]);
}

// The 2 x 2 x 2 block: the centre group's eight records are the octants.
class HexOctants : public CrackDecisions {
 protected:
  void SetUp() override {
    CrackDecisions::SetUp();
    build(plate(2, 2, 2), 2);
    g_ = group_of_size(8);
    ASSERT_GT(g_, 0);
  }
  // Opens the inner face between octants a and b (both sides).
  void open(int a, int b) {
    const int64_t ra_ = first(g_) + a - 1, rb = first(g_) + b - 1;
    for (int32_t i = 7; i <= 9; ++i) {
      const int32_t face = field(ra_, i);
      if (face == 0 || face_pair(face) == 0) continue;
      for (int32_t j = 7; j <= 9; ++j)
        if (field(rb, j) == face_pair(face)) {
          face_open(face) = face_open(face_pair(face)) = 1;
          return;
        }
    }
    FAIL() << "no face between octants " << a << " and " << b;
  }
  void assign(const std::vector<int32_t>& c) {
    for (int k = 0; k < 8; ++k) field(first(g_) + k, 2) = c[static_cast<size_t>(k)];
    group_field(g_, 1) = 2;
  }
  int32_t g_ = 0;
};

TEST_F(HexOctants, NothingOpenKeepsTheSplit) {
  assign({2, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_TRUE(snap_split_to_hex_planes(g_, 1, 2));
  EXPECT_EQ(copies(g_), (std::vector<int32_t>{2, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(HexOctants, PlaneOneOpenGivesTheHalfSpaceOfBitZero) {
  for (auto [a, b] : {std::pair{1, 2}, {3, 4}, {5, 6}, {7, 8}}) open(a, b);
  assign({2, 1, 1, 1, 1, 1, 1, 2});
  EXPECT_TRUE(snap_split_to_hex_planes(g_, 1, 2));
  EXPECT_EQ(copies(g_), (std::vector<int32_t>{1, 2, 1, 2, 1, 2, 1, 2}));
}

TEST_F(HexOctants, NoConsistentAssignmentRejectsTheSplit) {
  // Octant 1's three faces and one more face in each plane crack half-axes
  // 1, 3 and 5: octants 2 to 7 must share one copy.
  for (auto [a, b] : {std::pair{1, 2}, {1, 3}, {1, 5}}) open(a, b);
  assign({1, 2, 1, 1, 1, 1, 2, 1});
  EXPECT_FALSE(snap_split_to_hex_planes(g_, 1, 2));
  EXPECT_EQ(copies(g_), std::vector<int32_t>(8, 1));
}

TEST(FaceCornerNodes, NineNodeFaceAtCornerOneReleasesTwoMidSideNodesAndTheCentre) {
  int32_t positions[8], count = -1;
  face_corner_extra_positions(4, 1, positions, count);
  EXPECT_EQ(std::vector<int32_t>(positions, positions + count), (std::vector<int32_t>{5, 8, 9}));
  for (int32_t type : {1, 2}) {
    face_corner_extra_positions(type, 1, positions, count);
    EXPECT_EQ(count, 0) << "linear face type " << type;
  }
}

}  // namespace
