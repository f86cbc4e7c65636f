// The selective mass matrix: element blocks, assembly, node numbering and
// the stored forms.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "sms/sms_model.h"
#include "sms/sms_updates.h"

namespace {

using Block = std::array<float, sms_block_size * sms_block_size>;

struct FamilyCase {
  int32_t family;
  int32_t shared;  // nodes shared by consecutive elements
};

// Every family, with consecutive elements sharing a face's worth of nodes.
constexpr FamilyCase families[] = {{1, 3}, {2, 4}, {3, 3}, {4, 4}, {5, 3}, {6, 4}, {7, 3}, {8, 3}, {9, 3}};

// The coupling has no net mass: every row of M sums to the node's lumped mass
// (M 1 = m), for two- and three-element chains of every family, in the host
// and in the device form.
TEST_F(SmsModelTest, RowSumsAreTheLumpedMassesForEveryFamilyAndForm) {
  for (const int32_t form : {0, 1})
    for (const FamilyCase& c : families)
      for (const int32_t elements : {2, 3}) {
        TearDown();
        SetUp();
        gpu_time_integration = form;
        chain(c.family, elements, c.shared);
        build(2.5);
        const std::vector<double> sums = mass_times(std::vector<double>(n_nodes, 1.0));
        for (int32_t i = 1; i <= n_nodes; ++i)
          EXPECT_NEAR(sums[i - 1], lumped(i), 1e-5 * lumped(i))
              << "family " << c.family << ", " << elements << " elements, form " << form << ", node " << i;
        // The scaling really couples the nodes: a non-uniform vector is not
        // just multiplied by the lumped masses.
        std::vector<double> x(n_nodes);
        for (int32_t i = 0; i < n_nodes; ++i) x[i] = i % 2 == 0 ? 1.0 : -1.0;
        const std::vector<double> mx = mass_times(x);
        double off = 0.0;
        for (int32_t i = 0; i < n_nodes; ++i) off = std::max(off, std::fabs(mx[i] - lumped(i + 1) * x[i]));
        EXPECT_GT(off, 0.1) << "family " << c.family << ", form " << form;
      }
}

// The device form (breadth-first numbering, both triangles, 0-based) gives the
// same product M x as the host form.
TEST_F(SmsModelTest, DeviceFormGivesTheHostProduct) {
  for (const FamilyCase& c : families) {
    std::vector<double> x, host;
    for (const int32_t form : {0, 1}) {
      TearDown();
      SetUp();
      gpu_time_integration = form;
      chain(c.family, 3, c.shared);
      build(1.5);
      if (x.empty())
        for (int32_t i = 1; i <= n_nodes; ++i) x.push_back(std::sin(1.7 * i));
      const std::vector<double> mx = mass_times(x);
      if (form == 0) {
        host = mx;
        EXPECT_EQ(ia[ip_sms_row], 1) << "host rows are 1-based";
        continue;
      }
      EXPECT_EQ(ia[ip_sms_row], 0) << "device rows are 0-based";
      EXPECT_EQ(ia[ip_sms_row + n_nodes], sms_entry_end - 1);
      for (int32_t i = 0; i < n_nodes; ++i)
        EXPECT_NEAR(mx[i], host[i], 1e-5 * (std::fabs(host[i]) + 1.0)) << "family " << c.family << ", node " << i + 1;
    }
  }
}

// After set-up the stored diagonal is 0.5 on the host and 1 on the device
// (the scaled form), and every row starts with its diagonal.
TEST_F(SmsModelTest, ScaledDiagonalStartsAtOneAndLeadsEveryRow) {
  for (const int32_t form : {0, 1}) {
    TearDown();
    SetUp();
    gpu_time_integration = form;
    chain(2, 2, 4);
    build(3.0);
    const int32_t base = form == 0 ? 1 : 0;
    for (int32_t k = 1; k <= n_nodes; ++k) {
      const int32_t first = ia[ip_sms_row + k - 1] - base;
      EXPECT_EQ(ia[ip_sms_col + first] + (1 - base), k) << "row " << k;
      EXPECT_NEAR(sa[ip_sms_val + first], form == 0 ? 0.5 : 1.0, 1e-6) << "row " << k;
    }
  }
}

struct MatrixCase {
  double q, c, d;
  double diagonal, coupling;  // entries (1,1) and (1,2) of a tetl of mass 12
  const char* why;
};

// The element block of a linear tetrahedron of mass 12 (g = 1, D = 3 g,
// P = g) for the (q, c, d) of each caller.
TEST_F(SmsModelTest, ElementMatrixFollowsTheScaleRule) {
  chain(1, 1, 0);
  ra[ip_tetl_mass] = 12.0;
  const MatrixCase cases[] = {
      {2.0, 1.0, 0.0, 0.0, 2.0, "set-up: zero diagonal, coupling beta P"},
      {0.0, 3.0, 1.0, 6.0, 0.0, "unscaled element, conventional increment: diagonal (c - d) D only"},
      {0.0, 0.0, 2.0, 0.0, 0.0, "unscaled element removed: nothing"},
      {2.0, 0.0, 1.5, 0.0, -3.0, "erosion: minus beta s P, diagonal untouched"},
      {2.0, 3.0, 1.0, 12.0, 4.0, "increment of a scaled element from 1 to 3"},
      {2.0, 1.5, 0.5, 3.0, 2.0, "old scale below 1 counts as 1 on the diagonal"},
  };
  for (const MatrixCase& c : cases) {
    Block block;
    block.fill(99.0f);
    int32_t nodes[sms_block_size] = {};
    EXPECT_EQ(sms_element_matrix(1, 1, c.q, c.c, c.d, nodes, block.data()), c.q);
    EXPECT_EQ(nodes[0], 1);
    EXPECT_EQ(nodes[3], 4);
    for (int32_t a = 0; a < 4; ++a)
      for (int32_t b = 0; b < 4; ++b)
        EXPECT_FLOAT_EQ(block[sms_block_size * a + b], a == b ? c.diagonal : c.coupling) << c.why;
  }
}

// Removing an eroded element cancels the coupling of its set-up exactly, and
// after a conventional increment to s cancels the couplings of all of it,
// while the increment's diagonal stays.
TEST_F(SmsModelTest, ErosionRemovalCancelsTheCouplings) {
  chain(4, 1, 0);
  Block setup, increment, removal;
  int32_t nodes[sms_block_size];
  sms_element_matrix(1, 4, 1.7, 1.0, 0.0, nodes, setup.data());
  sms_element_matrix(1, 4, 1.7, 0.0, 1.0, nodes, removal.data());
  for (int32_t a = 0; a < 27; ++a)
    for (int32_t b = 0; b < 27; ++b)
      EXPECT_EQ(setup[sms_block_size * a + b] + removal[sms_block_size * a + b], 0.0f) << a << "," << b;

  sms_element_matrix(1, 4, 1.7, 2.2, 1.0, nodes, increment.data());
  sms_element_matrix(1, 4, 1.7, 0.0, 2.2, nodes, removal.data());
  for (int32_t a = 0; a < 27; ++a)
    for (int32_t b = 0; b < 27; ++b) {
      const double sum = double{setup[sms_block_size * a + b]} + increment[sms_block_size * a + b] +
                         removal[sms_block_size * a + b];
      if (a == b)
        EXPECT_FLOAT_EQ(static_cast<float>(sum), increment[sms_block_size * a + a]) << "diagonal " << a;
      else
        EXPECT_NEAR(sum, 0.0, 1e-6 * std::fabs(setup[sms_block_size * a + b])) << a << "," << b;
    }
}

// The quadratic hexahedron's coupling is 1.1 times what the rule of the other
// higher-order families (base m / 54) gives; the quadratic tetrahedron's is
// exactly m / 20 (w_a + w_b).
TEST_F(SmsModelTest, QuadraticHexahedronCarriesItsFactor) {
  chain(4, 1, 0);
  ra[ip_hexq_mass] = 54.0;
  Block block;
  int32_t nodes[sms_block_size];
  sms_element_matrix(1, 4, 1.0, 1.0, 0.0, nodes, block.data());
  EXPECT_FLOAT_EQ(block[1], static_cast<float>(1.1 * (0.052734375 + 0.052734375)));
  EXPECT_FLOAT_EQ(block[26], static_cast<float>(1.1 * (0.052734375 + 0.015625)));
  TearDown();
  SetUp();
  chain(3, 1, 0);
  ra[ip_tetq_mass] = 20.0;
  sms_element_matrix(1, 3, 1.0, 1.0, 0.0, nodes, block.data());
  EXPECT_FLOAT_EQ(block[9], static_cast<float>(0.15625 + 0.0625));
}

// A pair whose first node in element order is merged is not assembled; the
// same pair with the merged node second is.
TEST_F(SmsModelTest, MergedFirstNodePairsAreNotAssembled) {
  const struct {
    int32_t merged;
    int32_t couplings_of_node_1;  // stored entries of row 1 besides its diagonal
    const char* why;
  } cases[] = {{0, 3, "no merged node: node 1 couples with 2, 3, 4"},
               {1, 0, "node 1 merged: all its pairs are first-node pairs"},
               {4, 3, "node 4 merged: it is second in every pair of node 1"}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    chain(1, 1, 0);
    if (c.merged != 0) ia[ip_node_merge + c.merged - 1] = 1;
    build(2.0);
    EXPECT_EQ(ia[ip_sms_row + 1] - ia[ip_sms_row] - 1, c.couplings_of_node_1) << c.why;
  }
}

// Two nodes joined by two elements give one stored entry that carries both
// elements' couplings.
TEST_F(SmsModelTest, SharedPairIsStoredOnceWithBothContributions) {
  chain(1, 2, 3);  // elements (1 2 3 4) and (2 3 4 5): pairs among 2, 3, 4 twice
  ra[ip_tetl_mass] = 12.0;
  ra[ip_tetl_mass + 1] = 24.0;
  build(1.0);
  // Row 2 (host form): columns 3, 4 and 5 once each.
  EXPECT_EQ(ia[ip_sms_row + 2] - ia[ip_sms_row + 1], 4);
  const int32_t first = ia[ip_sms_row + 1] - 1;
  for (int32_t e = first + 1; e < first + 4; ++e) {
    const int32_t column = ia[ip_sms_col + e];
    const double p2 = ra[ip_sms_precon + 1], pc = ra[ip_sms_precon + column - 1];
    const double expected = column == 5 ? -2.0 : -3.0;  // g of the second, or both
    EXPECT_NEAR(sa[ip_sms_val + e] / (p2 * pc), expected, 1e-5) << "column " << column;
  }
}

// The device numbering is breadth-first over shared elements and restarts at
// the lowest unnumbered node for a second mesh component.
TEST_F(SmsModelTest, TwoComponentsAreNumberedBreadthFirst) {
  chain(1, 2, 0);
  gpu_time_integration = 1;
  // Elements (1 3 5 7) and (2 4 6 8): two components interleaved by number.
  const std::vector<int32_t> nodes = {1, 3, 5, 7, 2, 4, 6, 8};
  for (size_t k = 0; k < nodes.size(); ++k) ia[ip_tetl_node + k] = nodes[k];
  room("ip_sms_reorder", "i", 16);
  sms_reorder();
  const int32_t expected_new[8] = {1, 5, 2, 6, 3, 7, 4, 8};
  for (int32_t node = 1; node <= 8; ++node) {
    EXPECT_EQ(ia[ip_sms_reorder + 2 * (node - 1)], expected_new[node - 1]) << "node " << node;
    EXPECT_EQ(ia[ip_sms_reorder + 2 * (expected_new[node - 1] - 1) + 1], node) << "node " << node;
  }
  // Along a chain the numbering follows the element order of the fronts.
  TearDown();
  SetUp();
  gpu_time_integration = 1;
  chain(2, 3, 4);
  room("ip_sms_reorder", "i", 2 * int64_t{n_nodes});
  sms_reorder();
  for (int32_t node = 1; node <= n_nodes; ++node) EXPECT_EQ(ia[ip_sms_reorder + 2 * (node - 1)], node);
}

// Conventional mass scaling of the running model goes through the diagonal
// with the set-up factors: the row sum grows by the added mass.
TEST_F(SmsModelTest, NodeMassIncrementRaisesTheRowSum) {
  for (const int32_t form : {0, 1}) {
    TearDown();
    SetUp();
    gpu_time_integration = form;
    chain(7, 2, 3);
    build(2.0);
    sms_add_node_mass(4, 0.75);
    const std::vector<double> sums = mass_times(std::vector<double>(n_nodes, 1.0));
    for (int32_t i = 1; i <= n_nodes; ++i)
      EXPECT_NEAR(sums[i - 1], lumped(i) + (i == 4 ? 0.75 : 0.0), 1e-5) << "form " << form << ", node " << i;
  }
  EXPECT_DOUBLE_EQ(mass_scaling_margin(2.0), 2.2);
}

// A node with prescribed motion in a local system keeps its diagonal and
// loses its couplings.
TEST_F(SmsModelTest, LocallyPrescribedNodeIsDecoupled) {
  chain(1, 1, 0);
  n_node_presc = 1;
  // Node 2 has record 1 for x; every other range is empty.
  std::vector<int32_t> pointers(6 * (n_nodes + 1), 1);
  for (int32_t k = 3; k <= n_nodes + 1; ++k) pointers[6 * (k - 1)] = 2;
  put_i("ip_node_ptr_pre", pointers);
  std::vector<int32_t> record(presc_record_width, 0);
  record[3] = 5;  // a local coordinate system
  put_i("ip_node_ipresc", record);
  build(2.0);
  // Row 1 keeps couplings with 3 and 4, not with 2; row 2 keeps only its
  // diagonal.
  EXPECT_EQ(ia[ip_sms_row + 1] - ia[ip_sms_row], 3);
  for (int32_t e = ia[ip_sms_row]; e < ia[ip_sms_row + 1] - 1; ++e) EXPECT_NE(ia[ip_sms_col + e], 2);
  EXPECT_EQ(ia[ip_sms_row + 2] - ia[ip_sms_row + 1], 1);
  EXPECT_NEAR(sa[ip_sms_val + ia[ip_sms_row + 1] - 1], 0.5, 1e-6);
}

struct FactorCase {
  double beta_max, target, element_step, beta;
};

// The element factor from the part's largest factor and target step.
TEST(SmsFactor, FollowsTheTargetStep) {
  const FactorCase cases[] = {
      {4.0, 0.0, 1e-6, 4.0},     // no target: every element gets beta_max
      {4.0, 1e-6, 2e-6, 0.25},   // own step above the target: below 1
      {4.0, 3e-6, 2e-6, 2.25},   // (3/2)^2
      {4.0, 1e-5, 1e-6, 4.0},    // far below the target: capped
  };
  for (const FactorCase& c : cases)
    EXPECT_DOUBLE_EQ(sms_factor_for_step(c.beta_max, c.target, c.element_step), c.beta)
        << c.beta_max << " " << c.target << " " << c.element_step;
}

}  // namespace

