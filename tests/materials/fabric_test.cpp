// The fabric (44) at a single integration point: the fibre law around the
// locking strain, compression, damage between the failure strains with the
// rate and pressure factors, the fabric axes and the failure count.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "materials/mat_fabric.h"
#include "point_driver.h"

namespace fabric_test {

class FabricTest : public MaterialPointTest {
 protected:
  std::array<double, 100> prm{};
  std::array<double, 38> his{};
  std::array<double, 6> sig{};
  int32_t nfail = 0;
  double s1 = 0.0, s2 = 0.0, s3 = 0.0;

  void SetUp() override {
    MaterialPointTest::SetUp();
    prm[0] = 1200.0;
    prm[1] = 1e7;    // matrix E
    prm[2] = 0.3;
    prm[6] = 50e9;   // E_f
    prm[7] = 0.01;   // eps_l
    prm[8] = 0.05;   // eps_f0
    prm[9] = 0.07;   // eps_f1
    prm[10] = 0.06;  // eps_erode
    prm[11] = 1e20;  // matrix yield
    prm[14] = 0.0;   // family 1 along axis 1
    prm[18] = 0.5;   // vf_1
    prm[42] = 1e7 / 2.6;
    prm[43] = 1e7 / 1.2;
  }
  void setup() { init_mat_fabric(prm.data(), his.data(), s1, s2, s3); }
  // Uniaxial stretch l along x, nothing else.
  void stretch(double l) {
    const Six eps{std::log(l), 0, 0, 0, 0, 0}, u{l, 1, 1, 0, 0, 0}, d{};
    mat_fabric(eps.data(), d.data(), sig.data(), his.data(), 1.0, prm.data(), u.data(), nfail);
  }
  double matrix11(double l) const { return prm[43] * std::log(l); }
};

TEST_F(FabricTest, FibreLawIsContinuousAtTheLockingStrain) {
  const double ek = 3e9, lock = 0.01;
  double s_below = 0.0, w_below = 0.0, s_at = 0.0, w_at = 0.0;
  fabric_fibre_stress(ek, lock * (1.0 - 1e-12), lock, 0.0, s_below, w_below);
  fabric_fibre_stress(ek, lock, lock, 0.0, s_at, w_at);
  EXPECT_NEAR(s_at, ek * lock / 2.0, 1e-9);
  EXPECT_NEAR(s_below, s_at, 1e-3);
  EXPECT_NEAR(w_below, w_at, 1e-6);
  double s = 0.0, w = 0.0;
  fabric_fibre_stress(ek, -0.01, 0.0, 0.2, s, w);
  EXPECT_DOUBLE_EQ(s, 0.2 * ek * -0.01);
}

TEST_F(FabricTest, SetUpWithoutAxesUsesTheGlobalOnes) {
  prm[15] = 3.14159265358979323846 / 2.0;  // family 2 along axis 2
  prm[19] = 0.2;
  setup();
  EXPECT_EQ(prm[29], 2.0) << "two families with a volume fraction";
  EXPECT_NEAR(his[16], 1.0, 1e-15);
  EXPECT_NEAR(his[20], 1.0, 1e-15) << "family 2 along y";
  EXPECT_EQ(his[5], 1.0) << "fabric normal z";
  const double v = 0.7, nu = 0.3;
  const double gm = std::min(v * 50e9 / (2.0 * (1.0 + nu)), 1e7 / ((1.0 - v) * 2.0 * (1.0 + nu)));
  EXPECT_DOUBLE_EQ(s1, 25e9 + gm);
  EXPECT_DOUBLE_EQ(s2, prm[43] + 50e9 / 3.0);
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
  for (const Case& c : cases) {
    const double before = his[12];
    stretch(c.l);
    EXPECT_NEAR(his[12], c.damage, 1e-9) << c.why;
    EXPECT_EQ(his[2], his[12]) << c.why;
    const double e = std::log(c.l);
    double s = 0.0, w = 0.0;
    const double d = c.damage;
    if (before < 1.0) fabric_fibre_stress(0.5 * 50e9 * (1.0 - d * d), e, 0.01, 0.0, s, w);
    const double matrix_dev = 2.0 * prm[42] * 0.0;  // no increment: no deviator
    EXPECT_NEAR(sig[0], matrix11(c.l) + matrix_dev + s, 1e-6 * (1.0 + std::fabs(s))) << c.why;
  }
  EXPECT_EQ(nfail, 1) << "the only family broken and stretched beyond eps_erode";
  EXPECT_GT(his[1], 0.0) << "energy of the damage";
}

TEST_F(FabricTest, CompressedFibresCarryNothingWithoutXi) {
  setup();
  stretch(0.98);
  EXPECT_NEAR(sig[0], matrix11(0.98), 1e-6);
  prm[23] = 0.2;  // xi
  prm[7] = 0.0;   // no locking strain with xi
  stretch(0.98);
  EXPECT_NEAR(sig[0], matrix11(0.98) + 0.2 * 0.5 * 50e9 * std::log(0.98), 1.0);
}

TEST_F(FabricTest, RateFactorRaisesTheFailureStrains) {
  prm[25] = 1.0;   // eps_0
  prm[24] = 1.0;   // exponent
  setup();
  // From rest to 0.06 in one step of 1e-6: the rate factor is huge.
  stretch(std::exp(0.06));
  EXPECT_EQ(his[12], 0.0);
}

}  // namespace fabric_test
