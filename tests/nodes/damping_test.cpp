// *LOAD_DAMPING: the set-up with its report section, the mass damping
// forces and the damping stress bracket around the internal forces.
#include "nodes/damping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../geometry_update/lone_element.h"
#include "../numerics/curves/curve_fixture.h"
#include "elements/element_phases.h"
#include "model/model_fixture.h"
#include "model/setup/setup_phases.h"
#include "state/energy_terms.h"
#include "state/nodal_state.h"
#include "state/run_control.h"

namespace {

constexpr double shear = 8e10, bulk = 1.6e11, density = 1000.0;
// E = 9 G K / (G + 3 K), about 2.057e11 here. The expected values use this modulus and not the
// 2e11 on the material card, because the element's stiffness words are filled from shear and bulk.
const double young = 9.0 * shear * bulk / (shear + 3.0 * bulk);

class DampingSetup : public ModelDeckTest {
 protected:
  // Both damping switches are globals; left set, they would carry damping into later tests.
  void TearDown() override {
    mass_damping_count = 0;
    stiffness_damping_on = 0;
    ModelDeckTest::TearDown();
  }
  // One hexahedron on nodes 1-8 of part 1, node 9 outside it, and the
  // damping cards; then the whole damping set-up.
  void build(const std::string& damping_cards, bool curves = false) {
    std::string deck = "*MAT_ELASTIC\n1,1000,2e11,0.3\n*PART\n1,1\n*NODE\n";
    // All nodes sit at the origin: these tests look at which nodes and elements are selected, and
    // the stiffness data is written by hand.
    for (int k = 1; k <= 9; ++k) deck += std::to_string(k) + ",0,0,0\n";
    read(deck + damping_cards);
    build_part_tables();
    number_nodes();
    ra[ip_mat_parm] = density;
    element_count[family_hexl] = 1;
    create("ip_hexl_node", 8, "i");
    for (int k = 0; k < 8; ++k) ia[ip_hexl_node + k] = k + 1;
    for (const char* q : {"ip_hexl_pid", "ip_hexl_fail", "ip_hexl_i2u"}) create(q, 1, "i");
    ia[ip_hexl_pid] = ia[ip_hexl_i2u] = 1;
    create("ip_hexl_stiffness", 6, "r");
    ra[ip_hexl_stiffness] = shear;
    ra[ip_hexl_stiffness + 1] = bulk;
    // The curve table is built before setup_damping(), which turns the curve IDs on the damping
    // cards into curve indices.
    if (curves) {
      setup_function_work_segments();
      create_curve_table();
    }
    setup_damping();
  }
};

// The first two definitions give 100 in the first field, which is reported as part set -100 and
// selects the hexahedron although the deck defines no such set. The third selects node 9 alone and
// adds nothing to the element.
TEST_F(DampingSetup, ReportSectionAndElementData) {
  build("*LOAD_DAMPING\n\"Block damping\"\n100,0,0,0.002,1e-5\n"
        "*LOAD_DAMPING\n100,0,0,0.004,0.\n"
        "*LOAD_DAMPING\n\"One node\"\n0,9,0,0.5,0.\n");
  EXPECT_EQ(mass_damping_count, 3);
  EXPECT_EQ(stiffness_damping_on, 1);
  // With density 1000 and E = 2.057e11 the term is about 4.93e-8, so word 5 becomes 0.006 *
  // 4.93e-8, about 2.96e-10.
  const double term = 1.0 / std::sqrt(2.0 * density * young);
  EXPECT_NEAR(ra[ip_hexl_stiffness + 4], (0.002 + 0.004) * term, 1e-18)
      << "word 5 sums both definitions that select the element";
  EXPECT_EQ(ra[ip_hexl_stiffness + 2], 0.0) << "word 3 stays the material's";
  // Unlike word 5, beta and tau are not summed: the later definition overwrites the earlier one's
  // 0.002 and 1e-5. They are stored in single precision, hence the float literals.
  EXPECT_EQ(sa[ip_hexl_damp_data], 0.004f) << "beta of the later definition";
  EXPECT_EQ(sa[ip_hexl_damp_data + 1], 0.0f) << "and its tau";
  const std::string report = run_report();
  const std::string expected =
      "[ DAMPING ]\n"
      "\n"
      "  DAMPING ID                  1\n"
      "  TITLE                       Block damping\n"
      "  Entity type                 Part set\n"
      "  Entity ID                  -100\n"
      "  Mass damping curve ID       0\n"
      "  Stiffness damping parameter 0.002\n"
      "  Stiffness decay parameter   0.00001\n"
      "\n"
      "  DAMPING ID                  2\n"
      "  TITLE                       -no title-\n"
      "  Entity type                 Part set\n"
      "  Entity ID                  -100\n"
      "  Mass damping curve ID       0\n"
      "  Stiffness damping parameter 0.004\n"
      "  Stiffness decay parameter   0.0\n"
      "\n"
      "  DAMPING ID                  3\n"
      "  TITLE                       One node\n"
      "  Entity type                 Node\n"
      "  Entity ID                   9\n"
      "  Mass damping curve ID       0\n"
      "  Stiffness damping parameter 0.5\n"
      "  Stiffness decay parameter   0.0\n"
      "\n";
  EXPECT_NE(report.find(expected), std::string::npos) << report;
}

// The selected node 9 is no corner of the hexahedron, so the parameter 0.5 reaches no element and
// the damping switch stays off.
TEST_F(DampingSetup, AnElementWithACornerOutsideGetsNoStiffnessDamping) {
  build("*LOAD_DAMPING\n0,9,0,0.5,0.\n");
  EXPECT_EQ(stiffness_damping_on, 0);
  EXPECT_EQ(ra[ip_hexl_stiffness + 4], 0.0);
  EXPECT_EQ(ia[ip_damp_ptr], ia[ip_damp_ptr + 1]) << "curve ID 0: an empty node list";
}

TEST_F(DampingSetup, MassDampingNodeListsInDescendingOrder) {
  build("*CURVE\n5\n0,0\n1,2\n"
        "*LOAD_DAMPING\n0,9,5,0.,0.\n"
        "*LOAD_DAMPING\n0,3,0,0.,0.\n"
        "*LOAD_DAMPING\n100,0,5,0.,0.\n",
        true);
  // Each definition has ten integers in this table, the first being its curve index, so definition
  // 2 starts at offset 10.
  ASSERT_NE(ia[ip_damp_data], 0) << "the curve index of definition 1";
  EXPECT_EQ(ia[ip_damp_data + 10], 0) << "curve ID 0";
  // Definition i owns the list entries from its pointer up to the one before the next pointer:
  // entry 1 for the first, none for the second (2 to 1), entries 2 to 9 for the third.
  EXPECT_EQ(segment_ints(ip_damp_ptr, 4), (std::vector<int32_t>{1, 2, 2, 10}))
      << "start pointers; the definition without a curve has no nodes";
  EXPECT_EQ(segment_ints(ip_damp_list, 9), (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1}))
      << "node 9 alone, then the part's nodes in descending order";
}

