// Powder burn on a unit cube grain: the particle shares, the grain records
// of the set-up, the carry-over of a loss smaller than one particle, the
// release of gas particles and the gas work.
#include <gtest/gtest.h>

#include <cmath>

#include "load_model.h"
#include "loads/powder_burn.h"
#include "state/material_type_codes.h"

namespace {

TEST(PowderShares, EveryGrainGetsItsShareAndAtLeastOneParticle) {
  struct Case {
    std::vector<double> masses;
    int32_t particles;
    std::vector<int32_t> first, last;
  };
  const Case cases[] = {
      {{5.0}, 7, {1}, {7}},                          // one grain takes all
      {{1.0, 1.0, 2.0}, 8, {1, 3, 5}, {2, 4, 8}},    // by mass
      {{1.0, 1.0, 1.0}, 10, {1, 4, 7}, {3, 6, 10}},  // the last ends at P
      {{1.0, 1000.0}, 10, {1, 2}, {1, 10}},          // a small grain still gets one
      {{1000.0, 1.0, 1.0}, 3, {1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> first, last;
    powder_particle_shares(c.masses, c.particles, first, last);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

class PowderBurn : public LoadModelTest {
 protected:
  static constexpr int32_t particles = 10;
  void SetUp() override {
    LoadModelTest::SetUp();
    build_lone(2);
    finish_model();
    ia[ip_mat_type] = material_type_powder_burn;
    // density 1000, cv 1, gamma 5/3, e0 2, cvol 1, no burn-rate curve,
    // ignition far above the gas state.
    const double parameters[13] = {1000.0, 0, 0, 0, 0, 0, 1.0, 5.0 / 3.0, 2.0, 1.0, 0.0, 1e30, 1e30};
    for (int k = 0; k < 13; ++k) ra[ip_mat_parm + k] = parameters[k];
    for (int32_t n = 1; n <= n_nodes; ++n) ra[ip_node_mass + n - 1] = 125.0;
    ra[ip_hexl_volume] = 1.0;
    ra[ip_hexl_mass] = 1000.0;
    // No history file: output is off.
    output_enabled = 0;
    PowderBurnCounts counts;
    powder_burn_setup(1, particles, counts);
    room("ip_sburn_idata", "i", 10);
    room("ip_sburn_igrain", "i", grain_record_width * int64_t{counts.grains});
    room("ip_sburn_rgrain", "r", grain_record_width * int64_t{counts.grains});
    room("ip_sburn_ptr_node", "i", counts.grains + 1);
    room("ip_sburn_ptr_element", "i", counts.grains + 1);
    room("ip_sburn_node", "i", counts.nodes);
    room("ip_sburn_element", "i", 2 * int64_t{counts.elements});
    room("ip_sburn_n2g", "i", n_nodes);
    room("ip_sburn_tface", "r", n_faces);
    room("ip_sburn_impulse", "r", 3 * int64_t{counts.nodes});
    room("ip_sburn_rdata", "r", 10);
    for (const char* name : {"ip_pdomain_mass", "ip_pdomain_rad", "ip_pdomain_xi", "ip_pdomain_eint", "ip_pdomain_tinit"})
      room(name, "s", particles);
    room("ip_pdomain_coord", "s", 4 * particles);
    room("ip_pdomain_velo", "s", 4 * particles);
    room("ip_pdomain_old_coord", "s", 3 * particles);
    room("ip_pdomain_active", "i", particles);
    room("ip_pdomain_leak", "i", particles);
    powder_burn_setup(2, particles, counts);
    counts_ = counts;
  }
  static int32_t igrain(int32_t field) { return ia[ip_sburn_igrain + field - 1]; }
  static double rgrain(int32_t field) { return ra[ip_sburn_rgrain + field - 1]; }
  PowderBurnCounts counts_;
};

TEST_F(PowderBurn, SetUpFindsTheGrainWithItsMassAndParticles) {
  EXPECT_EQ(counts_.grains, 1);
  EXPECT_EQ(counts_.elements, 1);
  EXPECT_EQ(counts_.nodes, 8);
  EXPECT_EQ(igrain(2), 1);
  EXPECT_EQ(igrain(3), particles);
  EXPECT_EQ(rgrain(8), 1000.0) << "the grain mass is the sum of its nodal masses";
  EXPECT_EQ(rgrain(7), 2.0);
  EXPECT_EQ(powder_chemical_energy, 2000.0) << "element mass times e0";
  for (int32_t n = 1; n <= n_nodes; ++n) EXPECT_EQ(ia[ip_sburn_n2g + n - 1], 1);
}

TEST_F(PowderBurn, LossBelowOneParticleIsCarriedOverUntilAParticleIsReleased) {
  powder_grain_burn();
  EXPECT_EQ(sa[ip_pdomain_mass], 1e20f) << "at time 0 the unreleased particles weigh 1e20";
  EXPECT_EQ(rgrain(3), 100.0) << "particle mass: the solid mass over the grain's particles";
  EXPECT_EQ(rgrain(1), 1000.0);
  EXPECT_EQ(igrain(4), 0);
  step_clock.time = 1e-3;
  ra[ip_hexl_volume] = 0.95;  // half a particle burnt
  powder_grain_burn();
  EXPECT_EQ(igrain(4), 0) << "nothing is released";
  EXPECT_EQ(rgrain(1), 1000.0) << "the loss is carried over";
  ra[ip_hexl_volume] = 0.85;  // one and a half particles
  powder_grain_burn();
  EXPECT_EQ(igrain(4), 1);
  EXPECT_EQ(rgrain(1), 900.0);
  EXPECT_EQ(sa[ip_pdomain_mass], 100.0f);
  EXPECT_EQ(ia[ip_pdomain_active], 1);
  EXPECT_NEAR(powder_chemical_energy, 2000.0 - 2.0 * 100.0, 1e-9);
  // gamma 5/3: xi 0 and v0 = sqrt(2 e0) = 2; the particle leaves its face
  // along the normal at a tenth of that.
  const double speed = std::sqrt(std::pow(sa[ip_pdomain_velo], 2) + std::pow(sa[ip_pdomain_velo + 1], 2) +
                                 std::pow(sa[ip_pdomain_velo + 2], 2));
  EXPECT_NEAR(speed, 0.2, 1e-6);
  EXPECT_NEAR(sa[ip_pdomain_eint], 0.99 * 0.5 * 4.0 * 100.0, 1e-3);
  EXPECT_EQ(sa[ip_pdomain_xi], 0.0f);
}

TEST_F(PowderBurn, GasWorkComesOutOfTheGrainParticles) {
  for (int32_t i = 0; i < 4; ++i) {
    ia[ip_pdomain_active + i] = 1;
    sa[ip_pdomain_eint + i] = 10.0f;
  }
  ia[ip_pdomain_leak + 3] = 1;
  ra[ip_sburn_rdata] = 6.0;
  powder_gas_work();
  EXPECT_FLOAT_EQ(sa[ip_pdomain_eint], 8.0f) << "30 shared among the three active, unleaked particles, less 6";
  EXPECT_FLOAT_EQ(sa[ip_pdomain_eint + 3], 10.0f);
  EXPECT_EQ(ra[ip_sburn_rdata], 0.0);
}

TEST_F(PowderBurn, GrainMovesAsOneRigidBodyUnderItsNodalForces) {
  // 1 N along x on every node of the 1000 kg grain: a = 0.008 m/s^2.
  for (int32_t n = 1; n <= n_nodes; ++n) {
    ra[ip_node_force + 3 * (n - 1)] = 1.0;
    ra[ip_node_acc + 3 * (n - 1)] = 5.0;
  }
  step_clock.step = step_clock.previous_step = 1e-3;
  powder_grain_motion();
  for (int32_t n = 1; n <= n_nodes; ++n) {
    EXPECT_NEAR(ra[ip_node_velo + 3 * (n - 1)], 1e-3 * 0.008, 1e-12) << n;
    EXPECT_NEAR(ra[ip_node_velo + 3 * (n - 1) + 1], 0.0, 1e-12);
    EXPECT_EQ(ra[ip_node_acc + 3 * (n - 1)], 0.0) << "the nodal update only follows the grain";
  }
  EXPECT_NEAR(rgrain(11), 1e-3 * 0.008, 1e-15);
  EXPECT_NEAR(rgrain(17), 0.5 + 1e-3 * 1e-3 * 0.008, 1e-12) << "the centre moved on";
}

}  // namespace
