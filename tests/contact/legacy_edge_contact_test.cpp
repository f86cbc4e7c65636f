// Edge-to-edge contact of a *CONTACT_LEGACY interface: the two weight rules
// along an edge, the check of one crossing pair, and the per-step work of an
// interface with one slave and one master edge (partners kept from step to
// step, the search budget, removal of edges with free nodes, nothing at
// time 0).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "state/contact_state.h"
#include "contact/legacy_contact_definitions.h"
#include "contact/legacy_edge_contact.h"
#include "database/model_fixture.h"
#include "state/run_control.h"

namespace {

TEST(EdgeWeights, NodesSumsAndTheQuadraticMiddle) {
  // The shape functions are 1 at their own node (s = 0, 1, then 1/3, 2/3 for
  // the cubic edge's interior nodes) and 0 at the others.
  const struct Case {
    int32_t order;
    std::vector<double> places;
  } cases[] = {{1, {0.0, 1.0}}, {2, {0.0, 1.0, 0.5}}, {3, {0.0, 1.0, 1.0 / 3.0, 2.0 / 3.0}}};
  for (const Case& c : cases)
    for (size_t k = 0; k < c.places.size(); ++k) {
      double w[4];
      edge_shape_functions(c.places[k], w, c.order);
      for (size_t m = 0; m < 4; ++m)
        EXPECT_NEAR(w[m], m == k ? 1.0 : 0.0, 1e-12) << "order " << c.order << " node " << k << " slot " << m;
    }
  // Both rules sum to 1; the force weights are never negative on the edge.
  for (int32_t order = 1; order <= 3; ++order)
    for (double s = 0.0; s <= 1.0; s += 0.05) {
      double w[4], f[4];
      edge_shape_functions(s, w, order);
      edge_force_weights(s, f, order);
      EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-12);
      EXPECT_NEAR(f[0] + f[1] + f[2] + f[3], 1.0, 1e-12);
      for (const double v : f) EXPECT_GE(v, -1e-15) << "order " << order << " s " << s;
    }
  double w[4], f[4];
  edge_shape_functions(0.5, w, 2);
  edge_force_weights(0.5, f, 2);
  EXPECT_NEAR(w[0], 0.0, 1e-15);
  EXPECT_NEAR(w[1], 0.0, 1e-15);
  EXPECT_NEAR(w[2], 1.0, 1e-15);
  EXPECT_NEAR(f[0], 0.375, 1e-15);
  EXPECT_NEAR(f[1], 0.375, 1e-15);
  EXPECT_NEAR(f[2], 0.25, 1e-15);
}

TEST(EdgeOrder, FromTheInteriorNodes) {
  const int32_t linear[4] = {1, 2, 0, 0}, quadratic[4] = {1, 2, 3, 0}, cubic[4] = {1, 2, 3, 4};
  EXPECT_EQ(edge_order(linear), 1);
  EXPECT_EQ(edge_order(quadratic), 2);
  EXPECT_EQ(edge_order(cubic), 3);
}

// Slave edge A: nodes 1, 2 along x at height z_a, facing down; master edge
// B: nodes 3, 4 along y at height 0, facing up. They cross at the origin.
class EdgePair : public testing::Test {
 protected:
  void SetUp() override { step_clock.step = 1e-3; }
  void TearDown() override { step_clock.step = 1e-20; }
  std::vector<double> coord(double z_a) const { return {-1, 0, z_a, 1, 0, z_a, 0, -1, 0, 0, 1, 0}; }
  std::vector<double> normals_ = {0, 0, -1, 0, 0, -1, 0, 0, 1, 0, 0, 1};
  const int32_t A[4] = {1, 2, 0, 0}, B[4] = {3, 4, 0, 0};
};

