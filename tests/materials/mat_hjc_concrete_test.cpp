// Concrete with the crush law: the elastic range below uc, a crush
// load-unload-reload cycle, the compacted law's tangent, and the failure of
// a fully damaged point with erode 1.
#include "materials/mat_hjc_concrete.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brittle_point.h"

namespace mat_hjc_concrete_test {

constexpr double pc = 16e6, uc = 0.001, pl = 800e6, ul = 0.1, k1 = 85e9, k2c = -171e9,
                 k3c = 208e9;

BrittlePoint concrete(double erode) {
  BrittlePoint c(21);
  c.at(slot_density) = 2440.0;
  c.at(hjc::a) = 0.79;
  c.at(hjc::b) = 1.6;
  c.at(hjc::n) = 0.61;
  c.at(hjc::c) = 0.007;
  c.at(hjc::fc) = 48e6;
  c.at(hjc::t) = 4e6;
  c.at(hjc::eps0) = 1.0;
  c.at(hjc::efmin) = 0.01;
  c.at(hjc::sfmax) = 7.0;
  c.at(hjc::pc) = pc;
  c.at(hjc::uc) = uc;
  c.at(hjc::pl) = pl;
  c.at(hjc::ul) = ul;
  c.at(hjc::d1) = 0.04;
  c.at(hjc::d2) = 1.0;
  c.at(hjc::k1) = k1;
  c.at(hjc::k2) = k2c;
  c.at(hjc::k3) = k3c;
  c.at(hjc::erode) = erode;
  c.moduli(14.86e9, k1);
  c.setup();
  return c;
}

// The volumetric strain of the model: 1 - exp(trace) in single precision.
double mu_of(const BrittlePoint& c) {
  return 1.0 - static_cast<double>(std::exp(static_cast<float>(c.eps[0] + c.eps[1] + c.eps[2])));
}

class HjcConcreteTest : public BrittlePointTest {};

TEST_F(HjcConcreteTest, BelowCrushingThePressureIsElastic) {
  BrittlePoint c = concrete(0.0);
  EXPECT_DOUBLE_EQ(c.at(hjc::crush_modulus), (pl - pc) / (ul - uc));
  c.step(hydrostatic(-2e-4));
  EXPECT_NEAR(c.pressure(), pc / uc * mu_of(c), 1e-6 * c.pressure());
  EXPECT_DOUBLE_EQ(c.k2, pc / uc);
  EXPECT_DOUBLE_EQ(hjc::History(c.his.data()).plastic_volume, 0.0);
}

TEST_F(HjcConcreteTest, CrushLoadUnloadReload) {
  BrittlePoint c = concrete(0.0);
  // Loading past uc follows the crush line between pc and pl.
  double last = 0.0;
  for (int i = 0; i < 20; ++i) {
    const double r = hjc::History(c.his.data()).plastic_volume / ul;
    c.step(hydrostatic(-2e-4));
    if (mu_of(c) > 2.0 * uc) {
      EXPECT_NEAR(c.pressure(), (1.0 - r) * pc + r * pl, 1e-9 * pl);
      EXPECT_GT(c.pressure(), last);
    }
    last = c.pressure();
  }
  const double crushed = hjc::History(c.his.data()).plastic_volume;
  ASSERT_GT(crushed, 0.0);
  // Unloading follows Ku = Ki (1 - r) + K1 r; the crush strain stays.
  const double r = crushed / ul, ku = pc / uc * (1.0 - r) + k1 * r;
  const double mu_before = mu_of(c), p_before = c.pressure();
  c.step(hydrostatic(2e-4));
  EXPECT_NEAR(c.pressure(), p_before - ku * (mu_before - mu_of(c)), 1e-6 * p_before);
  EXPECT_DOUBLE_EQ(hjc::History(c.his.data()).plastic_volume, crushed);
  EXPECT_DOUBLE_EQ(c.k2, ku);
  // Reloading back past the crush pressure resumes crushing.
  c.path(hydrostatic(-1e-3), 5);
  EXPECT_GT(hjc::History(c.his.data()).plastic_volume, crushed);
}

TEST_F(HjcConcreteTest, FullyCompactedLawReturnsItsTangent) {
  BrittlePoint c = concrete(0.0);
  hjc::History(c.his.data()).plastic_volume = ul;  // fully compacted
  c.step(hydrostatic(-0.04));
  const double mb = mu_of(c) - ul;
  EXPECT_NEAR(c.pressure(), ((k3c * mb + k2c) * mb + k1) * mb, 1e-6 * std::fabs(c.pressure()));
  EXPECT_DOUBLE_EQ(c.k2, k1 + (2.0 * k2c + 3.0 * k3c * mb) * mb);
}

TEST_F(HjcConcreteTest, ErodeOneFailsAFullyDamagedPoint) {
  for (const double erode : {0.0, 1.0}) {
    SCOPED_TRACE(erode);
    BrittlePoint c = concrete(erode);
    hjc::History(c.his.data()).damage = 1.0;
    c.step({-1e-4, 0, 0, 1e-3, 0, 0});
    EXPECT_EQ(c.fail, erode == 1.0 ? 1 : 0);
    if (erode == 1.0)
      for (double s : c.sig) EXPECT_DOUBLE_EQ(s, 0.0);
    else
      EXPECT_NE(c.sig[0], 0.0);
  }
}

TEST_F(HjcConcreteTest, TensionStopsAtTheCutOffWhereTheStrengthVanishes) {
  BrittlePoint c = concrete(0.0);
  c.step({1e-3, 1e-3, 1e-3, 1e-4, 0, 0});
  EXPECT_NEAR(c.pressure(), -4e6, 1e-6);
  EXPECT_NEAR(c.von_mises(), 0.0, 1e-6);
  EXPECT_GT(hjc::History(c.his.data()).damage, 0.0);  // the tensile plastic volume damages
}

// A fully damaged point (cut-off 0) crushed and then unloaded into
// tension: once the pressure reaches the cut-off it stays there, step after
// step and in a held step, without jumps (the cut-off shifts the plastic
// volumetric strain with the modulus the trial pressure was formed with).
TEST_F(HjcConcreteTest, UnloadingAfterCrushingStaysOnTheCutOff) {
  BrittlePoint c = concrete(0.0);
  hjc::History(c.his.data()).damage = 1.0;
  c.path(hydrostatic(-0.01), 20);
  ASSERT_GT(hjc::History(c.his.data()).plastic_volume, 0.0) << "crushed";
  ASSERT_GT(c.pressure(), pc);
  bool reached = false;
  int on_cut_off = 0;
  for (int i = 0; i < 40; ++i) {
    c.step(hydrostatic(i % 4 == 3 ? 0.0 : 2e-4));  // every fourth step held
    if (reached) {
      EXPECT_NEAR(c.pressure(), 0.0, 1e-9 * pc) << "step " << i;
      ++on_cut_off;
    }
    reached = reached || c.pressure() <= 1e-9 * pc;
  }
  EXPECT_GT(on_cut_off, 10);
}

}  // namespace mat_hjc_concrete_test
