// Fragment detection on split meshes built by the set-up: the pieces that
// the copy numbers leave connected, their element lists, and the mass,
// centre, velocity and spin of each piece from labelled nodes whose masses
// and velocities are set by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/identifier_maps.h"
#include "database/segment_resize.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "splitting/split_fixture.h"
#include "splitting/fragments.h"
#include "state/mesh_counts.h"
#include "state/split_counts.h"

namespace fragments_test {

// Two unit hexahedra sharing the face x = 1 (elements 11, 12), and apart
// from them, at z = 5, two more (elements 21, 22).
constexpr const char* two_pairs =
    "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,1\n6,1,0,1\n7,1,1,1\n8,0,1,1\n9,2,0,0\n10,2,1,0\n"
    "11,2,0,1\n12,2,1,1\n"
    "101,0,0,5\n102,1,0,5\n103,1,1,5\n104,0,1,5\n105,0,0,6\n106,1,0,6\n107,1,1,6\n108,0,1,6\n109,2,0,5\n"
    "110,2,1,5\n111,2,0,6\n112,2,1,6\n"
    "*ELEMENT_SOLID\n11,1,1,2,3,4,5,6,7,8\n12,1,2,9,10,3,6,11,12,7\n"
    "21,1,101,102,103,104,105,106,107,108\n22,1,102,109,110,103,106,111,112,107\n"
    "*PART\n1,1\n*MAT_ELASTIC\n1,7800,2e11,0.3\n";

class Fragments : public SplitModelTest {
 protected:
  void SetUp() override {
    SplitModelTest::SetUp();
    build_split_model(two_pairs);
    ASSERT_EQ(n_split_groups, 8) << "4 shared nodes in each pair";
    size_tables(4);
    for (int32_t k = 1; k <= n_nodes; ++k) ra[ip_node_mass + k - 1] = 1.0;
  }
  static void size_tables(int64_t e) {
    create("ip_frag_num", e, "i");
    create("ip_frag_list", e, "i");
    create("ip_frag_mass", e, "s");
    for (const char* name : {"ip_frag_cog", "ip_frag_velo", "ip_frag_spin"}) create(name, 3 * e, "s");
  }
  static std::vector<int32_t> members(int32_t f) {
    int32_t before = 0;
    for (int32_t g = 1; g < f; ++g) before += ia[ip_frag_num + g - 1];
    return std::vector<int32_t>(ia + ip_frag_list + before, ia + ip_frag_list + before + ia[ip_frag_num + f - 1]);
  }
  static const float* value3(int64_t start, int32_t f) { return sa + start + 3 * (f - 1); }
  static bool in_pair(int32_t node, double z) { return std::fabs(ra[ip_node_coord + 3 * (node - 1) + 2] - z) <= 1.0; }
  // Sets the copy number of every record of element uid to c.
  static void set_copy(int32_t uid, int32_t c) {
    const int64_t records = ia[ip_split_ptr + n_split_groups] - 1;
    for (int64_t r = 1; r <= records; ++r) {
      int32_t* record = ia + ip_split_list + 12 * (r - 1);
      if (solid_element_i2u(record[3], record[4]) == uid) record[1] = c;
    }
  }
};

TEST_F(Fragments, EachConnectedSplittingBodyIsOneFragmentWhileNoCrackOpened) {
  detect_fragments();
  ASSERT_EQ(fragment_count, 2);
  EXPECT_EQ(members(1), (std::vector<int32_t>{11, 12}));
  EXPECT_EQ(members(2), (std::vector<int32_t>{21, 22}));
  // Every node of a pair is labelled: 16 copies of unit mass each.
  EXPECT_EQ(sa[ip_frag_mass], 16.0f);
  EXPECT_EQ(sa[ip_frag_mass + 1], 16.0f);
  EXPECT_NEAR(value3(ip_frag_cog, 1)[0], 1.0, 1e-6);
  EXPECT_NEAR(value3(ip_frag_cog, 2)[2], 5.5, 1e-6);
}

TEST_F(Fragments, CopiesOfDifferentNumbersSeparateTheBodies) {
  set_copy(12, 2);
  detect_fragments();
  ASSERT_EQ(fragment_count, 3);
  EXPECT_EQ(members(1), (std::vector<int32_t>{11}));
  // Later seeds: the lowest unreached split node, so the input nodes of the
  // other pair come before the copies that element 12 got.
  EXPECT_EQ(members(2), (std::vector<int32_t>{21, 22}));
  EXPECT_EQ(members(3), (std::vector<int32_t>{12}));
  EXPECT_EQ(sa[ip_frag_mass], 8.0f);
  EXPECT_EQ(sa[ip_frag_mass + 2], 8.0f);
  // Back to one copy: one piece again.
  set_copy(12, 1);
  detect_fragments();
  EXPECT_EQ(fragment_count, 2);
}

TEST_F(Fragments, FailedElementsAreStillCollected) {
  ia[ip_hexl_fail] = 1;  // the first hexahedron
  detect_fragments();
  EXPECT_EQ(fragment_count, 2);
  EXPECT_EQ(members(1).size() + members(2).size(), 4u);
}

TEST_F(Fragments, RigidlySpinningBodyGivesItsAngularVelocity) {
  // Uneven masses, a rigid motion v = V + w x (x - c) about an arbitrary c.
  const double w[3] = {0.3, -1.7, 2.2}, V[3] = {4.0, -1.0, 0.5}, c[3] = {0.7, 0.2, -0.4};
  double mass = 0.0;
  for (int32_t k = 1; k <= n_nodes; ++k) {
    const double m = 0.5 + 0.25 * (k % 5);
    ra[ip_node_mass + k - 1] = m;
    if (in_pair(k, 0.5)) mass += m;
    const double* x = ra + ip_node_coord + 3 * (k - 1);
    const double r[3] = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
    double* v = ra + ip_node_velo + 3 * (k - 1);
    v[0] = V[0] + w[1] * r[2] - w[2] * r[1];
    v[1] = V[1] + w[2] * r[0] - w[0] * r[2];
    v[2] = V[2] + w[0] * r[1] - w[1] * r[0];
  }
  detect_fragments();
  ASSERT_EQ(fragment_count, 2);
  EXPECT_NEAR(sa[ip_frag_mass], mass, 1e-6 * mass) << "the labelled nodes' mass";
  for (int32_t f = 1; f <= 2; ++f)
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(value3(ip_frag_spin, f)[d], w[d], 1e-6 * 2.8) << "fragment " << f;
  // The centre of gravity moves with V + w x (cog - c).
  const float* g = value3(ip_frag_cog, 1);
  const double r[3] = {g[0] - c[0], g[1] - c[1], g[2] - c[2]};
  EXPECT_NEAR(value3(ip_frag_velo, 1)[0], V[0] + w[1] * r[2] - w[2] * r[1], 1e-5);
  EXPECT_NEAR(value3(ip_frag_velo, 1)[1], V[1] + w[2] * r[0] - w[0] * r[2], 1e-5);
  EXPECT_NEAR(value3(ip_frag_velo, 1)[2], V[2] + w[0] * r[1] - w[1] * r[0], 1e-5);
}

TEST_F(Fragments, DegenerateMassGivesNoSpinAndNoNaN) {
  struct Case {
    const char* why;
    bool (*massive)(const double* x);
    float mass;  // of the first fragment
  };
  const Case cases[] = {
      {"one massive node", [](const double* x) { return x[0] == 0.0 && x[1] == 0.0 && x[2] == 0.0; }, 1.0f},
      {"massive nodes on a straight line (y = z = 0)", [](const double* x) { return x[1] == 0.0 && x[2] == 0.0; },
       4.0f},
      {"no mass at all", [](const double*) { return false; }, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (int32_t k = 1; k <= n_nodes; ++k) {
      const double* x = ra + ip_node_coord + 3 * (k - 1);
      ra[ip_node_mass + k - 1] = c.massive(x) ? 1.0 : 0.0;
      for (int d = 0; d < 3; ++d) ra[ip_node_velo + 3 * (k - 1) + d] = x[0] * (d + 1.0);
    }
    detect_fragments();
    ASSERT_EQ(fragment_count, 2);
    EXPECT_EQ(sa[ip_frag_mass], c.mass);
    for (int d = 0; d < 3; ++d) {
      EXPECT_EQ(value3(ip_frag_spin, 1)[d], 0.0f);
      EXPECT_TRUE(std::isfinite(value3(ip_frag_cog, 1)[d]));
      EXPECT_TRUE(std::isfinite(value3(ip_frag_velo, 1)[d]));
    }
    if (c.mass == 0.0f) {
      // The mean position of the 16 labelled copies, standing still.
      EXPECT_NEAR(value3(ip_frag_cog, 1)[0], 1.0, 1e-6);
      EXPECT_NEAR(value3(ip_frag_cog, 1)[2], 0.5, 1e-6);
      EXPECT_EQ(value3(ip_frag_velo, 1)[0], 0.0f);
    }
  }
}

TEST_F(Fragments, TablesGrowWhenMoreFragmentsAreFound) {
  // Tables of one fragment (E set below the pieces found).
  const struct {
    const char* name;
    DbKind kind;
    const char* letter;
    int64_t size;
  } tables[] = {{"ip_frag_num", db_kind_i, "i", 1},  {"ip_frag_list", db_kind_i, "i", 1},
                {"ip_frag_mass", db_kind_s, "s", 1}, {"ip_frag_cog", db_kind_s, "s", 3},
                {"ip_frag_velo", db_kind_s, "s", 3}, {"ip_frag_spin", db_kind_s, "s", 3}};
  for (const auto& t : tables) db_resize_by(t.name, 1, t.size - db_segment_room(t.name, t.kind), t.letter);
  set_copy(12, 2);
  detect_fragments();
  ASSERT_EQ(fragment_count, 3);
  EXPECT_GE(db_segment_room("ip_frag_num", db_kind_i), 3);
  EXPECT_GE(db_segment_room("ip_frag_list", db_kind_i), 4);
  EXPECT_GE(db_segment_room("ip_frag_spin", db_kind_s), 9);
  EXPECT_EQ(members(3), (std::vector<int32_t>{12}));
  EXPECT_EQ(sa[ip_frag_mass + 1], 16.0f);
  EXPECT_EQ(sa[ip_frag_mass + 2], 8.0f);
}

// A 6 x 6 x 6 block of hexahedra: 1728 node copies with uneven masses.
std::string block_deck() {
  std::string s = "*NODE\n";
  auto id = [](int i, int j, int k) { return 1 + i + 7 * j + 49 * k; };
  for (int k = 0; k <= 6; ++k)
    for (int j = 0; j <= 6; ++j)
      for (int i = 0; i <= 6; ++i)
        s += std::to_string(id(i, j, k)) + "," + std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k) + "\n";
  s += "*ELEMENT_SOLID\n";
  int e = 0;
  for (int k = 0; k < 6; ++k)
    for (int j = 0; j < 6; ++j)
      for (int i = 0; i < 6; ++i) {
        const int c[8] = {id(i, j, k),         id(i + 1, j, k),         id(i + 1, j + 1, k),     id(i, j + 1, k),
                          id(i, j, k + 1),     id(i + 1, j, k + 1),     id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
        s += std::to_string(++e) + ",1";
        for (int n : c) s += "," + std::to_string(n);
        s += "\n";
      }
  return s + "*PART\n1,1\n*MAT_ELASTIC\n1,7800,2e11,0.3\n";
}

class FragmentBlock : public SplitModelTest {};

TEST_F(FragmentBlock, FragmentMassIsTheLabelledNodesMass) {
  build_split_model(block_deck());
  create("ip_frag_num", 216, "i");
  create("ip_frag_list", 216, "i");
  create("ip_frag_mass", 216, "s");
  for (const char* name : {"ip_frag_cog", "ip_frag_velo", "ip_frag_spin"}) create(name, 3 * 216, "s");
  ASSERT_EQ(n_nodes, 1728);
  double mass = 0.0;
  for (int32_t k = 1; k <= n_nodes; ++k) {
    ra[ip_node_mass + k - 1] = 1.0 + 1e-3 * ((k * 7919) % 1000);
    mass += ra[ip_node_mass + k - 1];
  }
  detect_fragments();
  ASSERT_EQ(fragment_count, 1);
  EXPECT_EQ(ia[ip_frag_num], 216);
  EXPECT_NEAR(sa[ip_frag_mass], mass, 1e-4 * mass) << "summed in single precision";
}

// The sums of the mass and of its moments are formed in double and
// rounded once to the single-precision tables: the mass, centre and
// velocity are the double figures rounded (summed in single precision the
// mass of a notched bar was off by 2e-4).
TEST_F(FragmentBlock, MassCentreAndVelocityAreRoundedOnceFromDoubleSums) {
  build_split_model(block_deck());
  create("ip_frag_num", 216, "i");
  create("ip_frag_list", 216, "i");
  create("ip_frag_mass", 216, "s");
  for (const char* name : {"ip_frag_cog", "ip_frag_velo", "ip_frag_spin"}) create(name, 3 * 216, "s");
  double mass = 0.0, moment[3] = {0, 0, 0}, momentum[3] = {0, 0, 0};
  for (int32_t k = 1; k <= n_nodes; ++k) {
    const double m = 0.1 + 1e-3 * ((k * 7919) % 1000) / 3.0;
    ra[ip_node_mass + k - 1] = m;
    mass += m;
    for (int d = 0; d < 3; ++d) {
      double& v = ra[ip_node_velo + 3 * (k - 1) + d];
      v = 10.0 + d + 0.37 * ((k * 104729 + d) % 17);
      momentum[d] += m * v;
      moment[d] += m * ra[ip_node_coord + 3 * (k - 1) + d];
    }
  }
  detect_fragments();
  ASSERT_EQ(fragment_count, 1);
  EXPECT_EQ(sa[ip_frag_mass], static_cast<float>(mass));
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(sa[ip_frag_cog + d], static_cast<float>(moment[d] / mass)) << d;
    EXPECT_EQ(sa[ip_frag_velo + d], static_cast<float>(momentum[d] / mass)) << d;
  }
}

}  // namespace fragments_test