class MassDamping : public CurveTest {
 protected:
  void TearDown() override {
    mass_damping_count = 0;
    step_clock.time = 0.0;
    CurveTest::TearDown();
  }
};

// Node 3 takes v-bar = 0.5 * 1 + 0.5 * 3 = 2 in x from nodes 1 and 2. At f = 5 and mass 3 + 1 = 4
// each definition gives -40, and since both list the node the forces add up to -80. Node 1 is
// listed once and gets -5.
TEST_F(MassDamping, ForceAgainstTheInterpolatedVelocity) {
  const int32_t curve = add_tabulated(7, {{0.0, 0.0}, {1.0, 10.0}});
  n_nodes = 3;
  put_r("ip_node_mass", {1.0, 2.0, 3.0});
  put_r("ip_node_addmass", {0.0, 0.0, 1.0});
  // Node 3's own velocity of 9 is a decoy: if it were used, the y force checked at the end would
  // not be zero.
  put_r("ip_node_velo", {1, 0, 0, 3, 0, 0, 9, 9, 9});
  put_i("ip_node_type2", {1, 1, 13});
  // Node 3 hangs between nodes 1 and 2; the others stand for themselves.
  put_i("ip_icon1", {1, 2, 3, 5});
  put_i("ip_icon2", {1, 2, 1, 2});
  put_r("ip_rcon2", {1.0, 1.0, 0.5, 0.5});
  db_resize_by("ip_node_dforce", 1, 9, "r");
  // Two definitions share one curve, so a node in both lists shows whether forces are added or
  // overwritten.
  mass_damping_count = 2;
  std::vector<int32_t> data(20, 0);
  data[0] = data[10] = curve;
  put_i("ip_damp_data", data);
  put_i("ip_damp_ptr", {1, 3, 4});  // definition 1: nodes 3, 1; definition 2: node 3
  put_i("ip_damp_list", {3, 1, 3});
  step_clock.time = 0.0;
  mass_damping();
  EXPECT_EQ(ra[ip_node_dforce], 0.0) << "nothing at t = 0";
  step_clock.time = 0.5;  // f = 5
  mass_damping();
  EXPECT_DOUBLE_EQ(ra[ip_node_dforce], -1.0 * 5.0 * 1.0);
  EXPECT_DOUBLE_EQ(ra[ip_node_dforce + 6], -2.0 * 4.0 * 5.0 * 2.0)
      << "(m + ma) f v-bar, twice; the cubic node type weighs 1";
  EXPECT_EQ(ra[ip_node_dforce + 7], 0.0) << "v-bar comes from the interpolation list";
  EXPECT_EQ(ra[ip_node_dforce + 3], 0.0) << "node 2 is not damped";
}

