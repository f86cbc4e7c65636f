// Nodal contact results: pressure and friction per effective area with the
// node-type factors, the friction coefficient in effect, friction energy at
// time 0 and later, and the impulse of particle loading.
#include "contact/nodal_contact_results.h"

#include <gtest/gtest.h>

#include <vector>

#include "state/contact_state.h"
#include "database/model_fixture.h"
#include "database/work_arrays.h"
#include "numerics/unit_systems.h"
#include "numerics/topology/node_constraints.h"
#include "state/run_control.h"

namespace {

class NodalContactResults : public ModelTest {
 protected:
  // Four nodes of types 9, 8, 1, 1 with areas 1, 1, 1, 0; two legacy
  // interfaces and one *CONTACT definition push on them.
  void SetUp() override {
    ModelTest::SetUp();
    n_nodes = 4;
    legacy_contact_count = 2;
    contact_count = 1;
    constraint_level_count = 0;
    wear_active = 0;
    put_i("ip_node_type2", {9, 8, 1, 1});
    put_r("ip_node_area", {1.0, 1.0, 1.0, 0.0});
    // Legacy slices: interface 1, interface 2, the face loads.
    put_s("ip_cont_pressure", {0.25f, 0.25f, 0.001f, 1, 0.25f, 0.25f, 0.002f, 1, 0, 0, 0, 0});
    put_s("ip_cont_friction", {0.1f, 0.1f, 0.0005f, 1, 0.1f, 0.1f, 0.0005f, 1, 0, 0, 0, 0});
    put_s("ip_cont_fricenrg", {1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0});
    put_s("ip_csup_pressure", {0.5f, 0.5f, 0.002f, 1});
    put_s("ip_csup_friction", {0.3f, 0.3f, 0.0f, 1});
    for (const char* name : {"ip_node_pressure", "ip_node_tfric", "ip_node_nfric", "ip_node_fricenrg"})
      room(name, "s", 4);
  }
  void TearDown() override {
    legacy_contact_count = contact_count = 0;
    step_clock.time = 0.0;
    ModelTest::TearDown();
  }
  static std::vector<float> values(int64_t start) { return {sa[start], sa[start + 1], sa[start + 2], sa[start + 3]}; }
};

TEST_F(NodalContactResults, ForcesPerEffectiveAreaWithTheNodeTypeFactors) {
  step_clock.time = 0.5;
  contact_node_results(1);
  // Normal force 1 over area 1: type 9 reports 1.24, type 8 0.93, type 1 1;
  // node 3 has a small force; node 4 no area.
  const std::vector<float> pressure = values(ip_node_pressure);
  EXPECT_FLOAT_EQ(pressure[0], 1.24f);
  EXPECT_FLOAT_EQ(pressure[1], 0.93f);
  EXPECT_FLOAT_EQ(pressure[2], 0.005f);
  EXPECT_EQ(pressure[3], 0.0f);
  const std::vector<float> friction = values(ip_node_tfric);
  EXPECT_FLOAT_EQ(friction[0], 0.5f * 1.24f);
  EXPECT_FLOAT_EQ(friction[1], 0.5f * 0.93f);
  const std::vector<float> ratio = values(ip_node_nfric);
  EXPECT_FLOAT_EQ(ratio[0], 0.5f);
  EXPECT_FLOAT_EQ(ratio[1], 0.5f);
  EXPECT_EQ(ratio[2], 0.0f) << "below 1 % of the largest pressure";
  EXPECT_EQ(ratio[3], 0.0f) << "no pressure";
  // Friction work of both interfaces summed over the effective area.
  const std::vector<float> energy = values(ip_node_fricenrg);
  EXPECT_FLOAT_EQ(energy[0], 3 * 1.24f);
  EXPECT_FLOAT_EQ(energy[1], 3 * 0.93f);
  EXPECT_FLOAT_EQ(energy[2], 3.0f);
  EXPECT_EQ(energy[3], 0.0f);
  // The interfaces' own slices are left as they were.
  EXPECT_EQ(sa[ip_cont_fricenrg + 4], 2.0f);
}

TEST_F(NodalContactResults, NoFrictionEnergyAtTimeZero) {
  step_clock.time = 0.0;
  contact_node_results(1);
  for (const float e : values(ip_node_fricenrg)) EXPECT_EQ(e, 0.0f);
  EXPECT_FLOAT_EQ(values(ip_node_pressure)[0], 1.24f) << "pressure is reported at time 0";
}

TEST_F(NodalContactResults, ParticleImpulseWithTheAmbientPressureDeducted) {
  // Particle domains (mode 1): the first load component per effective
  // area; node 2 was loaded from t0 = 0.25, so 101300 Pa (SI) times the
  // time since then is deducted.
  put_r("ip_node_norm", std::vector<double>(12, 0.0));
  put_r("ip_node_pforce", {2.0, 0.0, 0.0, 2.0, 0.25, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0});
  room("ip_node_impulse", "s", 4);
  const double stress_factor = current_unit_factors[5];
  current_unit_factors[5] = 1.0;
  step_clock.time = 0.5;
  node_particle_pressure(1, 0);
  current_unit_factors[5] = stress_factor;
  const std::vector<float> impulse = values(ip_node_impulse);
  EXPECT_FLOAT_EQ(impulse[0], 2.0f * 1.24f);
  EXPECT_FLOAT_EQ(impulse[1], static_cast<float>(2.0 * 0.93 - 101300.0 * 0.25));
  EXPECT_FLOAT_EQ(impulse[2], 1.0f);
  EXPECT_EQ(impulse[3], 0.0f) << "no area";
}

}  // namespace
