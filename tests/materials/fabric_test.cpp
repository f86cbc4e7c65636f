// The fabric (44) at a single integration point: the fibre law around the
// locking strain, compression, damage between the failure strains with the
// rate and pressure factors, the fabric axes and the failure count.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "materials/mat_fabric.h"
#include "point_driver.h"

namespace fabric_test {

// Parameters, history, stress and failure count belong to the fixture, so successive stretch calls
// in one test continue from the same damage. A test changes slots first and then calls setup(),
// which derives further values such as the family count from them.
class FabricTest : public MaterialPointTest {
 protected:
  std::array<double, 100> prm{};
  std::array<double, 38> his{};
  std::array<double, 6> sig{};
  int32_t nfail = 0;
  double s1 = 0.0, s2 = 0.0, s3 = 0.0;

  // The failure strains leave a window of 0.02 (0.05 to 0.07) for partial damage, with the erosion
  // strain 0.06 inside it. The moduli are consistent with E = 1e7 and nu = 0.3: G = E / 2.6 and K
  // = E / 1.2.
  void SetUp() override {
    MaterialPointTest::SetUp();
    at(slot_density) = 1200.0;
    at(slot_youngs_modulus) = 1e7;  // matrix
    at(slot_poissons_ratio) = 0.3;
    at(fabric::e_f) = 50e9;
    at(fabric::eps_l) = 0.01;
    at(fabric::eps_f0) = 0.05;
    at(fabric::eps_f1) = 0.07;
    at(fabric::eps_erode) = 0.06;
    at(fabric::sig_y) = 1e20;
    at(fabric::angle1) = 0.0;  // family 1 along axis 1
    at(fabric::fraction1) = 0.5;
    at(slot_shear_modulus) = 1e7 / 2.6;
    at(slot_bulk_modulus) = 1e7 / 1.2;
  }
  double& at(int32_t k) { return prm[static_cast<size_t>(k - 1)]; }
  double at(int32_t k) const { return prm[static_cast<size_t>(k - 1)]; }
  fabric::History h() { return fabric::History(his.data()); }
  void setup() { init_mat_fabric(prm.data(), his.data(), s1, s2, s3); }
  // Uniaxial stretch l along x, nothing else.
  void stretch(double l) {
    // The strain increment d stays zero, so the matrix builds up no deviator and its stress is the
    // pressure part alone. The total log strain and the stretch carry the deformation.
    const Six eps{std::log(l), 0, 0, 0, 0, 0}, u{l, 1, 1, 0, 0, 0}, d{};
    mat_fabric(eps.data(), d.data(), sig.data(), his.data(), 1.0, prm.data(), u.data(), nfail);
  }
  // The only strain is ln l, so it is also the volume strain that the bulk modulus acts on.
  double matrix11(double l) const { return at(slot_bulk_modulus) * std::log(l); }
};

TEST_F(FabricTest, FibreLawIsContinuousAtTheLockingStrain) {
  const double ek = 3e9, lock = 0.01;
  double s_below = 0.0, w_below = 0.0, s_at = 0.0, w_at = 0.0;
  fabric_fibre_stress(ek, lock * (1.0 - 1e-12), lock, 0.0, s_below, w_below);
  fabric_fibre_stress(ek, lock, lock, 0.0, s_at, w_at);
  // The toe reaches half the linear stress at the locking strain: 3e9 * 0.01 / 2 = 1.5e7.
  EXPECT_NEAR(s_at, ek * lock / 2.0, 1e-9);
  EXPECT_NEAR(s_below, s_at, 1e-3);
  EXPECT_NEAR(w_below, w_at, 1e-6);
  double s = 0.0, w = 0.0;
  fabric_fibre_stress(ek, -0.01, 0.0, 0.2, s, w);
  EXPECT_DOUBLE_EQ(s, 0.2 * ek * -0.01);
}

TEST_F(FabricTest, SetUpWithoutAxesUsesTheGlobalOnes) {
  at(fabric::angle1 + 1) = 3.14159265358979323846 / 2.0;  // family 2 along axis 2
  at(fabric::fraction1 + 1) = 0.2;
  setup();
  EXPECT_EQ(at(fabric::families), 2.0) << "two families with a volume fraction";
  EXPECT_NEAR(h().directions[0], 1.0, 1e-15);
  EXPECT_NEAR(h().directions[3 + 1], 1.0, 1e-15) << "family 2 along y";
  EXPECT_EQ(h().normal[2], 1.0) << "fabric normal z";
  const double v = 0.7, nu = 0.3;
  // v is the summed fraction 0.5 + 0.2. The second term governs the minimum: 1e7 / (0.3 * 2.6) is
  // about 1.28e7, against about 1.35e10 for the first.
  const double gm = std::min(v * 50e9 / (2.0 * (1.0 + nu)), 1e7 / ((1.0 - v) * 2.0 * (1.0 + nu)));
  EXPECT_DOUBLE_EQ(s1, 25e9 + gm);
  EXPECT_DOUBLE_EQ(s2, at(slot_bulk_modulus) + 50e9 / 3.0);
}

TEST_F(FabricTest, FibreStressDamageAndFailure) {
  setup();
  struct Case {
    double l;
    double damage;
    const char* why;
  };
  // No rate reference and no pressure reference: both factors are 1.
  const Case cases[] = {
      {std::exp(0.005), 0.0, "toe"},
      {std::exp(0.04), 0.0, "linear, below eps_f0"},
      {std::exp(0.06), 0.5, "halfway between the failure strains"},
      {std::exp(0.05), 0.5, "unloading keeps the damage"},
      {std::exp(0.08), 1.0, "beyond eps_f1: broken"},
  };
  // The order of the cases matters, since they share one history. Damage is linear in the window:
  // at strain 0.06 it is (0.06 - 0.05) / 0.02 = 0.5, and the later return to 0.05 must keep it.
  for (const Case& c : cases) {
    const double before = h().family_damage[0];
    stretch(c.l);
    EXPECT_NEAR(h().family_damage[0], c.damage, 1e-9) << c.why;
    EXPECT_EQ(h().damage, h().family_damage[0]) << c.why;
    const double e = std::log(c.l);
    double s = 0.0, w = 0.0;
    const double d = c.damage;
    // Damage acts on the modulus as 1 - d^2: d = 0.5 leaves 0.75 of 25e9, and d = 1 leaves
    // nothing.
    if (before < 1.0) fabric_fibre_stress(0.5 * 50e9 * (1.0 - d * d), e, 0.01, 0.0, s, w);
    const double matrix_dev = 2.0 * at(slot_shear_modulus) * 0.0;  // no increment: no deviator
    EXPECT_NEAR(sig[0], matrix11(c.l) + matrix_dev + s, 1e-6 * (1.0 + std::fabs(s))) << c.why;
  }
  EXPECT_EQ(nfail, 1) << "the only family broken and stretched beyond eps_erode";
  EXPECT_GT(h().dissipated, 0.0) << "energy of the damage";
}

TEST_F(FabricTest, CompressedFibresCarryNothingWithoutXi) {
  setup();
  stretch(0.98);
  EXPECT_NEAR(sig[0], matrix11(0.98), 1e-6);
  // Changing slots after setup() works here because the update takes prm anew on each call.
  at(fabric::xi) = 0.2;
  at(fabric::eps_l) = 0.0;  // no locking strain with xi
  stretch(0.98);
  EXPECT_NEAR(sig[0], matrix11(0.98) + 0.2 * 0.5 * 50e9 * std::log(0.98), 1.0);
}

TEST_F(FabricTest, RateFactorRaisesTheFailureStrains) {
  at(fabric::eps_0) = 1.0;
  at(fabric::rate_exponent) = 1.0;
  setup();
  // From rest to 0.06 in one step of 1e-6: the rate factor is huge.
  stretch(std::exp(0.06));
  // Without a rate reference the same strain gives damage 0.5, as in the damage test above, so
  // zero shows that the failure strains moved up.
  EXPECT_EQ(h().family_damage[0], 0.0);
}

}  // namespace fabric_test
