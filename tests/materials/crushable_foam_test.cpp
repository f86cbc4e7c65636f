// The crushable foam (22) at a single integration point: the crush cap on
// the principal stresses, the tensile cut-off, the damping stress and the
// removal of the largest principal stress at full damage.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "materials/mat_crushable_foam.h"
#include "point_driver.h"

namespace crushable_foam_test {

class CrushableFoamTest : public MaterialPointTest {
 protected:
  std::array<double, 100> prm{};
  std::array<double, 10> his{};
  std::array<double, 6> sig{};
  std::array<double, 6> eps{};
  int32_t nfail = 0;
  foam::History h() { return foam::History(his.data()); }

  void SetUp() override {
    MaterialPointTest::SetUp();
    // Crush stress 1 MPa at no compaction rising to 3 MPa at 0.5.
    const int32_t curve = add_tabulated(7, {{0.0, 1e6}, {0.5, 3e6}, {1.0, 3e6}});
    set_slot(prm.data(), slot_density, 100.0);
    set_slot(prm.data(), slot_youngs_modulus, 1e8);
    set_slot(prm.data(), slot_poissons_ratio, 0.25);
    set_slot(prm.data(), foam::crush_curve, curve);
    set_slot(prm.data(), foam::tension_cutoff, 0.2e6);
    set_slot(prm.data(), slot_shear_modulus, 1e8 / 2.5);
    set_slot(prm.data(), slot_bulk_modulus, 1e8 / 1.5);
  }
  void step(const Six& d) {
    for (int i = 0; i < 6; ++i) eps[static_cast<size_t>(i)] += d[static_cast<size_t>(i)];
    mat_foam(eps.data(), d.data(), sig.data(), 0.01, his.data(), prm.data(), nfail);
  }
};

TEST_F(CrushableFoamTest, HydrostaticCrushCapsAllThreeAtTheCrushStress) {
  const double e = -0.02;  // per step and direction
  for (int s = 0; s < 5; ++s) step({e, e, e, 0, 0, 0});
  const double compaction = 1.0 - std::exp(3.0 * 5 * e);
  const double crush = 1e6 + compaction / 0.5 * 2e6;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(sig[static_cast<size_t>(i)], -crush, 1e-6 * crush) << i;
  EXPECT_NEAR(h().largest_compaction, compaction, 1e-14);
  EXPECT_GT(h().crush_strain, 0.0) << "crush strain accumulated";
  for (int i = 0; i < 6; ++i) EXPECT_EQ(h().damping_stress[i], 0.0) << "no damping";
  // Unloading is elastic: the largest compaction stays.
  step({-e, -e, -e, 0, 0, 0});
  EXPECT_NEAR(h().largest_compaction, compaction, 1e-14);
  EXPECT_GT(sig[0], -crush);
}

TEST_F(CrushableFoamTest, TensionIsCutOffWithoutCrushStrain) {
  step({0.002, 0.002, 0.002, 0, 0, 0});  // trial 0.4 MPa: below the crush stress
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(sig[static_cast<size_t>(i)], 0.2e6) << i;
  EXPECT_EQ(h().crush_strain, 0.0);
}

TEST_F(CrushableFoamTest, DampingStressIsKeptAndTakenOutNextStep) {
  set_slot(prm.data(), foam::damping, 0.1);
  const Six d{-1e-4, 0, 0, 0, 0, 0};
  step(d);
  const double rho = 100.0 / std::exp(-1e-4);
  const double g = slot(prm.data(), slot_shear_modulus), k = slot(prm.data(), slot_bulk_modulus);
  const double eta = 0.1 * rho * std::sqrt((4.0 * g / 3.0 + k) / rho) * 0.01;
  EXPECT_NEAR(h().damping_stress[0], eta * d[0] / time_step,
              1e-9 * std::fabs(eta * d[0] / time_step));
  const double elastic = sig[0] - h().damping_stress[0];
  step({});  // no increment: the damping stress leaves the stress again
  EXPECT_EQ(h().damping_stress[0], 0.0);
  EXPECT_NEAR(sig[0], elastic, 1e-6 * std::fabs(elastic));
}

}  // namespace crushable_foam_test
