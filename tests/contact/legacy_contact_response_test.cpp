// The legacy contact response of one slave node on a unit square face:
// relative and absolute penalty with sticking and slipping friction, the
// spread of the force onto the face nodes, an open gap, friction 0, and
// the contact mass added under a minimum time step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "contact/legacy_contact_response.h"
#include "database/model_fixture.h"
#include "model/run_controls.h"
#include "state/run_control.h"
#include "state/step_state.h"

namespace {

// Face nodes 1-4, slave node 5 sliding along +x at 1 m/s; unit masses,
// slave area 0.01, every node standing for itself.
class LegacyContactResponse : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    n_nodes = 5;
    put_r("ip_node_coord", std::vector<double>(15, 0.0));
    put_r("ip_node_ini_coord", std::vector<double>(15, 0.0));
    put_r("ip_node_velo", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0});
    put_r("ip_node_mass", std::vector<double>(5, 1.0));
    room("ip_node_addmass", "r", 5);
    room("ip_sms_nsf", "r", 5);
    put_r("ip_node_area", {0.25, 0.25, 0.25, 0.25, 0.01});
    put_i("ip_node_type2", std::vector<int32_t>(5, 1));
    room("ip_node_free", "i", 5);
    put_i("ip_icon1", {1, 2, 3, 4, 5, 6});
    put_i("ip_icon2", {1, 2, 3, 4, 5});
    put_r("ip_rcon2", std::vector<double>(5, 1.0));
    room("ip_cont_fdisp", "r", 3);
    step_clock.step = 1e-6;
    step_clock.time = 1e-3;
  }
  void TearDown() override {
    step_clock.step = 1e-20;
    step_clock.time = 0.0;
    min_time_step = 0.0;
    contact_mass_added = 0;
    ModelTest::TearDown();
  }
  LegacyInterfaceStepState state(double penalty, double friction) {
    LegacyInterfaceStepState s;
    s.penalty = penalty;
    s.friction = friction;
    s.force = force_.data();
    s.mass = mass_.data();
    s.pressure = pressure_.data();
    s.friction_force = friction_force_.data();
    s.friction_work = work_.data();
    s.wear = wear_.data();
    return s;
  }
  void touch(LegacyInterfaceStepState& s, double gap) {
    const int32_t nodes[4] = {1, 2, 3, 4};
    const double w[4] = {0.25, 0.25, 0.25, 0.25}, normal[3] = {0.0, 0.0, 1.0};
    legacy_contact_response(s, 5, 1, nodes, 4, w, gap, normal, 1.0, 1.0);
  }
  std::vector<double> force_ = std::vector<double>(15, 0.0), mass_ = std::vector<double>(5, 0.0);
  std::vector<float> pressure_ = std::vector<float>(5, 0.0f), friction_force_ = pressure_, work_ = pressure_,
                     wear_ = pressure_;
};

TEST_F(LegacyContactResponse, PenaltyModesWithStickingAndSlipping) {
  // Penetration 0.001, tangential slide 1e-6 in the step. Relative mode:
  // k = 0.5 P m = 5e5; absolute mode: k = area |P| = 1e4.
  const struct Case {
    double penalty, friction;
    double fx, fz, sticking, work;
  } cases[] = {
      {1e6, 0.5, 0.5, -500.0, 1e-6, 0.0},
      {1e6, 1e-4, 0.05, -500.0, 1e-7, 4.5e-8},
      {-1e6, 0.5, 0.01, -10.0, 1e-6, 0.0},
      {-1e6, 1e-4, 1e-3, -10.0, 1e-7, 9e-10},
      {1e6, 0.0, 0.0, -500.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    std::fill(force_.begin(), force_.end(), 0.0);
    std::fill(work_.begin(), work_.end(), 0.0f);
    std::fill(pressure_.begin(), pressure_.end(), 0.0f);
    std::fill_n(&ra[ip_cont_fdisp], 3, 0.0);
    LegacyInterfaceStepState s = state(c.penalty, c.friction);
    touch(s, -0.001);
    const std::string label = "P " + std::to_string(c.penalty) + " mu " + std::to_string(c.friction);
    EXPECT_NEAR(force_[12], -c.fx, 1e-9 * std::max(1.0, c.fx)) << label;
    EXPECT_NEAR(force_[14], -c.fz, 1e-9 * std::fabs(c.fz)) << label;
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(force_[3 * k], 0.25 * c.fx, 1e-9) << label;
      EXPECT_NEAR(force_[3 * k + 2], 0.25 * c.fz, 1e-9 * std::fabs(c.fz)) << label;
    }
    EXPECT_NEAR(ra[ip_cont_fdisp], c.sticking, 1e-15) << label;
    EXPECT_NEAR(s.friction_total, c.work, 1e-20 + 1e-9 * c.work) << label;
    EXPECT_NEAR(work_[4], c.work, 1e-6 * c.work + 1e-25) << label;
    EXPECT_NEAR(pressure_[4], std::fabs(c.fz), 1e-3) << label;
    EXPECT_EQ(s.max_penetration, 0.001) << label;
    EXPECT_EQ(s.penetration_node, 5) << label;
  }
}

TEST_F(LegacyContactResponse, OpenGapGivesNoForceAndClearsTheSticking) {
  ra[ip_cont_fdisp] = 1e-5;
  LegacyInterfaceStepState s = state(1e6, 0.5);
  touch(s, 0.0005);
  for (const double f : force_) EXPECT_EQ(f, 0.0);
  EXPECT_EQ(ra[ip_cont_fdisp], 0.0);
  EXPECT_EQ(pressure_[4], 0.0f);
}

TEST_F(LegacyContactResponse, ContactMassUnderAMinimumTimeStep) {
  // Absolute mode: contact time step sqrt(m / A) = 0.01 below the minimum
  // 0.02: mass (0.02^2 - 0.01^2) k = 3 on the slave node, 0.75 on each face
  // node, twice 3 in the interface's sum; also with an open gap.
  min_time_step = 0.02;
  LegacyInterfaceStepState s = state(-1e6, 0.0);
  touch(s, 0.0005);
  EXPECT_EQ(contact_mass_added, 1);
  EXPECT_NEAR(s.min_dt, 0.01, 1e-15);
  EXPECT_EQ(s.dt_node, 5);
  EXPECT_NEAR(mass_[4], 3.0, 1e-9);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(mass_[k], 0.75, 1e-9);
  EXPECT_NEAR(s.added_mass, 6.0, 1e-9);
}

}  // namespace
