// The fluid: pressure from the volumetric strain with its cut-off, the
// viscous stress of the step's strain rate, the artificial shear stress, and
// the thermal stress of the set-up.
#include "materials/mat_fluid.h"

#include <gtest/gtest.h>

#include "brittle_point.h"

namespace mat_fluid_test {

constexpr double bulk = 2.0e9;

BrittlePoint fluid(double viscosity, double cutoff, double shear) {
  BrittlePoint f(8);
  f.at(slot_density) = 1000.0;
  f.at(fluid::bulk) = bulk;
  f.at(fluid::viscosity) = viscosity;
  f.at(fluid::cutoff) = cutoff;
  f.at(fluid::shear) = shear;
  f.moduli(shear, bulk);
  return f;
}

class FluidTest : public BrittlePointTest {};

TEST_F(FluidTest, PressureCutOffViscosityAndShearAddUp) {
  struct Case {
    const char* what;
    double viscosity, cutoff, shear;
    Six increment;
    Six expected;
  };
  const double dt = 1e-6;
  const Case cases[] = {
      {"compression", 0.0, -1e20, 0.0, hydrostatic(-1e-3), {-6e6, -6e6, -6e6, 0, 0, 0}},
      {"expansion held at the cut-off", 0.0, -1e5, 0.0, hydrostatic(1e-3),
       {1e5, 1e5, 1e5, 0, 0, 0}},
      // 2 mu D: a shear rate (engineering) of 2e-4 / dt gives mu times it.
      {"viscous stress 2 mu D", 2.0, -1e20, 0.0, {1e-4, 0, 0, 2e-4, 0, 0},
       {2e5 + 2.0 * 2.0 * 1e-4 / dt, 2e5, 2e5, 2.0 * 2e-4 / dt, 0, 0}},
      {"artificial shear 2G dev(eps)", 0.0, -1e20, 1e6, {3e-4, 0, 0, 0, 0, 4e-4},
       {6e5 + 2e6 * 2e-4, 6e5 - 2e6 * 1e-4, 6e5 - 2e6 * 1e-4, 0, 0, 1e6 * 4e-4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrittlePoint f = fluid(c.viscosity, c.cutoff, c.shear);
    f.step(c.increment);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(f.sig[i], c.expected[i], 1e-6 * std::fabs(c.expected[i]) + 1e-3);
  }
}

TEST_F(FluidTest, WithoutViscosityAndShearTheStressIsHydrostatic) {
  BrittlePoint f = fluid(0.0, -1e20, 0.0);
  f.step({-1e-3, 2e-4, 0.0, 5e-3, 1e-3, 2e-3});
  EXPECT_DOUBLE_EQ(f.sig[0], f.sig[1]);
  EXPECT_DOUBLE_EQ(f.sig[1], f.sig[2]);
  EXPECT_DOUBLE_EQ(f.sig[3], 0.0);
  EXPECT_DOUBLE_EQ(f.sig[4], 0.0);
  EXPECT_DOUBLE_EQ(f.sig[5], 0.0);
  EXPECT_NEAR(f.pressure(), bulk * 8e-4, 1.0);
}

TEST_F(FluidTest, SetUpStressFollowsTheTemperature) {
  BrittlePoint f = fluid(0.0, -1e20, 0.0);
  f.at(slot_heat_expansion) = 3e-4;  // volumetric expansion coefficient
  f.at(slot_reference_temperature) = 293.0;
  fluid::History(f.his.data()).temperature = 303.0;
  f.setup();
  EXPECT_NEAR(f.sig[0], -bulk * 3e-4 * 10.0, 1e-3);
  EXPECT_DOUBLE_EQ(f.sig[0], f.sig[2]);
  // At rest and at the reference temperature nothing is stressed.
  BrittlePoint rest = fluid(1.0, -1e20, 1e6);
  rest.setup();
  rest.step({0, 0, 0, 0, 0, 0});
  for (double s : rest.sig) EXPECT_DOUBLE_EQ(s, 0.0);
}

}  // namespace mat_fluid_test
