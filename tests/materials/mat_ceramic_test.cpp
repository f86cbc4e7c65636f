// Ceramic with dilatancy and spall damage: elastic hydrostatic compression on
// the cubic law, the end of dilatancy at the strain limit, and the spall
// damage frozen once the strength is fully degraded.
#include "materials/mat_ceramic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brittle_point.h"

namespace mat_ceramic_test {

constexpr double k1 = 200e9, g = 150e9;

BrittlePoint ceramic(double k2 = 0.0, double k3 = 0.0) {
  BrittlePoint c(31);
  c.at(1) = 3800.0;
  c.at(7) = 2e9;
  c.at(8) = 1.0;
  c.at(9) = 0.2e9;
  c.at(10) = 1.0;
  c.at(11) = 0.02;
  c.at(12) = 0.3e9;
  c.at(14) = 1.0;
  c.at(15) = k1;
  c.at(16) = k2;
  c.at(17) = k3;
  c.at(19) = 1e20;
  c.at(20) = 1e20;
  c.at(21) = 1e20;
  // The brittle damage model the report attaches (ts = 0: D = sigma_b / S).
  c.at(80) = 8.0;
  c.at(81) = 3.0;
  c.at(83) = 1e20;
  c.moduli(g, k1);
  c.setup();
  return c;
}

class CeramicTest : public BrittlePointTest {};

TEST_F(CeramicTest, HydrostaticCompressionIsElasticOnTheCubic) {
  const double k2 = -1e11, k3 = 5e10;
  BrittlePoint c = ceramic(k2, k3);
  EXPECT_DOUBLE_EQ(c.at(18), 1.0);   // beta default
  EXPECT_DOUBLE_EQ(c.at(22), 0.1);   // dilatant strain limit max(eps_fail, 0.1)
  c.step(hydrostatic(-0.005));
  const double mu = c.volume0 / c.volume - 1.0;
  EXPECT_NEAR(c.pressure(), k1 * mu + k2 * mu * mu + k3 * mu * mu * mu, 1e-6 * c.pressure());
  EXPECT_NEAR(c.k2, (k1 + 2.0 * k2 * mu + 3.0 * k3 * mu * mu) * std::exp(mu), 1e-6 * c.k2);
  EXPECT_DOUBLE_EQ(c.h(1), 0.0);
  EXPECT_NEAR(c.von_mises(), 0.0, 1e-3);
}

TEST_F(CeramicTest, DilatancyStopsAtItsStrainLimit) {
  const Six load{-1e-3, -1e-3, -1e-3, 0.05, 0, 0};
  BrittlePoint free_flow = ceramic();
  free_flow.at(22) = 1e-3;
  free_flow.step(load);
  EXPECT_GT(free_flow.h(1), 0.0);
  EXPECT_GT(free_flow.h(2), 0.0);
  BrittlePoint at_limit = ceramic();
  at_limit.at(22) = 1e-3;
  at_limit.h(2) = 1e-3;
  at_limit.step(load);
  EXPECT_GT(at_limit.h(1), 0.0);
  EXPECT_DOUBLE_EQ(at_limit.h(2), 1e-3);
}

TEST_F(CeramicTest, FullDegradationFreezesTheSpallDamage) {
  BrittlePoint live = ceramic();
  live.step(hydrostatic(5e-4));
  EXPECT_GT(live.h(5), 0.0);
  EXPECT_DOUBLE_EQ(live.h(6), live.h(5));
  BrittlePoint spent = ceramic();
  spent.h(1) = 0.02;
  spent.h(4) = 1.0;
  spent.h(5) = 0.25;
  spent.step(hydrostatic(5e-4));
  EXPECT_DOUBLE_EQ(spent.h(5), 0.25);
  EXPECT_DOUBLE_EQ(spent.h(6), 1.0);
  EXPECT_DOUBLE_EQ(spent.pressure(), 0.0);  // no tension at full degradation
}

}  // namespace mat_ceramic_test
