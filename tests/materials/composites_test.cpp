// The progressive-damage composites at a single integration point: the
// orthotropic composite damage (23) and the rate-dependent unidirectional
// (36) and woven (37) composites.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>

#include "materials/composite_common.h"
#include "materials/mat_composite_damage.h"
#include "materials/mat_composite_rate.h"
#include "maths/tensor_algebra.h"
#include "point_driver.h"

namespace composites_test {

class CompositesTest : public MaterialPointTest {};

TEST(CompositeDamageFunction, StartsAtZeroForEveryExponent) {
  struct Case {
    double r, m, expected;
    const char* why;
  };
  const Case cases[] = {
      {1.0, 2.0, 0.0, "d(1, m) = 0"},
      {1.0, 0.0, 0.0, "exponent 0 at r = 1: the limit, not 0/0"},
      {2.0, 0.0, 0.5, "exponent 0: 1 - 1/r"},
      {2.0, 1.0, 1.0 - std::exp(-1.0), "exponent 1"},
  };
  for (const Case& c : cases) EXPECT_NEAR(composite_damage(c.r, c.m), c.expected, 1e-15) << c.why;
}

// ---- composite damage (23) --------------------------------------------------------

struct CompositeDamage {
  std::array<double, 100> prm{};
  std::array<double, 60> his{};
  std::array<double, 6> sig{};
  int32_t fail = 0;
  CompositeDamage() {
    prm[0] = 1600.0;
    prm[1] = 130e9;  // e11
    prm[2] = 9e9;    // e22
    prm[3] = 9e9;    // e33
    prm[4] = 0.02;   // nu21
    prm[5] = 0.02;   // nu31
    prm[6] = 0.4;    // nu32
    prm[7] = 5e9;    // g12
    prm[8] = 3e9;    // g23
    prm[9] = 5e9;    // g13
    prm[12] = 2e9;   // xt
    prm[13] = 1.5e9; // xc
    prm[14] = 50e6;  // yt
    prm[15] = 200e6; // yc
    prm[17] = 300e6; // zc
    prm[18] = 100e6; // sfs
    prm[19] = 70e6;  // s12
    prm[20] = 60e6;  // s23
    prm[23] = 30.0;  // phic
    prm[24] = 0.05;  // elim
    prm[26] = 0.99;  // omax
    prm[27] = 0.5;   // ecrh
    prm[28] = 2.0;   // eexp
    prm[31] = 2.0;   // am1..am4
    prm[32] = 2.0;
    prm[33] = 2.0;
    prm[34] = 2.0;
    prm[52] = 1.0;   // fibre along x on a non-hexahedron
    init_mat_composite_damage(prm.data(), his.data(), nullptr, 1, 1);
  }
  void update(const Six& eps, double relative = 1.0) {
    mat_composite_damage(eps.data(), sig.data(), fail, his.data(), prm.data(), relative, 1.0);
  }
};

TEST_F(CompositesTest, CompositeDamageStiffnessIsTheInverseCompliance) {
  CompositeDamage m;
  const double e1 = 130e9, e2 = 9e9, e3 = 9e9, nu21 = 0.02, nu31 = 0.02, nu32 = 0.4;
  const double s[9] = {1 / e1, -nu21 / e2, -nu31 / e3, -nu21 / e2, 1 / e2,
                       -nu32 / e3, -nu31 / e3, -nu32 / e3, 1 / e3};
  double c[9], det = 0.0;
  INV_3X3(s, c, &det);
  const double expected[6] = {c[0], c[4], c[8], c[3], c[6], c[7]};  // set-up order C12, C13, C23
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(m.his[static_cast<size_t>(30 + i)], expected[i], 1e-6 * c[0]) << i;
  // a, a perpendicular p = (a2, -a1, 0) and a x p.
  const double axes[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.his[static_cast<size_t>(i)], axes[i], 1e-15) << "axes of a non-hexahedron";
  EXPECT_EQ(m.prm[16], 1e20) << "zero strength zt means no limit";
}

TEST_F(CompositesTest, CompositeDamageResponse) {
  {
    CompositeDamage m;
    m.update({0, 0, 0, 0, 0, 0});
    for (double s : m.sig) EXPECT_EQ(s, 0.0) << "zero strain: no NaN from a zero strength";
    m.update({1e-2, -2e-4, -2e-4, 0, 0, 0});
    for (int k : {14, 15, 16, 18, 19}) EXPECT_EQ(m.his[static_cast<size_t>(k - 1)], 1.0) << k;
    // The update keeps C12, C23, C13 at 34-36.
    EXPECT_NEAR(m.sig[0], m.his[30] * 1e-2 + m.his[33] * -2e-4 + m.his[35] * -2e-4, 1e-9 * m.sig[0]);
  }
  {
    // Transverse compression adds the friction term to the shear strengths.
    CompositeDamage a, b;
    a.update({0, 0, 0, 0.03, 0, 0});
    b.update({0, -0.01, 0, 0.03, 0, 0});
    EXPECT_GT(a.his[14], 1.0);
    EXPECT_LT(b.his[14], a.his[14]);
  }
  {
    // Residual fibre compressive strength caps the compression damage.
    CompositeDamage m;
    m.prm[22] = 0.3;  // sffc, as the limit 1 - sffc / r16 takes it
    m.update({-0.03, 0, 0, 0, 0, 0});
    const double r16 = m.his[15];
    EXPECT_GT(r16, 1.0);
    EXPECT_LT(1.0 - 0.3 / r16, composite_damage(r16, 2.0));
    EXPECT_NEAR(m.his[20], 1.0 - 0.3 / r16, 1e-12);
  }
  {
    CompositeDamage m;
    m.update({0, 0, 0, 0, 0, 0}, 0.5);
    EXPECT_EQ(m.fail, 0) << "relative volume exactly ecrh";
    m.update({0, 0, 0, 0, 0, 0}, 0.49);
    EXPECT_EQ(m.fail, 1);
    CompositeDamage kept;
    kept.prm[38] = 2.0;  // erode
    kept.update({0, 0, 0, 0, 0, 0}, 2.1);
    EXPECT_EQ(kept.fail, 0);
    EXPECT_EQ(kept.his[9], 1.0);
  }
}

TEST_F(CompositesTest, CompositeDamageUnstableStiffnessStops) {
  std::array<double, 100> prm{};
  prm[1] = 130e9;
  prm[2] = 9e9;
  prm[3] = 9e9;
  prm[4] = 0.5;  // nu21 far too large
  prm[52] = 1.0;
  std::array<double, 60> his{};
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        init_mat_composite_damage(prm.data(), his.data(), nullptr, 1, 1);
      },
      testing::ExitedWithCode(1), "Thermodynamically Unstable Material");
}