TEST_F(EdgePair, CrossingPairsWithStoredPenetrationOrApproach) {
  const struct Case {
    double tolerance, slave_vz;
    int32_t flag;
  } cases[] = {
      {0.095, 0.0, 1},     // 0.1 < 1.1 x 0.095
      {0.09, 0.0, 0},      // 0.1 > 1.1 x 0.09
      {0.0, 0.0, 0},       // no stored partner, no approach
      {0.0, -100.0, 1},    // 0.1 < 2 x 100 x 1e-3
      {0.0, 100.0, 0},     // moving apart
  };
  for (const Case& c : cases) {
    const std::vector<double> x = coord(-0.1);
    const std::vector<double> v = {0, 0, c.slave_vz, 0, 0, c.slave_vz, 0, 0, 0, 0, 0, 0};
    const EdgeFields fields{x.data(), v.data(), normals_.data()};
    double q = -1.0, n[3] = {}, ws[4], wm[4];
    int32_t flag = 0;
    ASSERT_TRUE(edge_pair_check(fields, B, A, c.tolerance, q, n, ws, wm, flag));
    EXPECT_EQ(flag, c.flag) << "tolerance " << c.tolerance << ", vz " << c.slave_vz;
    EXPECT_NEAR(q, 0.1, 1e-12);
    EXPECT_NEAR(n[2], 1.0, 1e-12);
    EXPECT_NEAR(ws[0], 0.5, 1e-12);
    EXPECT_NEAR(wm[1], 0.5, 1e-12);
  }
}

TEST_F(EdgePair, NoResultForParallelOrAlikeFacingEdges) {
  // Slave edge along y, parallel to the master edge, 0.1 below it.
  const std::vector<double> parallel = {0.2, -1, -0.1, 0.2, 1, -0.1, 0, -1, 0, 0, 1, 0};
  const std::vector<double> v(12, 0.0);
  double q = -1.0, n[3] = {}, ws[4], wm[4];
  int32_t flag = 0;
  EXPECT_FALSE(edge_pair_check({parallel.data(), v.data(), normals_.data()}, B, A, 1.0, q, n, ws, wm, flag));
  EXPECT_EQ(q, -1.0);
  EXPECT_EQ(flag, 0);
  // Crossing, but the slave surface faces up like the master's.
  const std::vector<double> x = coord(-0.1);
  const std::vector<double> up = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  EXPECT_FALSE(edge_pair_check({x.data(), v.data(), up.data()}, B, A, 1.0, q, n, ws, wm, flag));
  EXPECT_EQ(q, -1.0);
  EXPECT_EQ(flag, 0);
}

TEST_F(EdgePair, BeyondAnEndTheDistanceOfTheEndPoints) {
  // The master edge moved to y in [0.5, 2.5]: the closest point of its line
  // lies before its first node (0, 0.5, 0), the slave point is (0, 0, -0.1).
  const std::vector<double> x = {-1, 0, -0.1, 1, 0, -0.1, 0, 0.5, 0, 0, 2.5, 0};
  const std::vector<double> v(12, 0.0);
  double q = -1.0, n[3] = {}, ws[4], wm[4];
  int32_t flag = 0;
  ASSERT_TRUE(edge_pair_check({x.data(), v.data(), normals_.data()}, B, A, 1.0, q, n, ws, wm, flag));
  EXPECT_NEAR(q, std::sqrt(0.25 + 0.01), 1e-12);
  EXPECT_EQ(flag, 0);
}

// One interface with slave edge 1 (nodes 1, 2) and master edge 2 (nodes 3,
// 4) crossing as above, the slave 0.1 below the master; masses 2.
class LegacyEdgeStep : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    n_nodes = 4;
    n_edges = 2;
    legacy_contact_count = 1;
    put_r("ip_node_coord", {-1, 0, -0.1, 1, 0, -0.1, 0, -1, 0, 0, 1, 0});
    room("ip_node_velo", "r", 12);
    put_r("ip_node_norm", {0, 0, -1, 0, 0, -1, 0, 0, 1, 0, 0, 1});
    room("ip_node_vabs", "r", 4);
    put_r("ip_node_mass", {2, 2, 2, 2});
    room("ip_node_free", "i", 4);
    room("ip_node_cforce", "r", 12);
    put_i("ip_edge_1", {1, 2, 0, 0, 1, 1, 3, 4, 0, 0, 1, 1});
    put_i("ip_cont_ptr_se", {1, 2});
    put_i("ip_cont_ptr_me", {1, 2});
    put_i("ip_cont_sedge", {1});
    put_i("ip_cont_medge", {2});
    room("ip_cont_edge_idat", "i", 10);
    room("ip_cont_edge_rdat", "r", 10);
    room("ip_cont_edge_box", "r", 6);
    room("ip_cont_edge_ptr", "i", 2);
    room("ip_cont_edge_buk", "i", 10);
    room("ip_cont_idata", "i", legacy_record_width);
    room("ip_cont_rdata", "r", legacy_record_width);
    legacy_rdata(1, 4) = 1e10;
    step_clock.step = 1e-3;
    step_clock.time = 0.01;
  }
  void TearDown() override {
    legacy_contact_count = 0;
    n_edges = 0;
    step_clock.step = 1e-20;
    step_clock.time = 0.0;
    ModelTest::TearDown();
  }
  static double force(int32_t node, int d) { return ra[ip_node_cforce + 3 * (node - 1) + d]; }
  static int32_t& partner(int32_t k) { return ia[ip_cont_edge_idat + k]; }
  static double& stored(int32_t k) { return ra[ip_cont_edge_rdat + k]; }
  // Force on the slave edge of a pair 0.1 deep: q kp m with kp = 0.02 / dt^2.
  static double pair_force() { return 0.1 * static_cast<double>(0.02f) / (1e-3 * 1e-3) * 2.0; }
};

