// Granular media: the loading envelope, unloading with K and healing on a
// new maximum (type 7); no cap with xi = 0 and the capped projection of the
// cap (type 27).
#include "materials/mat_granular.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brittle_point.h"

namespace mat_granular_test {

constexpr double g = 3e9, k = 5e9;

class GranularTest : public BrittlePointTest {
 protected:
  BrittlePoint granular() {
    BrittlePoint s(7);
    s.at(slot_density) = 1800.0;
    s.at(granular::loading) = add_tabulated(1, {{0.0, 0.0}, {0.1, 1e8}});  // p = 1e9 ev
    s.at(granular::strength) = add_tabulated(2, {{-1e9, 0.0}, {0.0, 1e5}, {1e9, 5e8}});
    s.at(granular::b0) = 0.01;
    s.moduli(g, k);
    s.setup();
    return s;
  }
  BrittlePoint granular_cap(double xi, double eta) {
    BrittlePoint s(27);
    s.at(slot_density) = 1800.0;
    s.at(granular_cap::cap_curve) = add_tabulated(3, {{0.0, 1e7}, {1.0, 1e7}});  // X
    s.at(granular_cap::xi) = xi;
    s.at(granular_cap::eta) = eta;
    s.at(granular_cap::sig_cap) = 1e20;
    s.moduli(g, k);
    s.setup();
    return s;
  }
};

TEST_F(GranularTest, EnvelopeUnloadingAndHealing) {
  BrittlePoint s = granular();
  EXPECT_DOUBLE_EQ(granular::History(s.his.data()).volume_ratio, 1.0);
  s.path(hydrostatic(-0.01 / 3.0), 10);
  EXPECT_NEAR(s.pressure(), 1e7, 1e-3);
  EXPECT_NEAR(granular::History(s.his.data()).envelope_pressure, 1e7, 1e-3);
  EXPECT_NEAR(granular::History(s.his.data()).largest_ev, 0.01, 1e-15);
  // Unloading by 0.001 with K.
  s.step(hydrostatic(0.001 / 3.0));
  EXPECT_NEAR(s.pressure(), 1e7 - k * 0.001, 1e-2);
  // Shear while unloaded damages the point.
  s.step({0, 0, 0, 0.01, 0, 0});
  const double damaged = granular::History(s.his.data()).damage;
  EXPECT_GT(damaged, 0.0);
  EXPECT_GT(granular::History(s.his.data()).ep, 0.0);
  // A new largest compression puts the point back on the envelope and heals it.
  s.step(hydrostatic(-0.002 / 3.0));
  EXPECT_NEAR(granular::History(s.his.data()).largest_ev, 0.011, 1e-12);
  EXPECT_DOUBLE_EQ(granular::History(s.his.data()).damage, 0.0);
  EXPECT_NEAR(s.pressure(), 1.1e7, 1e-2);
}

TEST_F(GranularTest, TensionWithoutALimitCurveFailsThePoint) {
  BrittlePoint s = granular();
  s.step(hydrostatic(1e-4));
  EXPECT_DOUBLE_EQ(granular::History(s.his.data()).damage, 1.0);
  EXPECT_DOUBLE_EQ(s.pressure(), 0.0);
}

TEST_F(GranularTest, CapWithXiZeroNeverCompacts) {
  for (const double xi : {0.0, 0.5}) {
    SCOPED_TRACE(xi);
    BrittlePoint s = granular_cap(xi, 0.5);
    s.step(hydrostatic(-0.01));  // p = 1.5e8, far beyond the cap pressure 1e7
    if (xi == 0.0) {
      EXPECT_DOUBLE_EQ(granular_cap::History(s.his.data()).compaction, 0.0);
      EXPECT_NEAR(s.pressure(), 1.5e8, 1.0);
    } else {
      EXPECT_GT(granular_cap::History(s.his.data()).compaction, 0.0);
      EXPECT_LT(s.pressure(), 1.5e8);
    }
  }
}

// A flat ellipse (shear half width 117 against a pressure half width of
// 4.8e6) that the projection needs seven passes for: a limit below that ends
// it early, outside the ellipse; the limit of the update is ten.
TEST_F(GranularTest, CapProjectionEndsAtItsPassLimit) {
  const double xi = 0.5176789142083278, x = 1e7, eta = 1.168909954929883e-05;
  auto trial = [&] {
    GranularCapProjection c;
    c.q = 13729.005610040489;
    c.p = 10005801.416342268;
    c.s[3] = c.q / std::sqrt(3.0);
    c.pc0 = xi * x;
    c.w = (1.0 - xi) * x;
    c.o = eta * x;
    c.k = k;
    c.g = g;
    return c;
  };
  auto outside = [](const GranularCapProjection& c) {
    const double a = (c.p - c.pc0) / c.w, b = c.q / c.o;
    return std::sqrt(a * a + b * b) - 1.0;
  };
  EXPECT_EQ(granular_cap_max_passes, 10);
  GranularCapProjection full = trial();
  EXPECT_EQ(granular_cap_project(full, granular_cap_max_passes), 7);
  EXPECT_LE(outside(full), 0.001);
  GranularCapProjection cut = trial();
  EXPECT_EQ(granular_cap_project(cut, 3), 3);
  EXPECT_GT(outside(cut), 0.001);
  EXPECT_GT(cut.compaction, 0.0);
  EXPECT_NEAR(cut.s[3], cut.q / std::sqrt(3.0), 1e-9 * cut.q);
}

}  // namespace mat_granular_test
