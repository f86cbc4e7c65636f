// The viscous porous foam (45) at a single integration point: the crush
// curve and the linear cap of a principal direction, the tensile cap with
// its damage, the unloading factor and the viscous filter.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "materials/mat_porous_foam.h"
#include "point_driver.h"

namespace porous_foam_test {

class PorousFoamTest : public MaterialPointTest {
 protected:
  std::array<double, 100> prm{};
  std::array<double, 17> his{};
  std::array<double, 6> sig{};
  double k4 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;

  void SetUp() override {
    MaterialPointTest::SetUp();
    // Crush stress: 1 MPa flat up to a normalised compaction of 0.2, then 5 MPa at 1.
    const int32_t crush = add_tabulated(8, {{0.0, 1e6}, {0.2, 1e6}, {1.0, 5e6}});
    set_slot(prm.data(), slot_density, 50.0);
    set_slot(prm.data(), slot_youngs_modulus, 20e6);
    set_slot(prm.data(), slot_poissons_ratio, 0.0);
    set_slot(prm.data(), viscous_foam::eta, 0.6);  // porosity
    set_slot(prm.data(), viscous_foam::crush_curve, crush);
    set_slot(prm.data(), viscous_foam::gamma, 1.0);
    set_slot(prm.data(), slot_shear_modulus, 10e6);
    set_slot(prm.data(), slot_bulk_modulus, 20e6 / 3.0);
  }
  viscous_foam::History h() { return viscous_foam::History(his.data()); }
  void setup() { init_mat_viscous_foam(prm.data(), his.data(), s1, s2, s3); }
  void update(double l1, double l2 = 1.0, double l3 = 1.0, const Six& d = {}) {
    const Six u{l1, l2, l3, 0, 0, 0};
    mat_viscous_foam(d.data(), u.data(), sig.data(), his.data(), prm.data(), 1.0, k4);
  }
};

TEST_F(PorousFoamTest, UniaxialCompressionFollowsTheCrushCurveCappedByE) {
  set_slot(prm.data(), slot_youngs_modulus, 1e9);  // a stiff solid: the curve governs
  setup();
  EXPECT_DOUBLE_EQ(slot(prm.data(), viscous_foam::crush_at_eta), 1e6 + 0.4 / 0.8 * 4e6)
      << "crush curve at the porosity";
  EXPECT_EQ(h().smallest_volume, 1.0);
  EXPECT_EQ(slot(prm.data(), viscous_foam::sig_cap), 1e20) << "no tensile limit given";
  struct Case {
    double stretch, expected;
    const char* why;
  };
  const Case cases[] = {
      {1.0, 0.0, "unit stretch: no stress"},
      {0.9, -1e6, "on the flat part of the curve"},
      {0.55, -(1e6 + 0.25 / 0.8 * 4e6), "rising part: normalised compaction 0.6 x 0.45 / 0.6"},
  };
  for (const Case& c : cases) {
    his.fill(0.0);
    h().smallest_volume = 1.0;
    update(c.stretch);
    // Two equal unit stretches come out of the closed-form eigen-solution
    // within about 1e-8, which the stiff solid turns into a few tens of Pa.
    EXPECT_NEAR(sig[0], c.expected, 1e-4 * (1.0 + std::fabs(c.expected))) << c.why;
    EXPECT_NEAR(sig[1], 0.0, 1e-4 * (1.0 + std::fabs(c.expected))) << c.why;
  }
  // A soft solid: E v below the curve caps the stress.
  set_slot(prm.data(), slot_youngs_modulus, 5e6);
  his.fill(0.0);
  h().smallest_volume = 1.0;
  update(0.9);
  EXPECT_NEAR(sig[0], -5e6 * 0.1, 1.0);
}

TEST_F(PorousFoamTest, BeyondThePorosityTheSolidResponds) {
  setup();
  // Uniaxial compression to l = 0.35, below the solid limit 1 - eta = 0.4:
  // the stretch is projected onto the limit (l' = 0.4), the direction
  // follows E beyond the crush value at eta, and the compacted solid adds
  // its logarithmic bulk and shear response.
  update(0.35);
  const double e = 20e6, g = slot(prm.data(), slot_shear_modulus),
               k = slot(prm.data(), slot_bulk_modulus);
  const double u = 0.35 / 0.4 - 0.4, v = 0.6;
  const double direction =
      std::min((v - u) * e + slot(prm.data(), viscous_foam::crush_at_eta), e * v);
  const double a = std::log(0.35 / 0.4);
  const double s1 = direction - (2.0 * g * (a - a / 3.0) + k * a);
  const double s2 = -(2.0 * g * (-a / 3.0) + k * a);
  EXPECT_NEAR(sig[0], -s1, 1e-6 * s1);
  EXPECT_NEAR(sig[1], -s2, 1e-3 * std::fabs(s1));
  EXPECT_NEAR(h().smallest_volume, 0.35, 1e-12);
  EXPECT_NEAR(h().compaction, 0.65, 1e-12);
  // Further compression stiffens by E and the solid.
  const double at = sig[0];
  update(0.34);
  EXPECT_LT(sig[0], at - 0.01 * e);
}

TEST_F(PorousFoamTest, TensionIsCappedAndSoftens) {
  set_slot(prm.data(), viscous_foam::sig_cap, 0.2e6);
  set_slot(prm.data(), viscous_foam::softening, 0.1);  // softening range
  setup();
  update(1.05);  // E v = 1 MPa in tension: capped
  EXPECT_NEAR(sig[0], 0.2e6, 1e-6);
  EXPECT_NEAR(h().cap_stretch, 1.05, 1e-12) << "stretch at the cap";
  EXPECT_EQ(h().damage, 0.0);
  update(1.1);
  EXPECT_NEAR(h().damage, 0.5, 1e-9);
  EXPECT_NEAR(sig[0], 0.2e6, 1e-6) << "capped at the start-of-step damage";
  update(1.1);
  EXPECT_NEAR(sig[0], 0.1e6, 1e-6);
}

TEST_F(PorousFoamTest, UnloadingFactorAndViscousFilter) {
  setup();
  update(0.8);
  EXPECT_NEAR(h().smallest_volume, 0.8, 1e-15);
  const double loaded = sig[0];
  update(0.9);  // expands beyond the most compacted state
  double unscaled = 0.0;
  load_curve(static_cast<int32_t>(slot(prm.data(), viscous_foam::crush_curve)), 0.1, unscaled);
  EXPECT_NEAR(sig[0], -(0.8 / 0.9) * std::min(unscaled, 20e6 * 0.1), 1e-6 * std::fabs(loaded));
  EXPECT_EQ(k4, 0.0) << "no viscous curve: the factor stays";

  const int32_t viscous = add_tabulated(9, {{0.0, 0.0}, {1000.0, 2e5}});
  set_slot(prm.data(), viscous_foam::viscous_curve, viscous);
  set_slot(prm.data(), viscous_foam::cdec, 0.0);  // instantly on the curve
  setup();
  EXPECT_NEAR(s3, 200.0 / std::sqrt(2.0 * slot(prm.data(), slot_bulk_modulus) * 50.0), 1e-12);
  his.fill(0.0);
  h().smallest_volume = 1.0;
  const Six d{-100.0 * time_step, 0, 0, 0, 0, 0};  // rate 100 /s
  update(1.0, 1.0, 1.0, d);
  EXPECT_NEAR(h().viscous[0], -2e4, 1e-6);
  EXPECT_NEAR(sig[0], -2e4, 1e-6);
  EXPECT_EQ(k4, 0.0);
}

}  // namespace porous_foam_test