TEST_F(LegacyEdgeStep, StoredPartnerKeepsTheContactAndPushesTheEdgesApart) {
  partner(0) = 1;
  stored(0) = 0.095;
  legacy_edge_contact(1);
  EXPECT_EQ(partner(0), 1);
  EXPECT_NEAR(stored(0), 0.1, 1e-12);
  EXPECT_EQ(stored(2), 0.0) << "budget of an edge in contact";
  const double F = pair_force();
  for (const int32_t node : {1, 2}) EXPECT_NEAR(force(node, 2), 0.5 * F, 1e-9 * F) << node;
  for (const int32_t node : {3, 4}) EXPECT_NEAR(force(node, 2), -0.5 * F, 1e-9 * F) << node;
  EXPECT_NEAR(legacy_rdata(1, 12), F, 1e-9 * F);
  EXPECT_EQ(legacy_rdata(1, 10), 0.0);
  // The second slot never takes the first slot's partner.
  EXPECT_EQ(partner(1), 0);
}

TEST_F(LegacyEdgeStep, WithoutPartnerTheSearchMissesAndSetsTheBudget) {
  legacy_edge_contact(1);
  EXPECT_EQ(partner(0), 0);
  EXPECT_EQ(partner(1), 0);
  for (int32_t node = 1; node <= 4; ++node) EXPECT_EQ(force(node, 2), 0.0);
  // min(0.1 x extent 2, nearest |q| 0.1) minus the reach 0 of still nodes.
  EXPECT_NEAR(stored(2), 0.1, 1e-12);
  // A budget above the step's reach skips the search and is lowered.
  ra[ip_node_vabs] = 10.0;
  partner(0) = 1;
  stored(0) = 0.095;
  legacy_edge_contact(1);
  EXPECT_EQ(force(1, 2), 0.0) << "skipped by the budget";
  EXPECT_NEAR(stored(2), 0.1 - 10.0 * 1e-3, 1e-12);
}

TEST_F(LegacyEdgeStep, NothingAtTimeZeroOrOutsideTheActiveWindow) {
  for (const double t : {0.0, 2e10}) {
    step_clock.time = t;
    partner(0) = 1;
    stored(0) = 0.095;
    legacy_edge_contact(1);
    EXPECT_EQ(force(1, 2), 0.0) << t;
    EXPECT_EQ(stored(0), 0.095) << t;
  }
}

TEST_F(LegacyEdgeStep, EdgesWithFreeNodesAreRemoved) {
  // A master edge with a free node leaves at once and for good.
  partner(0) = 1;
  stored(0) = 0.095;
  ia[ip_node_free + 2] = 1;
  legacy_edge_contact(1);
  EXPECT_EQ(ia[ip_cont_medge], 0);
  EXPECT_EQ(force(1, 2), 0.0);
  EXPECT_EQ(partner(0), 0);
  ia[ip_node_free + 2] = 0;
  partner(0) = 1;
  stored(0) = 0.095;
  legacy_edge_contact(1);
  EXPECT_EQ(ia[ip_cont_medge], 0);
  EXPECT_EQ(force(1, 2), 0.0);
}

TEST_F(LegacyEdgeStep, ASlaveEdgeWithAFreeNodeStillActsInThatStep) {
  partner(0) = 1;
  stored(0) = 0.095;
  ia[ip_node_free] = 1;
  legacy_edge_contact(1);
  EXPECT_EQ(ia[ip_cont_sedge], 0);
  EXPECT_NEAR(force(1, 2), 0.5 * pair_force(), 1e-9 * pair_force());
  ra[ip_node_cforce + 2] = 0.0;
  legacy_edge_contact(1);
  EXPECT_EQ(force(1, 2), 0.0) << "removed from the next step on";
}

}  // namespace
