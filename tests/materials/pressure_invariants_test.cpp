// The equation-of-state pressure with bulk viscosity, the stress invariants
// of the result output and the failure reset.
#include <gtest/gtest.h>

#include <cmath>

#include "materials/material_common.h"
#include "materials/material_state.h"
#include "materials/pressure_update.h"
#include "materials/stress_invariants.h"
#include "state/run_control.h"

namespace pressure_invariants_test {

// Checks three pieces of the material library against hand-computed values: the pressure update
// from an equation of state with bulk viscosity, the principal invariants of a stress, and the
// failure reset. The fixture fills a zeroed parameter block with density and moduli and sets the
// global step_clock, whose time the pressure cases then change. The pressure cases share one
// starting stress, so the new mean stress and the untouched deviator can be checked separately.
class PressureTest : public testing::Test {
 protected:
  void SetUp() override {
    set_slot(prm, slot_density, 1000.0);  // density
    set_slot(prm, slot_elastic_shear_modulus, 1e9);
    set_slot(prm, slot_bulk_modulus, 2e9);  // K
    step_clock.step = 1e-6;
  }
  // step_clock is global, so the step set above and the time set by the cases must not leak into
  // later tests.
  void TearDown() override {
    step_clock.time = 0.0;
    step_clock.step = 1e-20;
  }
  double prm[100] = {};
};

TEST_F(PressureTest, CasesOfThePressureUpdate) {
  struct Case {
    double t, s, gamma, v, offset, deps;
    double pressure;  // expected; NaN: only finite
    bool viscosity;   // k3 raised
    const char* why;
  };
  const double k = 2e9;
  const Case cases[] = {
      {0.0, 0.0, 0.0, 1.0, 3.0, -0.01, 3.0, false, "S = Gamma = 0, V = V0: the offset; t = 0: no viscosity"},
      {1e-3, 0.0, 0.0, 1.0, 0.0, 0.01, 0.0, false, "expansion: no viscosity"},
      {1e-3, 0.0, 0.0, 0.9, 0.0, 0.0, k * std::log(1.0 / 0.9), false, "logarithmic without S and Gamma"},
      {0.0, 1.5, 2.0, 1.1, 0.0, 0.0, k * (1.0 - 1.1), false, "tension: linear K mu without energy"},
      {0.0, 20.0, 0.0, 0.9, 0.0, 0.0, NAN, false, "S mu = 2: capped at 0.99, finite"},
      {1e-3, 0.0, 0.0, 1.0, 0.0, -0.01, NAN, true, "compression rate at t > 0: viscosity"},
  };
  for (const Case& c : cases) {
    step_clock.time = c.t;
    // The starting mean is 20 and the deviator -10, 0, 10 with a shear of 5. Only the mean may be
    // replaced: the first case, with pressure 3, has to end at -13, -3, 7.
    double sig[6] = {10, 20, 30, 5, 0, 0}, deps[6] = {c.deps, 0, 0, 0, 0, 0};
    const double eos[3] = {c.s, c.gamma, 0.0};
    double data[3] = {0.0, 0.0, c.offset}, k2 = 0.0, k3 = 0.0;
    pressure_bulk_viscosity(sig, deps, c.v, 1.0, eos_gruneisen, eos, prm, data, false, k2, k3);
    if (!std::isnan(c.pressure)) {
      EXPECT_NEAR(data[0], c.pressure, 1e-6 * (1.0 + std::fabs(c.pressure))) << c.why;
    }
    EXPECT_TRUE(std::isfinite(data[0])) << c.why;
    EXPECT_EQ(k3 > 0.0, c.viscosity) << c.why;
    EXPECT_NEAR((sig[0] + sig[1] + sig[2]) / 3.0, -data[0], 1e-6 * (1.0 + std::fabs(data[0]))) << c.why;
    EXPECT_EQ(sig[3], 5.0) << c.why << ": shear unchanged";
    EXPECT_NEAR(sig[1] - sig[0], 10.0, 1e-6) << c.why << ": deviator kept";
  }
}

TEST(StressInvariants, UniaxialAndHydrostaticStress) {
  const float uniaxial[6] = {300.0f, 0, 0, 0, 0, 0};
  float out[12];
  principal_invariants_single(uniaxial, out);
  EXPECT_FLOAT_EQ(out[0], -100.0f) << "p = -sigma / 3";
  EXPECT_FLOAT_EQ(out[1], 300.0f) << "q = sigma";
  EXPECT_FLOAT_EQ(out[2], 300.0f);
  EXPECT_FLOAT_EQ(out[8], 150.0f) << "maximum shear";
  EXPECT_NEAR(out[9], 1.0f / 3.0f, 1e-6) << "triaxiality";
  EXPECT_NEAR(out[11], 30.0f, 1e-4) << "Lode angle";
  EXPECT_NEAR(out[10], 1.0f, 1e-5);
  // Equal normal stresses give q = 0, where triaxiality and Lode angle are undefined quotients;
  // both must come out as 0, not NaN.
  const float hydrostatic[6] = {-50.0f, -50.0f, -50.0f, 0, 0, 0};
  principal_invariants_single(hydrostatic, out);
  EXPECT_FLOAT_EQ(out[0], 50.0f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_FLOAT_EQ(out[9], 0.0f);
  EXPECT_FLOAT_EQ(out[11], 0.0f);
}

TEST(FailureReset, AnOtherFamilyCodeOnlyRaisesTheFlag) {
  surface_rebuild_state = 0;
  clear_element_failure(1, 100);
  EXPECT_EQ(surface_rebuild_state, 1);
  surface_rebuild_state = 0;
}

}  // namespace pressure_invariants_test
