// Ceramic with intact and fractured strength: the cubic pressure law and its
// tangent, the pressure floor of full damage, erode 2 without softening, and
// the bulking pressure when the fractured strength exceeds the intact one.
#include "materials/mat_jh_ceramic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brittle_point.h"

namespace mat_jh_ceramic_test {

constexpr double g = 90.16e9, k1 = 130.95e9, phel = 1.46e9, hel = 2.79e9;

BrittlePoint ceramic(double erode, double k2 = 0.0, double k3 = 0.0, double b = 0.31) {
  BrittlePoint c(20);
  c.at(slot_density) = 3700.0;
  c.at(jh_ceramic::a) = 0.93;
  c.at(jh_ceramic::b) = b;
  c.at(jh_ceramic::m) = 0.6;
  c.at(jh_ceramic::n) = 0.6;
  c.at(jh_ceramic::t) = 0.2e9;
  c.at(jh_ceramic::hel) = hel;
  c.at(jh_ceramic::phel) = phel;
  c.at(jh_ceramic::beta) = 1.0;
  c.at(jh_ceramic::d1) = 0.005;
  c.at(jh_ceramic::d2) = 1.0;
  c.at(jh_ceramic::k1) = k1;
  c.at(jh_ceramic::k2) = k2;
  c.at(jh_ceramic::k3) = k3;
  c.at(jh_ceramic::erode) = erode;
  // In uniaxial strain the axial stress is p + 2/3 of the von Mises stress, so the limit leaves
  // 1.5 (2.79e9 - 1.46e9) = 1.995e9 for the deviator.
  c.at(jh_ceramic::shel) = 1.5 * (hel - phel);
  c.moduli(g, k1);
  c.setup();
  return c;
}

class JhCeramicTest : public BrittlePointTest {};

TEST_F(JhCeramicTest, HydrostaticCubicAndItsTangent) {
  const double k2 = -50e9, k3 = 30e9;
  BrittlePoint c = ceramic(0.0, k2, k3);
  c.step(hydrostatic(-0.01));
  const double mu = c.volume0 / c.volume - 1.0;
  EXPECT_NEAR(c.pressure(), k1 * mu + k2 * mu * mu + k3 * mu * mu * mu, 1e-6 * c.pressure());
  // The member k2 is the returned tangent, the local k2 the quadratic coefficient. At mu near
  // 0.03, exp(mu) and 1 + mu differ by about 5e-4, far beyond the 1e-6 tolerance, so they are not
  // interchangeable here.
  EXPECT_NEAR(c.k2, (k1 + 2.0 * k2 * mu + 3.0 * k3 * mu * mu) * std::exp(mu), 1e-6 * c.k2);
  EXPECT_NEAR(jh_ceramic::History(c.his.data()).volume_ratio, mu + 1.0, 1e-15);
  // In tension: linear with tangent K1.
  BrittlePoint t = ceramic(0.0, k2, k3);
  t.step(hydrostatic(1e-3));
  // With mu near -0.003 the quadratic term would add about 4.5e5 Pa, so this tolerance only passes
  // if the higher terms are dropped in tension.
  EXPECT_NEAR(t.pressure(), k1 * (t.volume0 / t.volume - 1.0), 1e-3);
  EXPECT_DOUBLE_EQ(t.k2, k1);
}

TEST_F(JhCeramicTest, FullDamageHoldsThePressureAtZeroUnlessErodeIsTwo) {
  struct Case {
    double erode;
    bool clamped;
  };
  for (const Case c : {Case{0.0, true}, Case{1.0, true}, Case{2.0, false}}) {
    SCOPED_TRACE(c.erode);
    BrittlePoint p = ceramic(c.erode);
    jh_ceramic::History(p.his.data()).damage = 1.0;
    // A trace of 3e-3 times K1 is about 3.9e8 of tension, which leaves room for the -1e8 bound of
    // the unclamped case.
    p.step(hydrostatic(1e-3));
    if (c.clamped) EXPECT_DOUBLE_EQ(p.pressure(), 0.0);
    else EXPECT_LT(p.pressure(), -1e8);
    EXPECT_EQ(p.fail, c.erode == 1.0 ? 1 : 0);
  }
}

TEST_F(JhCeramicTest, ErodeTwoNeverSoftens) {
  // The elastic trial, sqrt(3) G 0.02 or about 3.1e9, lies well above the intact strength of about
  // 1.1e9, so both points yield in one step.
  const Six load{-1e-3, -1e-3, -1e-3, 0.02, 0, 0};
  BrittlePoint hard = ceramic(2.0);
  hard.at(jh_ceramic::d1) = 0.05;
  hard.step(load);
  const double mu = hard.volume0 / hard.volume - 1.0;
  const double intact = 0.93 * 1.5 * (hel - phel) * std::pow((k1 * mu + 0.2e9) / phel, 0.6);
  EXPECT_NEAR(hard.von_mises(), intact, 1e-9 * intact);
  EXPECT_EQ(hard.fail, 0);
  BrittlePoint soft = ceramic(0.0);
  soft.at(jh_ceramic::d1) = 0.05;
  soft.step(load);
  EXPECT_GT(jh_ceramic::History(soft.his.data()).damage, 0.0);
  EXPECT_LT(soft.von_mises(), 0.9 * intact);
}

TEST_F(JhCeramicTest, StrongFracturedSurfaceKeepsTheBulkingPressureANumber) {
  // With b = 2.0 the fractured strength at this load is about 2.0 * 0.27^0.6 = 0.91 of shel,
  // against 0.93 * 0.41^0.6 = 0.54 intact. Damage therefore raises the strength, and the elastic
  // energy released to bulking turns negative.
  BrittlePoint c = ceramic(0.0, 0.0, 0.0, 2.0);
  c.step({-1e-3, -1e-3, -1e-3, 0.02, 0, 0});
  EXPECT_DOUBLE_EQ(jh_ceramic::History(c.his.data()).damage, 1.0);
  EXPECT_TRUE(std::isfinite(jh_ceramic::History(c.his.data()).bulking));
  for (double s : c.sig) EXPECT_TRUE(std::isfinite(s));
  // K1 mu alone would be about 3.9e8, so zero means it was cancelled in full.
  EXPECT_NEAR(c.pressure(), 0.0, 1e-3);
}

TEST_F(JhCeramicTest, TheElasticLimitScanFindsThePressureOfTheLimit) {
  const double p = jh_ceramic_hel_pressure(hel, k1, 0.0, 0.0, g);
  // mu/(1 + mu) 4G/3 + K1 mu = hel within the scan's resolution.
  const double mu = p / k1;
  EXPECT_NEAR(mu / (1.0 + mu) * 4.0 * g / 3.0 + p, hel, 2e-3 * hel);
}

}  // namespace mat_jh_ceramic_test
