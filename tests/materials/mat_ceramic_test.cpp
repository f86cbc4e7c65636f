// Ceramic with dilatancy and spall damage: elastic hydrostatic compression on
// the cubic law, the end of dilatancy at the strain limit, and the spall
// damage frozen once the strength is fully degraded.
#include "materials/mat_ceramic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brittle_point.h"
#include "materials/damage_models.h"

namespace mat_ceramic_test {

constexpr double k1 = 200e9, g = 150e9;

// Returns a point that is already set up; the defaults k2 = k3 = 0 leave a linear pressure law.
// Tests that need another dilatancy limit or a preset history must write it after this call.
BrittlePoint ceramic(double k2 = 0.0, double k3 = 0.0) {
  BrittlePoint c(31);
  c.at(slot_density) = 3800.0;
  c.at(ceramic::a0) = 2e9;
  c.at(ceramic::b0) = 1.0;
  c.at(ceramic::af) = 0.2e9;
  c.at(ceramic::bf) = 1.0;
  c.at(ceramic::eps_fail) = 0.02;
  c.at(ceramic::sig_spall) = 0.3e9;
  c.at(ceramic::alpha_spall) = 1.0;
  c.at(ceramic::k1) = k1;
  c.at(ceramic::k2) = k2;
  c.at(ceramic::k3) = k3;
  c.at(ceramic::kc) = 1e20;
  // Limits of 1e20 lie far above the stresses reached here, so neither strength is capped.
  c.at(ceramic::sig0_max) = 1e20;
  c.at(ceramic::sigf_max) = 1e20;
  // The brittle damage model the report attaches (ts = 0: D = sigma_b / S).
  c.at(slot_damage_type) = 8.0;
  c.at(slot_erosion_flag) = 3.0;
  c.at(damage_slot(2)) = 1e20;
  c.moduli(g, k1);
  // The set-up comes after the parameters because it fills in defaults that depend on them, such
  // as the dilatancy limit taken from eps_fail.
  c.setup();
  return c;
}

class CeramicTest : public BrittlePointTest {};

TEST_F(CeramicTest, HydrostaticCompressionIsElasticOnTheCubic) {
  const double k2 = -1e11, k3 = 5e10;
  BrittlePoint c = ceramic(k2, k3);
  EXPECT_DOUBLE_EQ(c.at(ceramic::beta), 1.0);  // beta default
  EXPECT_DOUBLE_EQ(c.at(ceramic::dilatancy_limit),
                   0.1);  // dilatant strain limit max(eps_fail, 0.1)
  c.step(hydrostatic(-0.005));
  // Positive in compression, here about 0.015. The linear term is then about 3e9, the quadratic
  // -2.3e7 and the cubic 1.7e5, so the tolerance of about 3e3 still tells all three apart.
  const double mu = c.volume0 / c.volume - 1.0;
  EXPECT_NEAR(c.pressure(), k1 * mu + k2 * mu * mu + k3 * mu * mu * mu, 1e-6 * c.pressure());
  // The point's own k2 is a tangent modulus, not the coefficient of the same name: the slope of
  // the cubic, about 197e9 here, times exp(mu).
  EXPECT_NEAR(c.k2, (k1 + 2.0 * k2 * mu + 3.0 * k3 * mu * mu) * std::exp(mu), 1e-6 * c.k2);
  EXPECT_DOUBLE_EQ(ceramic::History(c.his.data()).ep, 0.0);
  EXPECT_NEAR(c.von_mises(), 0.0, 1e-3);
}

// Two points take the same load and differ only in the dilatant strain they start with. Both must
// flow plastically, which shows that the limit stops the dilatancy and not the plastic strain.
TEST_F(CeramicTest, DilatancyStopsAtItsStrainLimit) {
  const Six load{-1e-3, -1e-3, -1e-3, 0.05, 0, 0};
  BrittlePoint free_flow = ceramic();
  free_flow.at(ceramic::dilatancy_limit) = 1e-3;
  free_flow.step(load);
  EXPECT_GT(ceramic::History(free_flow.his.data()).ep, 0.0);
  EXPECT_GT(ceramic::History(free_flow.his.data()).dilatant, 0.0);
  BrittlePoint at_limit = ceramic();
  at_limit.at(ceramic::dilatancy_limit) = 1e-3;
  // The temporary view writes through to the point's history, so the point starts exactly at its
  // limit and any further growth would show.
  ceramic::History(at_limit.his.data()).dilatant = 1e-3;
  at_limit.step(load);
  EXPECT_GT(ceramic::History(at_limit.his.data()).ep, 0.0);
  EXPECT_DOUBLE_EQ(ceramic::History(at_limit.his.data()).dilatant, 1e-3);
}

TEST_F(CeramicTest, FullDegradationFreezesTheSpallDamage) {
  BrittlePoint live = ceramic();
  // A volume strain of 1.5e-3 gives an elastic tension of about 0.3e9, the size of sig_spall,
  // enough to start spall damage while the strength is still intact.
  live.step(hydrostatic(5e-4));
  EXPECT_GT(ceramic::History(live.his.data()).spall, 0.0);
  EXPECT_DOUBLE_EQ(ceramic::History(live.his.data()).damage,
                   ceramic::History(live.his.data()).spall);
  BrittlePoint spent = ceramic();
  // Presets a spent point: ep at eps_fail, degradation 1 and a spall damage of 0.25. The load that
  // damaged the live point must leave the 0.25 alone, while the total damage reads 1.
  ceramic::History(spent.his.data()).ep = 0.02;
  ceramic::History(spent.his.data()).degradation = 1.0;
  ceramic::History(spent.his.data()).spall = 0.25;
  spent.step(hydrostatic(5e-4));
  EXPECT_DOUBLE_EQ(ceramic::History(spent.his.data()).spall, 0.25);
  EXPECT_DOUBLE_EQ(ceramic::History(spent.his.data()).damage, 1.0);
  EXPECT_DOUBLE_EQ(spent.pressure(), 0.0);  // no tension at full degradation
}

}  // namespace mat_ceramic_test