class StiffnessDamping : public SolidModelTest {
 protected:
  void SetUp() override {
    SolidModelTest::SetUp();
    build_lone(2);
    room("ip_hexl_damp_data", "s", 2);
    room("ip_hexl_damp_stress", "s", 6 * 8);
    stiffness_damping_on = 1;
    energy_terms.damping_energy = 0.0;
    // Every integration point gets the same strain increments, one normal and one shear, and a
    // distinct non-zero stress per component, so that a component changed or mixed up by the
    // bracket is noticed.
    for (int p = 0; p < 8; ++p) {
      ra[ip_hexl_volume + p] = 0.125;
      double* deps = ra + ip_hexl_deps + 6 * p;
      deps[0] = 1e-3;
      deps[3] = 2e-3;
      double* s = ra + ip_hexl_stress + 6 * p;
      for (int k = 0; k < 6; ++k) s[k] = 100.0 + k;
    }
    step_clock.step = 1e-5;
    // The time must not be 0, because the damping stress is skipped then.
    step_clock.time = 1e-5;
  }
  void TearDown() override {
    stiffness_damping_on = 0;
    energy_terms.damping_energy = step_clock.time = 0.0;
    step_clock.step = 1e-20;
    SolidModelTest::TearDown();
  }
  static float q(int p, int k) { return sa[ip_hexl_damp_stress + 6 * p + k]; }
  static double stress(int p, int k) { return ra[ip_hexl_stress + 6 * p + k]; }
};

TEST_F(StiffnessDamping, RecurrenceAndBracket) {
  struct Case {
    float beta, tau;
    const char* why;
  };
  for (const Case& c : {Case{0.01f, 1e-4f, "tau not 0"}, Case{0.01f, 0.0f, "tau 0: rebuilt each step"}}) {
    // The stored stress is the recurrence's memory, so it is cleared before the next case starts
    // from zero.
    for (int i = 0; i < 48; ++i) sa[ip_hexl_damp_stress + i] = 0.0f;
    sa[ip_hexl_damp_data] = c.beta;
    sa[ip_hexl_damp_data + 1] = c.tau;
    const double b = c.tau != 0.0f ? std::exp(-1e-5 / double{c.tau}) : 0.0;
    const double cc = double{c.beta} * (1.0 - b) / 1e-5;
    float expected[2] = {0.0f, 0.0f};
    energy_terms.damping_energy = 0.0;
    for (int s = 0; s < 2; ++s) {
      // The expected value is rounded to float at every step, as the stored stress is, which lets
      // the comparisons below be exact.
      expected[0] = static_cast<float>(b * expected[0] + cc * 1e-3);
      expected[1] = static_cast<float>(b * expected[1] + 0.5 * cc * 2e-3);
      // Argument 1 advances the damping stress and adds it to the element stress; argument 2 takes
      // it off again. The calls come in pairs, or the damping part would stay in the material's
      // stress.
      stiffness_damping_stress(1);
      EXPECT_EQ(q(3, 0), expected[0]) << c.why << ", step " << s;
      EXPECT_EQ(q(3, 3), expected[1]) << c.why << ": engineering shear halved";
      EXPECT_NEAR(stress(3, 0), 100.0 + expected[0], 1e-9) << c.why;
      stiffness_damping_stress(2);
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(stress(3, k), 100.0 + k, 1e-12) << c.why << ": unchanged across the bracket";
    }
    EXPECT_GT(energy_terms.damping_energy, 0.0) << c.why;
  }
  // The last case left tau at 0, so this call must not write the decay factor; once tau is 1e-4,
  // word 6 becomes exp(-0.1), about 0.905.
  stiffness_damping_update();
  EXPECT_EQ(ra[ip_hexl_stiffness + 5], 0.0) << "tau 0 leaves word 6";
  sa[ip_hexl_damp_data + 1] = 1e-4f;
  stiffness_damping_update();
  EXPECT_DOUBLE_EQ(ra[ip_hexl_stiffness + 5], std::exp(-1e-5 / double{1e-4f}));
  EXPECT_EQ(ra[ip_hexl_stiffness + 3], 0.0) << "word 4 stays the material's";
}

TEST_F(StiffnessDamping, NothingAtTimeZeroNorOnFailedElements) {
  sa[ip_hexl_damp_data] = 0.01f;
  step_clock.time = 0.0;
  stiffness_damping_stress(1);
  EXPECT_EQ(q(0, 0), 0.0f) << "t = 0";
  EXPECT_EQ(energy_terms.damping_energy, 0.0);
  step_clock.time = 1e-5;
  // Time is no longer 0 here, so the failure flag is what keeps the damping stress at zero and the
  // element stress at 100.
  ia[ip_hexl_fail] = 1;
  stiffness_damping_stress(1);
  EXPECT_EQ(q(0, 0), 0.0f) << "a failed element carries no damping stress";
  EXPECT_EQ(stress(0, 0), 100.0);
}

}  // namespace
