// The scan that keeps a blown-up model out of the output files: which node
// or element it names, and which it passes over.
#include "run/finite_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "database/model_fixture.h"
#include "state/run_control.h"

namespace finite_state_test {

// Puts NaN, infinite or overflowing values into a tiny model held in the global arrays, then
// checks which node or element find_non_finite_state reports and how non_finite_state_message
// words it. The fixture fills the arrays once per test, and the table test clears them before each
// case spoils them again. Indices are 1-based model positions, which the message turns into user
// IDs.
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");

// Three nodes (IDs 11, 12, 13) of unit mass at rest, and two linear
// hexahedra (IDs 41, 42) with zero stresses and energies.
class FiniteState : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    n_nodes = 3;
    put_r("ip_node_coord", std::vector<double>(9, 0.0));
    put_r("ip_node_velo", std::vector<double>(9, 0.0));
    put_r("ip_node_mass", std::vector<double>(3, 1.0));
    put_i("ip_node_i2u", {11, 12, 13});
    element_count[family_hexl] = 2;
    put_i("ip_hexl_i2u", {41, 42});
    put_i("ip_hexl_fail", {0, 0});
    // Two elements of eight points with six stresses each give 96 words, the count that reset
    // clears.
    put_r("ip_hexl_stress", std::vector<double>(2 * 8 * 6, 0.0));
    put_s("ip_hexl_eint", std::vector<float>(2 * 8, 0.0f));
  }
  // Everything back to rest and not failed.
  static void reset() {
    for (int k = 0; k < 9; ++k) ra[ip_node_coord + k] = ra[ip_node_velo + k] = 0.0;
    for (int k = 0; k < 96; ++k) ra[ip_hexl_stress + k] = 0.0;
    for (int k = 0; k < 16; ++k) sa[ip_hexl_eint + k] = 0.0f;
    ia[ip_hexl_fail] = ia[ip_hexl_fail + 1] = 0;
  }
  static double& velocity(int node, int c) { return ra[ip_node_velo + 3 * (node - 1) + c]; }
  // Element and point count from 1 but the component from 0, so stress(2, 8, 5) is word 48 + 42 +
  // 5 = 95, the last of the 96.
  static double& stress(int e, int point, int c) {
    return ra[ip_hexl_stress + 48 * (e - 1) + 6 * (point - 1) + c];
  }
};

TEST_F(FiniteState, NamesTheFirstOffenderAndPassesFailedElements) {
  using Kind = NonFiniteState::Kind;
  struct Case {
    std::function<void()> spoil;
    Kind kind;
    int32_t index;
    const char* why;
  };
  const Case cases[] = {
      {[] {}, Kind::none, 0, "a model at rest"},
      {[] {
         // Node 3 is spoiled as well, so the expected index 2 shows that the lower one is named.
         velocity(2, 1) = nan;
         velocity(3, 0) = inf;
       },
       Kind::node, 2, "the first node in index order"},
      {[] { velocity(3, 2) = 1.0e200; }, Kind::node, 3,
       "finite velocity, kinetic energy beyond the largest double"},
      {[] {
         // Each square is 1.0e308, which a double still holds, but two of them add up to 2.0e308,
         // past the limit of about 1.8e308.
         velocity(1, 0) = 1.0e154;
         velocity(2, 0) = 1.0e154;
       },
       Kind::node, 1, "each node's energy finite, their sum is not"},
      {[] { ra[ip_node_coord + 4] = -inf; }, Kind::node, 2, "a position"},
      {[] { stress(2, 8, 5) = nan; }, Kind::element, 2, "the last stress of the last point"},
      {[] { sa[ip_hexl_eint + 3] = std::numeric_limits<float>::infinity(); }, Kind::element, 1,
       "a single-precision energy overflowed"},
      {[] {
         stress(1, 1, 0) = nan;
         ia[ip_hexl_fail] = 1;
       },
       Kind::none, 0, "a failed element is no longer output"},
  };
  for (const Case& c : cases) {
    // The arrays outlive a case, so without this an earlier case's bad value would be found again.
    reset();
    c.spoil();
    const NonFiniteState found = find_non_finite_state();
    EXPECT_EQ(found.kind, c.kind) << c.why;
    EXPECT_EQ(found.index, c.index) << c.why;
    if (c.kind == Kind::element) {
      EXPECT_EQ(found.family, 2) << c.why;
    }
  }
}

TEST_F(FiniteState, MessageNamesTheUserIdAndTheTime) {
  step_clock.time = 0.25;
  // Index 2 is looked up in the node ID table 11, 12, 13, hence node 12 in the text.
  EXPECT_EQ(non_finite_state_message({NonFiniteState::Kind::node, 2, 0}),
            "Error: Automatic termination of simulation: the position, velocity or kinetic energy "
            "of node 12 "
            "is not finite at time 0.25");
  EXPECT_EQ(non_finite_state_message({NonFiniteState::Kind::element, 2, 2}),
            "Error: Automatic termination of simulation: the stress or internal energy of element "
            "42 is not "
            "finite at time 0.25");
  // The clock is global, so 0.25 would otherwise carry over into later tests of the same process.
  step_clock.time = 0.0;
}

}  // namespace finite_state_test