namespace {

// The run-time changes: an eroded element's coupling goes for the scale the
// matrix carries, and a conventional mass-scaling factor above that scale
// adds its increment (1.1 times the factor) as an element block.
TEST_F(SmsModelTest, RunTimeUpdatesChangeTheMatrix) {
  chain(1, 2, 3);
  build(2.0);
  std::vector<double> x(n_nodes);
  for (int32_t i = 0; i < n_nodes; ++i) x[i] = std::cos(2.3 * i);
  for (int32_t e = 1; e <= 2; ++e) sms_remove_element_coupling(e, 1, 2.0, ra + ip_tetl_mscale + 2 * (e - 1));
  const std::vector<double> lumped_only = mass_times(x);
  for (int32_t i = 0; i < n_nodes; ++i)
    EXPECT_NEAR(lumped_only[i], lumped(i + 1) * x[i], 1e-5) << "both couplings removed, node " << i + 1;

  const struct {
    double beta_max;
    double increment;  // per node of the lone tetl of mass 10 (D = 2.5)
    const char* why;
  } cases[] = {{2.0, 2.0 * 2.3 * 2.5, "scaled element: beta (x - 1) D, coupling of zero net mass"},
               {0.0, 2.3 * 2.5, "unscaled element: (x - 1) D on the diagonal"}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    chain(1, 1, 0);
    build(c.beta_max);
    ra[ip_tetl_mscale] = 3.0;
    sms_apply_mass_scaling();
    EXPECT_DOUBLE_EQ(ra[ip_tetl_mscale], 3.3) << c.why;
    EXPECT_DOUBLE_EQ(ra[ip_tetl_mscale + 1], 3.3) << c.why;
    const std::vector<double> sums = mass_times(std::vector<double>(n_nodes, 1.0));
    for (int32_t i = 1; i <= n_nodes; ++i) EXPECT_NEAR(sums[i - 1], lumped(i) + c.increment, 1e-5) << c.why;
    sms_apply_mass_scaling();
    EXPECT_NEAR(mass_times(std::vector<double>(n_nodes, 1.0))[0], lumped(1) + c.increment, 1e-5)
        << c.why << ": a factor already carried adds nothing";
  }
}

}  // namespace