// ---- rate-dependent composites (36, 37) -----------------------------------------

struct RateComposite {
  std::array<double, 100> prm{};
  std::array<double, 39> his{};
  std::array<double, 6> sig{}, eps{};
  int32_t fail = 0;
  double s1 = 0.0, s2 = 0.0;
  bool woven;
  explicit RateComposite(bool w, double omax = 0.9, double exponent = 2.0) : woven(w) {
    prm[0] = 1600.0;
    prm[1] = 130e9;
    prm[2] = 9e9;
    prm[3] = 9e9;
    prm[6] = 0.02;
    prm[7] = 0.02;
    prm[8] = 0.4;
    prm[9] = 5e9;
    prm[10] = 3e9;
    prm[11] = 5e9;
    prm[12] = 2e9;    // Sat
    prm[13] = 1.5e9;  // Sac
    prm[14] = 50e6;   // Sbt
    prm[15] = 200e6;  // Sbc
    prm[17] = 100e6;  // Sfs
    prm[18] = 70e6;   // S_ab
    prm[20] = 0.02;   // elim
    prm[21] = omax;
    prm[22] = 0.5;    // erch
    prm[23] = 2.0;    // eexp
    prm[24] = 0.1;    // cral
    prm[25] = 1.0;    // eref
    for (int k = 26; k < 30; ++k) prm[static_cast<size_t>(k)] = exponent;
    prm[30] = 0.1;    // cra2
    prm[31] = 0.1;
    prm[32] = 0.1;
    const double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) his[static_cast<size_t>(i)] = axes[i];
    init_mat_composite(prm.data(), his.data(), s1, s2);
  }
  void step(const Six& d, double relative = 1.0) {
    for (int i = 0; i < 6; ++i) eps[static_cast<size_t>(i)] += d[static_cast<size_t>(i)];
    if (woven)
      mat_composite_woven(eps.data(), d.data(), sig.data(), fail, his.data(), prm.data(), relative, 1.0);
    else
      mat_composite(eps.data(), d.data(), sig.data(), fail, his.data(), prm.data(), relative, 1.0);
  }
};

