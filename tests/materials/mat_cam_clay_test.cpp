// Modified Cam clay: the set-up moduli, dry-side yield at q = M p with pc
// fixed, wet-side compaction that raises the next pc, and the tension clamp.
#include "materials/mat_cam_clay.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brittle_point.h"

namespace mat_cam_clay_test {

constexpr double nu = 0.3, slope = 1.2, lambda = 0.2, kappa = 0.05, e0 = 1.0, kmin = 1e6,
                 cp = 200e3;

// Shear modulus from the bulk modulus at constant Poisson's ratio; for nu = 0.3 it is 1.2 / 2.6,
// about 0.46 k.
double shear_of(double k) { return 3.0 * k * (1.0 - 2.0 * nu) / (2.0 * (1.0 + nu)); }

// Point under an initial pressure p0, with compression negative in the stresses. Callers run
// setup() themselves, since the set-up derives the moduli from this stress.
BrittlePoint clay(double p0) {
  BrittlePoint c(49);
  c.at(slot_density) = 1900.0;
  c.at(cam_clay::deck_nu) = nu;
  c.at(slot_poissons_ratio) = nu;
  c.at(cam_clay::m) = slope;
  c.at(cam_clay::lambda) = lambda;
  c.at(cam_clay::kappa) = kappa;
  c.at(cam_clay::e0) = e0;
  c.at(cam_clay::k_min) = kmin;
  c.at(cam_clay::cp) = cp;
  c.sig = {-p0, -p0, -p0, 0, 0, 0};
  return c;
}

class CamClayTest : public BrittlePointTest {};

TEST_F(CamClayTest, SetUpMovesPointModuliToTheElementAndKeepsTheBlockAtKmin) {
  // The two pressures take both sides of the maximum below: 0 falls back to kmin = 1e6, while
  // 100e3 gives 2 * 100e3 / 0.05 = 4e6.
  for (const double p0 : {0.0, 100e3}) {
    SCOPED_TRACE(p0);
    BrittlePoint c = clay(p0);
    const auto s = c.setup();
    const cam_clay::History h(c.his.data());
    const double k = std::max(kmin, (1.0 + e0) * p0 / kappa);
    EXPECT_DOUBLE_EQ(s[1], k);
    EXPECT_DOUBLE_EQ(s[0], shear_of(k));
    EXPECT_DOUBLE_EQ(c.at(slot_bulk_modulus), kmin);
    EXPECT_DOUBLE_EQ(c.at(slot_shear_modulus), shear_of(kmin));
    EXPECT_DOUBLE_EQ(c.at(slot_youngs_modulus), 3.0 * kmin * (1.0 - 2.0 * nu));
    EXPECT_DOUBLE_EQ(h.pc, cp);
    EXPECT_DOUBLE_EQ(h.void_ratio, e0);
  }
}

TEST_F(CamClayTest, DrySideYieldsAtMpWithPcFixed) {
  BrittlePoint c = clay(50e3);
  c.setup();
  // The history object is a view of c.his, so it shows the new values after each later step.
  const cam_clay::History h(c.his.data());
  // The pressure of 50e3 lies below pc / 2 = 100e3, the dry side. The shear modulus is about
  // 0.92e6, so the elastic stress would reach a q of at least 80e3, above the limit 1.2 * 50e3 =
  // 60e3.
  c.step({0, 0, 0, 0.05, 0, 0});
  EXPECT_NEAR(c.von_mises(), slope * 50e3, 1e-6);
  EXPECT_NEAR(c.pressure(), 50e3, 1e-6);
  EXPECT_GT(h.ep, 0.0);
  EXPECT_DOUBLE_EQ(h.compaction, 0.0);
  EXPECT_DOUBLE_EQ(h.pc, cp);
  EXPECT_DOUBLE_EQ(c.k2, (1.0 + e0) * 50e3 / kappa);
  EXPECT_DOUBLE_EQ(c.k1, shear_of((1.0 + e0) * 50e3 / kappa));
}

TEST_F(CamClayTest, WetSideCompactionRaisesTheNextPreconsolidation) {
  BrittlePoint c = clay(150e3);
  c.setup();
  const cam_clay::History h(c.his.data());
  // At k = 6e6 the volume strain of -0.03 would add 180e3 to the 150e3 elastically, well past pc =
  // 200e3.
  c.step({-1e-2, -1e-2, -1e-2, 0.01, 0, 0});
  EXPECT_GT(h.compaction, 0.0);
  EXPECT_GT(h.step_compaction, 0.0);
  EXPECT_DOUBLE_EQ(h.pc, cp);  // hardening follows in the next step
  // The void ratio and the step's compaction must be read before the next step overwrites them
  // through the view. With e = 1 and a compaction of 0.01, pc would grow by exp(0.02 / 0.15), to
  // about 228e3.
  const double e = h.void_ratio;
  const double expected = cp * std::exp((1.0 + e) * h.step_compaction / (lambda - kappa));
  c.step({0, 0, 0, 0, 0, 0});
  EXPECT_NEAR(h.pc, expected, 1e-9 * expected);
  EXPECT_GT(h.pc, cp);
  // An elastic step after it keeps pc.
  const double pc = h.pc;
  // If the earlier compaction were still stored as the step's own, pc would be raised a second
  // time here.
  c.step({0, 0, 0, 0, 0, 0});
  EXPECT_DOUBLE_EQ(h.pc, pc);
}

TEST_F(CamClayTest, TensionClampsThePressureAtZero) {
  BrittlePoint c = clay(1e3);
  c.setup();
  const cam_clay::History h(c.his.data());
  // The modulus is kmin, as 40 * 1e3 lies below it, so a volume strain of 0.03 would take the
  // pressure from 1e3 to about -29e3 without the clamp.
  c.step(hydrostatic(1e-2));
  EXPECT_DOUBLE_EQ(c.pressure(), 0.0);
  EXPECT_DOUBLE_EQ(h.pressure, 0.0);
  EXPECT_DOUBLE_EQ(h.tension, 1.0);
}

}  // namespace mat_cam_clay_test
