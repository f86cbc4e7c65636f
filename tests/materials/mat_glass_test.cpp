// Glass: the damage jump with t_c = 0, the stress intensity at a flaw (zero
// under compression), the flaw's geometry factor, and the viscous terms the
// time step reads (s3 of the set-up, k4 of the update).
#include "materials/mat_glass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "brittle_point.h"

namespace mat_glass_test {

constexpr double e = 70e9, nu = 0.22, rho = 2500.0;
constexpr double g = e / (2.0 * (1.0 + nu)), k = e / (3.0 * (1.0 - 2.0 * nu));

BrittlePoint glass(double c, double c_dec) {
  BrittlePoint p(47);
  p.at(slot_density) = rho;
  p.at(slot_youngs_modulus) = e;
  p.at(slot_poissons_ratio) = nu;
  p.at(glass::c) = c;
  p.at(glass::c_dec) = c_dec;
  p.at(glass::sig_c) = 50e6;
  p.at(glass::k_c) = 0.75e6;
  p.at(glass::a_c) = 1.0;
  p.moduli(g, k);
  return p;
}

class GlassTest : public BrittlePointTest {};

TEST_F(GlassTest, DamageJumpsToOneWithoutATimeScale) {
  const double per_stress = 1.0 / (k + 4.0 * g / 3.0);
  for (const double sigma : {49e6, 51e6}) {
    SCOPED_TRACE(sigma);
    BrittlePoint p = glass(0.0, 0.0);
    const glass::History h(p.his.data());
    p.setup();
    p.step({sigma * per_stress, 0, 0, 0, 0, 0});
    EXPECT_NEAR(p.sig[0], sigma, 1e-3);
    EXPECT_DOUBLE_EQ(h.damage, sigma > 50e6 ? 1.0 : 0.0);
    EXPECT_DOUBLE_EQ(h.intensity, 0.0);  // no flaw
  }
}

TEST_F(GlassTest, StressIntensityOfAFlawIsZeroUnderCompression) {
  for (const double sigma : {20e6, -20e6}) {
    SCOPED_TRACE(sigma);
    BrittlePoint p = glass(0.0, 0.0);
    const glass::History h(p.his.data());
    h.flaw_depth = 1e-4;
    h.flaw_normal[0] = 1.0;  // along x
    h.flaw_factor = 1.0;     // the aspect ratio
    p.setup();
    const double y = h.flaw_factor;
    EXPECT_NEAR(y, 1.1 * 1.04 / std::sqrt(2.464), 1e-12);
    p.step({sigma / (k + 4.0 * g / 3.0), 0, 0, 0, 0, 0});
    const double expected = sigma > 0.0 ? std::sqrt(std::numbers::pi * 1e-4) * y * p.sig[0] : 0.0;
    EXPECT_NEAR(h.intensity, expected, 1e-9 * std::fabs(expected) + 1e-12);
    EXPECT_DOUBLE_EQ(h.damage, 0.0);  // 0.26 MPa m^0.5 stays below K_c
  }
}

TEST_F(GlassTest, ViscousTermsOfTheTimeStep) {
  BrittlePoint p = glass(10.0, 1e-5);
  const auto s = p.setup();
  EXPECT_DOUBLE_EQ(s[0], g);
  EXPECT_DOUBLE_EQ(s[1], k);
  EXPECT_DOUBLE_EQ(s[2], 10.0 / std::sqrt(2.0 * e * rho));
  p.step({1e-5, 0, 0, 0, 0, 0});
  EXPECT_DOUBLE_EQ(p.k4, std::exp(-1e-6 / 1e-5));
  // The viscous stress 2 c (1 - alpha) dev(rate) is added.
  const double alpha = std::exp(-0.1);
  EXPECT_NEAR(glass::History(p.his.data()).viscous[0],
              2.0 * 10.0 * (1.0 - alpha) * (2.0 / 3.0) * 10.0, 1e-9);
  // c = 0 leaves k4 alone.
  BrittlePoint plain = glass(0.0, 1e-5);
  plain.setup();
  plain.step({1e-5, 0, 0, 0, 0, 0});
  EXPECT_DOUBLE_EQ(plain.k4, 0.0);
  EXPECT_DOUBLE_EQ(glass::History(plain.his.data()).viscous[0], 0.0);
}

}  // namespace mat_glass_test