TEST_F(CompositesTest, RateCompositesStayStaticBelowTheReferenceRate) {
  for (bool woven : {false, true}) {
    RateComposite m(woven, 0.9, 0.0);  // exponents 0: the limit of d at r = 1
    EXPECT_DOUBLE_EQ(m.s1, 5e9);
    EXPECT_DOUBLE_EQ(m.s2, 130e9 * 0.333 / (1.0 - 0.8));
    // 1e-7 per step of 1e-6: a rate of 0.1, below eref = 1.
    for (int s = 0; s < 50; ++s) m.step({1e-7, 0, 0, 0, 0, 0});
    for (int k = 14; k <= 19; ++k) EXPECT_EQ(m.his[static_cast<size_t>(k - 1)], 1.0) << woven << " " << k;
    for (int k = 21; k <= 26; ++k) EXPECT_EQ(m.his[static_cast<size_t>(k - 1)], 0.0) << woven << " " << k;
    EXPECT_NEAR(m.sig[0], m.his[30] * 5e-6, 1e-6 * m.his[30] * 5e-6) << "static modulus";
  }
}

TEST_F(CompositesTest, RateCompositesDamageToOmax) {
  struct Case {
    bool woven;
    double omax;
    const char* why;
  };
  const Case cases[] = {
      {false, 0.9, "unidirectional"},
      {true, 0.9, "woven"},
      {false, 1.0, "omax 1 is kept below 1: no division by zero"},
  };
  for (const Case& c : cases) {
    RateComposite m(c.woven, c.omax);
    // Matrix tension well beyond Sbt, then fibre tension beyond Sat: no rate
    // effect with these small increments.
    for (int s = 0; s < 100; ++s) m.step({0, 2e-4, 0, 0, 0, 0});
    for (double s : m.sig) EXPECT_TRUE(std::isfinite(s)) << c.why;
    EXPECT_GT(m.his[21], 0.5) << c.why << ": w_b";
    const double cap = std::min(c.omax, 1.0 - 1e-6);
    EXPECT_LE(m.his[21], cap) << c.why;
    for (int s = 0; s < 100 && m.fail == 0; ++s) m.step({5e-4, 0, 0, 0, 0, 0});
    for (double s : m.sig) EXPECT_TRUE(std::isfinite(s)) << c.why;
    if (!c.woven && c.omax < 1.0) {
      EXPECT_EQ(m.his[20], cap) << c.why << ": w_a at omax";
      EXPECT_EQ(m.fail, 1) << c.why << ": fibre strain beyond elim with w_a at omax";
    }
  }
}

TEST_F(CompositesTest, UnidirectionalMatrixTensionIsFiniteWithoutCompression) {
  RateComposite m(false);
  for (int s = 0; s < 3; ++s) m.step({0, 1e-3, 0, 0, 0.02, 0});  // a22 > 0: no friction term
  EXPECT_TRUE(std::isfinite(m.his[17]));
  EXPECT_GT(m.his[17], 1.0);
  for (double s : m.sig) EXPECT_TRUE(std::isfinite(s));
}

TEST_F(CompositesTest, RateCompositesRelativeVolume) {
  RateComposite m(true);
  m.step({}, 0.5);
  EXPECT_EQ(m.fail, 0) << "exactly erch";
  m.step({}, 2.0);
  EXPECT_EQ(m.fail, 0) << "exactly eexp";
  m.step({}, 2.01);
  EXPECT_EQ(m.fail, 1);
}

}  // namespace composites_test
