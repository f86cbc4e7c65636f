// Hoek-Brown rock: the rock-mass constants of the set-up and the return onto
// the strength surface in a triaxial test.
#include "materials/mat_hoek_brown.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brittle_point.h"

namespace mat_hoek_brown_test {

BrittlePoint rock(double gsi, double d, double psi_max) {
  BrittlePoint r(42);
  r.at(slot_density) = 2600.0;
  r.at(hoek_brown::sig_ci) = 100e6;
  r.at(hoek_brown::m_i) = 10.0;
  r.at(hoek_brown::gsi) = gsi;
  r.at(hoek_brown::d) = d;
  r.at(hoek_brown::psi_max) = psi_max;
  r.at(hoek_brown::sig_psi) = 20e6;
  r.moduli(10e9, 15e9);
  r.setup();
  return r;
}

class HoekBrownTest : public BrittlePointTest {};

TEST_F(HoekBrownTest, RockMassConstants) {
  const BrittlePoint intact = rock(100.0, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(slot(intact.prm.data(), hoek_brown::m_b), 10.0);  // m_b = m_i
  EXPECT_DOUBLE_EQ(slot(intact.prm.data(), hoek_brown::s), 1.0);
  EXPECT_NEAR(slot(intact.prm.data(), hoek_brown::a),
              0.5 + (std::exp(-100.0 / 15.0) - 0.0012726338013398079) / 6.0, 1e-15);
  EXPECT_DOUBLE_EQ(slot(intact.prm.data(), hoek_brown::tension), 100e6 / 10.0);
  const BrittlePoint jointed = rock(50.0, 0.5, 0.0);
  EXPECT_NEAR(slot(jointed.prm.data(), hoek_brown::m_b), 10.0 * std::exp(-50.0 / 21.0), 1e-12);
  EXPECT_NEAR(slot(jointed.prm.data(), hoek_brown::s), std::exp(-50.0 / 7.5), 1e-15);
}

// Confined at s3, loaded axially until it fails: the deviator settles on the
// strength sig_ci (m_b s3 / sig_ci + s)^a of the confinement after the return.
TEST_F(HoekBrownTest, TriaxialTestFailsOnTheStrengthSurface) {
  for (const double gsi : {100.0, 60.0}) {
    SCOPED_TRACE(gsi);
    BrittlePoint r = rock(gsi, 0.0, 0.0);
    r.sig = {-10e6, -10e6, -10e6, 0, 0, 0};
    bool yielded = false;
    for (int i = 0; i < 400 && !yielded; ++i) {
      r.step({2e-5, 2e-5, -1e-4, 0, 0, 0});
      yielded = hoek_brown::History(r.his.data()).ep > 0.0;
    }
    ASSERT_TRUE(yielded);
    const double s1 = -r.sig[2], s3 = -r.sig[0];
    const double f = hoek_brown_strength(r.prm.data(), s3);
    EXPECT_NEAR((s1 - s3) / f, 1.0, 0.001);
    EXPECT_NEAR(r.sig[0], r.sig[1], 1e-6 * std::fabs(r.sig[0]));
  }
}

TEST_F(HoekBrownTest, ElasticStepKeepsPlasticStrainAndTracksVolume) {
  BrittlePoint r = rock(100.0, 0.0, 10.0);
  r.step(hydrostatic(-1e-4));
  EXPECT_DOUBLE_EQ(hoek_brown::History(r.his.data()).ep, 0.0);
  EXPECT_NEAR(r.pressure(), 15e9 * 3e-4, 1.0);
  // Elastic: the mean stress over K equals the volumetric strain.
  EXPECT_NEAR(hoek_brown::History(r.his.data()).volumetric, 0.0, 1e-15);
}

TEST_F(HoekBrownTest, DeepTensionUsesTheStrengthFloor) {
  const BrittlePoint r = rock(100.0, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(hoek_brown_strength(r.prm.data(), -1e9),
                   100e6 * std::pow(1e-6, slot(r.prm.data(), hoek_brown::a)));
}

}  // namespace mat_hoek_brown_test
