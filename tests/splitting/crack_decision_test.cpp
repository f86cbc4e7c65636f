// The crack decisions on small meshes built through the set-up phases, with
// the damage, strains and stresses of the records set by hand: the plane a
// tetrahedral star splits on, the records that never split or are rejected,
// the direct detachment of the mixed failure type, the crack front of type 5,
// the nearly detached hexahedron, the renumbering of copies, the hexahedral
// octants and the higher-order nodes of an opened face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "database/element_queries.h"
#include "database/face_queries.h"
#include "database/history_access.h"
#include "database/history_tables.h"
#include "database/integration_point_state.h"
#include "database/work_arrays.h"
#include "geometry_update/exterior_surface.h"
#include "maths/ip_shape_tables.h"
#include "materials/material_state.h"
#include "model/mesh/element_maps.h"
#include "model/model_fixture.h"
#include "model/parts/part_tables.h"
#include "model/setup/setup_phases.h"
#include "splitting/split_damage.h"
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

// 2 n linear tetrahedra around node 1 at the origin: a ring of n nodes in
// the plane z = 0 and the two apexes z = +-1.
std::string fan(int n) {
  std::ostringstream s;
  s << "*NODE\n1,0,0,0\n2,0,0,1\n3,0,0,-1\n";
  for (int i = 0; i < n; ++i) {
    const double angle = 2.0 * 3.141592653589793 * i / n;
    s << 4 + i << "," << std::cos(angle) << "," << std::sin(angle) << ",0\n";
  }
  s << "*ELEMENT_LTET\n";
  for (int i = 0; i < n; ++i) {
    const int a = 4 + i, b = 4 + (i + 1) % n;
    s << 2 * i + 1 << ",1,1," << a << "," << b << ",2\n" << 2 * i + 2 << ",1,1," << b << "," << a << ",3\n";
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
    step_clock.time = 0.0;
    corner_damage_used = 0;
    ModelDeckTest::TearDown();
  }
  bool corner_damage_ = false;
  // Reads the mesh, gives both materials the failure type, and runs the
  // set-up phases through the surface flags of the split records.
  void build(const std::string& mesh, int32_t failure_type) {
    read(mesh);
    // The history layout comes early in the set-up (phase 6): the element
    // sorting gives each element its place in the history by it.
    fill_history_tables();
    setup_element_counts();
    build_part_tables();
    for (int32_t m = 0; m < 2; ++m) ra[ip_mat_parm + 100 * m + 80] = failure_type;
    // The material report flags a damage type kept per corner point from
    // the deck; the tests that set such a type after it ask for the room.
    if (corner_damage_) corner_damage_used = 1;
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
    // What later phases of the set-up give every point: the identity
    // rotation, the one point of a linear tetrahedron at its centroid.
    defer_identity_point_matrices();
    for (double& w : ip_shape_value_tables.tetl) w = 0.25;
    // The eight points of a linear hexahedron at +-1/sqrt(3), point i near
    // corner i.
    constexpr int corner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const double g = 1.0 / std::sqrt(3.0);
    for (int k = 0; k < 8; ++k)
      for (int i = 0; i < 8; ++i) {
        double w = 0.125;
        for (int d = 0; d < 3; ++d) w *= 1.0 + corner[k][d] * corner[i][d] * g;
        ip_shape_value_tables.hexl[k * 8 + i] = w;
      }
    // A step of a running model: the set-up fixes the levels at time 0.
    step_clock.time = 1e-6;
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
    for (int32_t e = 1; e <= element_count[family_tetl]; ++e) element_ip_deformation_gradient_set(e, 1, 1, F);
  }
  // A tetrahedral mesh of failure type 2 stretched by 10 % along x, the
  // group of the given size damaged to 1.5; the group (0 when none).
  int32_t stretched_along_x(const std::string& mesh, int64_t size) {
    build(mesh, 2);
    const int32_t g = group_of_size(size);
    if (g == 0) return 0;
    damage_group(g, 1.5);
    const double x[3] = {1.0, 0.0, 0.0};
    stretch_every_tetrahedron(x, 0.1);
    return g;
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
  const int32_t g = stretched_along_x(star(), 8);
  ASSERT_GT(g, 0);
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

TEST_F(CrackDecisions, NodeSharedByMoreThanAHundredElementsSplitsIntoTwoConnectedSides) {
  const int32_t g = stretched_along_x(fan(60), 120);
  ASSERT_GT(g, 0);
  split_cracked_nodes();
  std::vector<int64_t> side[2];
  for (int64_t r = first(g); r <= last(g); ++r) {
    EXPECT_EQ(field(r, 2), point_x(r) < 0.0 ? 2 : 1) << "record " << r;
    side[field(r, 2) - 1].push_back(r);
  }
  for (const auto& list : side) {
    ASSERT_EQ(list.size(), 60u);
    std::vector<uint8_t> reached(list.size());
    connect_records_by_faces(list.data(), static_cast<int32_t>(list.size()), 0, 0, reached.data());
    EXPECT_EQ(std::count(reached.begin(), reached.end(), 1), 60);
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
  for (int32_t e = 1; e <= element_count[family_tetl]; ++e) element_ip_stress_set(e, 1, 1, stress);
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
  // Every record ahead of the front lies on the positive side of the
  // plane x = 0: the first of smallest s moves alone.
  EXPECT_EQ(moved, 1);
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
  const int32_t g = stretched_along_x(star(), 8);
  ASSERT_GT(g, 0);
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

// The accumulated damage D of the records of a 2 x 2 x 2 block of elastic
// hexahedra (damage kept at history position 8 of every point).
class SplitDamage : public CrackDecisions {
 protected:
  void SetUp() override {
    CrackDecisions::SetUp();
    corner_damage_ = true;  // the brittle type keeps a damage per corner point
    build(plate(2, 2, 2), 2);
    centre_ = group_of_size(8);
    surface_ = group_of_size(4);
    ASSERT_GT(centre_, 0);
    ASSERT_GT(surface_, 0);
  }
  static void point_damage(int64_t r, double value) { element_ip_damage_set(field(r, 4), field(r, 5), field(r, 6), value); }
  static double parameter(int k) { return ra[ip_mat_parm + k - 1]; }
  static void set_parameter(int k, double value) { ra[ip_mat_parm + k - 1] = value; }
  // Every record on an interface: every exterior edge is a crack front.
  static void flag_every_record() {
    const int64_t records = int64_t{ia[ip_split_ptr + n_split_groups]} - 1;
    for (int64_t r = 1; r <= records; ++r) field(r, 10) = 1;
  }
  static CrackFront front_of(int64_t r, int32_t g) {
    int32_t e = field(r, 4), f = field(r, 5), p = field(r, 6);
    double x[3];
    IP_COORD(&e, &f, &p, x);
    return nearest_crack_front(x, first(g), last(g));
  }
  int32_t centre_ = 0, surface_ = 0;
};

TEST_F(SplitDamage, PlainRecordsFollowTheirPointDamage) {
  const int64_t r = first(centre_);
  point_damage(r, 0.2);
  accumulate_split_damage();
  point_damage(r, 0.5);
  accumulate_split_damage();
  EXPECT_NEAR(damage(r), 0.5, 1e-15) << "a rise from 0.2 to 0.5 adds 0.3";
  point_damage(r, 0.35);
  accumulate_split_damage();
  EXPECT_NEAR(damage(r), 0.35, 1e-15) << "a fall subtracts";
  EXPECT_EQ(seen_damage(r), 0.35);
  EXPECT_EQ(group_field(centre_, 8), 0);
  point_damage(r, 1.0);
  accumulate_split_damage();
  EXPECT_EQ(group_field(centre_, 8), 1);
  EXPECT_EQ(damage(first(centre_) + 1), 0.0) << "other points stayed at 0";
}

TEST_F(SplitDamage, APlainRecordOfAFullyDamagedPointReachesExactlyOne) {
  // Point damages whose rises, added up, fall a round-off unit short of 1;
  // the record takes its point's value and its node may split.
  const int64_t r = first(centre_);
  for (const std::vector<double>& history : {std::vector<double>{0.42, 0.92, 0.93, 1.0},
                                            std::vector<double>{0.02, 0.2, 0.9, 1.0},
                                            std::vector<double>{0.1, 0.45, 0.65, 1.0}}) {
    SCOPED_TRACE(history[0]);
    damage(r) = seen_damage(r) = 0.0;
    group_field(centre_, 8) = 0;
    for (double value : history) {
      point_damage(r, value);
      accumulate_split_damage();
      EXPECT_EQ(damage(r), value);
    }
    EXPECT_EQ(group_field(centre_, 8), 1);
  }
  // A record whose D left the damage it saw (an older state) keeps adding
  // the rise.
  damage(r) = 0.5;
  seen_damage(r) = 0.25;
  point_damage(r, 0.75);
  accumulate_split_damage();
  EXPECT_EQ(damage(r), 1.0);
  EXPECT_EQ(seen_damage(r), 0.75);
}

TEST_F(SplitDamage, CockcroftLathamInterfaceRecordsScaleByTheDistanceToTheFront) {
  flag_every_record();
  set_parameter(80, 2.0);
  const int64_t r = first(surface_);
  const CrackFront front = front_of(r, surface_);
  ASSERT_LT(front.distance, 1.0) << "an exterior edge of the block is near";
  EXPECT_EQ(front_of(first(centre_), centre_).distance, 1e20) << "the centre group has no front";
  struct Case {
    const char* name;
    double Wc, GI;
    int32_t group;
    double expected;  // D after a rise of 0.1 from 0
  };
  const double Wc = 2.0, X = 3.0;
  const double GI = Wc * front.distance * (22.0 / X) * (22.0 / X);
  for (const Case c : {Case{"GI 0: plain", Wc, 0.0, surface_, 0.1}, Case{"Wc 0: plain", 0.0, GI, surface_, 0.1},
                       Case{"X = 3 on a linear hexahedron", Wc, GI, surface_, 0.3},
                       Case{"X below 1 counts as 1", Wc, 100.0 * GI, surface_, 0.1},
                       Case{"no front: r_f 1e20", Wc, GI, centre_, 1.0}, Case{"GI negative", Wc, -GI, surface_, 1.0}}) {
    SCOPED_TRACE(c.name);
    set_parameter(82, c.Wc);
    set_parameter(83, c.GI);
    const int64_t record = first(c.group);
    damage(record) = seen_damage(record) = 0.0;
    point_damage(record, 0.1);
    accumulate_split_damage();
    EXPECT_NEAR(damage(record), c.expected, 1e-12);
    point_damage(record, 0.0);
  }
}

TEST_F(SplitDamage, BrittleInterfaceRecordsGrowAboveTheToughnessAndDecayBelowIt) {
  flag_every_record();
  set_parameter(80, 8.0);
  set_parameter(85, 2.0);  // as
  const int64_t r = first(surface_);
  const int32_t e = field(r, 4), p = field(r, 6);
  const CrackFront front = front_of(r, surface_);
  const double a = std::sqrt(3.141592653589793 * front.distance) * 1.1716 * 1.37;
  const double tau = 3.0 * front.extent / std::sqrt(parameter(2) / parameter(1));
  ASSERT_GT(tau, 0.0);
  const double s_max = 1e8;
  const double stress[6] = {s_max, 0, 0, 0, 0, 0};
  element_ip_stress_set(e, 2, p, stress);
  struct Case {
    const char* name;
    double Kc, z0, dt;
    double z;  // expected brittle damage after the update
  };
  const double K = s_max * a;
  const double Y = 2.0;  // s_max over Kc / a with Kc = K / 2
  for (const Case c : {Case{"below Kc: decays by dt / tau", 2.0 * K, 0.5, 0.1 * tau, 0.4},
                       Case{"below Kc: never below 0", 2.0 * K, 0.05, 0.1 * tau, 0.0},
                       Case{"above Kc: grows by dt / tau Y^as", K / Y, 0.5, 0.1 * tau, 0.5 + 0.1 * Y * Y},
                       Case{"above Kc: at most 3", K / Y, 2.9, 0.1 * tau, 3.0}}) {
    SCOPED_TRACE(c.name);
    set_parameter(83, c.Kc);
    step_clock.step = c.dt;
    element_ip_dmgb_set(e, 2, p, c.z0);
    damage(r) = seen_damage(r) = 0.0;
    float* cdir = crack_direction(representative(field(r, 1)));
    for (int k = 0; k < 4; ++k) cdir[k] = 0.0f;
    accumulate_split_damage();
    EXPECT_NEAR(element_ip_dmgb_get(e, 2, p), c.z, 1e-12);
    EXPECT_NEAR(damage(r), c.z, 1e-12) << "D := max(D + h, z) with h = 0";
    // z of 1 or more adds the front's direction at the representative.
    EXPECT_EQ(cdir[3], c.z >= 1.0 ? 1.0f : 0.0f);
    if (c.z >= 1.0) {
      for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(cdir[k], static_cast<float>(front.direction[k]));
    }
  }
  step_clock.step = 1e-20;
}

}  // namespace
