// Outer nodes pushed out of cone records: the penalty force, the nodes that
// get none, and the reaction on the record.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "database/model_fixture.h"
#include "loads/cone_contact.h"
#include "state/energy_terms.h"
#include "state/setup_counts.h"
#include "state/run_control.h"

namespace {

using Vec = std::array<double, 3>;

class ConeContact : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    contact_count = 1;
    efc_record_count = 1;
    step_clock.time = 1.0;
    step_clock.step = 0.1;
  }
  void TearDown() override {
    contact_count = efc_record_count = 0;
    step_clock.time = 0.0;
    ModelTest::TearDown();
  }
  // Nodes: position, mass, class code, outer flag.
  struct NodeSpec {
    Vec x;
    double m;
    int32_t node_class, outer;
  };
  void model(const std::vector<NodeSpec>& nodes, Vec a, Vec b, double r_a, double r_b) {
    std::vector<double> coords, masses;
    std::vector<int32_t> classes, outer;
    for (const NodeSpec& n : nodes) {
      coords.insert(coords.end(), n.x.begin(), n.x.end());
      masses.push_back(n.m);
      classes.push_back(n.node_class);
      outer.push_back(n.outer);
    }
    n_nodes = static_cast<int32_t>(nodes.size());
    put_r("ip_node_coord", coords);
    put_r("ip_node_mass", masses);
    put_i("ip_node_type2", classes);
    put_i("ip_node_ext", outer);
    room("ip_csup_force", "s", 3 * int64_t{n_nodes});
    std::vector<int32_t> ints(100, 0);
    ints[0] = 5;
    std::vector<double> reals(100, 0.0);
    for (int c = 0; c < 3; ++c) {
      reals[static_cast<size_t>(c)] = a[static_cast<size_t>(c)];
      reals[static_cast<size_t>(3 + c)] = b[static_cast<size_t>(c)];
    }
    reals[6] = r_a;
    reals[7] = r_b;
    reals[8] = 0.5;
    put_i("ip_efc_idata", ints);
    put_r("ip_efc_rdata", reals);
  }
  static Vec force(int32_t node) {
    const float* f = &sa[ip_csup_force + 3 * (node - 1)];
    return {f[0], f[1], f[2]};
  }
  static Vec reaction(int32_t first) { return {ra[ip_efc_rdata + first - 1], ra[ip_efc_rdata + first], ra[ip_efc_rdata + first + 1]}; }
};

TEST_F(ConeContact, CylinderPushesInsideNodesRadiallyAndTakesTheReaction) {
  model({{{0.5, 0.0, 1.0}, 2.0, 1, 1},    // inside: pushed along +x
         {{0.0, 0.8, 0.5}, 1.0, 8, 1},    // inside, class factor 0.2
         {{0.0, 0.0, 1.0}, 1.0, 1, 1},    // on the axis
         {{0.5, 0.0, 2.5}, 1.0, 1, 1},    // past the cap
         {{2.0, 0.0, 1.0}, 1.0, 1, 1},    // outside
         {{-0.5, 0.0, 1.0}, 1.0, 0, 1},   // class 0
         {{0.0, -0.5, 1.0}, 1.0, 1, 0}},  // not on the outer surface
        {0, 0, 0}, {0, 0, 2}, 1.0, 1.0);
  efc_node_grid();
  const double dt2 = 0.01;
  const double f1 = 1.0 * 0.2 * 2.0 * 0.5 / dt2, f2 = 0.2 * 0.2 * 1.0 * 0.2 / dt2;
  EXPECT_NEAR(force(1)[0], f1, 1e-4);
  EXPECT_NEAR(force(2)[1], f2, 1e-5);
  for (int32_t node = 3; node <= 7; ++node) EXPECT_EQ(force(node), (Vec{0.0, 0.0, 0.0})) << node;
  EXPECT_NEAR(reaction(51)[0], -f1, 1e-9);
  EXPECT_NEAR(reaction(51)[1], -f2, 1e-9);
  // Moments about the record's point (0, 0, 1): n x (x - P).
  EXPECT_NEAR(reaction(54)[0], f2 * (1.0 * -0.5 - 0.0), 1e-9);
  EXPECT_NEAR(reaction(54)[1], 0.0, 1e-9);
}

TEST_F(ConeContact, ConePushesAlongItsSurfaceNormal) {
  model({{{0.5, 0.0, 1.0}, 1.0, 1, 1}}, {0, 0, 0}, {0, 0, 2}, 1.0, 0.5);
  efc_node_grid();
  const Vec f = force(1);
  const double magnitude = 0.2 * 1.0 * (0.75 - 0.5) / 0.01;
  const double s = std::sqrt(4.0 + 0.25);
  EXPECT_NEAR(f[0], magnitude * 2.0 / s, 1e-4);
  EXPECT_NEAR(f[1], 0.0, 1e-6);
  EXPECT_NEAR(f[2], magnitude * 0.5 / s, 1e-4);
}

// A node nearer an end cap than the lateral surface leaves through the cap,
// by its depth below the cap's plane, at the cone's stiffness per unit of
// true depth (k / cos a); the stored penalty energy is 1/2 F depth.
TEST_F(ConeContact, NodesNearACapLeaveThroughItAndTheEnergyIsBooked) {
  struct Case {
    Vec x;
    double r_b;
    Vec force;
    double depth;
    const char* why;
  } cases[] = {
      {{0.5, 0.0, 1.9}, 1.0, {0.0, 0.0, 0.2 * 0.1 / 0.01}, 0.1, "cap B nearer than the side: pushed along +axis"},
      {{0.0, 0.0, 0.05}, 1.0, {0.0, 0.0, -0.2 * 0.05 / 0.01}, 0.05, "on the axis near cap A: pushed along -axis"},
      {{0.1, 0.0, 1.95}, 0.5, {0.0, 0.0, 0.2 * 0.05 / 0.01 * std::sqrt(4.25) / 2.0}, 0.05,
       "a cone's cap pushes at the cone's stiffness k / cos a"},
      {{0.9, 0.0, 1.0}, 1.0, {0.2 * 0.1 / 0.01, 0.0, 0.0}, 0.1, "the side nearer: pushed radially"},
  };
  model({{{0.5, 0.0, 1.0}, 1.0, 1, 1}}, {0, 0, 0}, {0, 0, 2}, 1.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The one node and the radius at B of this case; no force from the last.
    for (int d = 0; d < 3; ++d) {
      ra[ip_node_coord + d] = c.x[static_cast<size_t>(d)];
      sa[ip_csup_force + d] = 0.0f;
    }
    ra[ip_efc_rdata + 7] = c.r_b;
    efc_node_grid();
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(force(1)[d], c.force[d], 1e-4 * std::fabs(c.force[2] + c.force[0]));
    const double f = std::sqrt(c.force[0] * c.force[0] + c.force[2] * c.force[2]);
    EXPECT_NEAR(energy_terms.cone_contact_energy, 0.5 * f * c.depth, 1e-6 * f * c.depth);
  }
}

TEST_F(ConeContact, NothingWithoutContactOrAtTimeZero) {
  model({{{0.5, 0.0, 1.0}, 1.0, 1, 1}}, {0, 0, 0}, {0, 0, 2}, 1.0, 1.0);
  step_clock.time = 0.0;
  efc_node_grid();
  EXPECT_EQ(force(1), (Vec{0.0, 0.0, 0.0}));
  step_clock.time = 1.0;
  contact_count = 0;
  efc_node_grid();
  EXPECT_EQ(force(1), (Vec{0.0, 0.0, 0.0}));
}

}  // namespace
