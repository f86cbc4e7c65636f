// Concrete with a compaction cap (types 34 and 51): the elastic hydrostatic
// range, uniaxial compression and tension peaking at f_c and f_t, the shear
// branch with K_L after full compaction, the power law of type 51 against
// the linear overstress of type 34, the Lode factor of a hydrostatic state,
// the bulk viscosity, and the terms the critical time step reads (k2, k4,
// s3) with a unit hexahedron's step worked out by hand.
#include "materials/mat_concrete_cap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brittle_point.h"
#include "geometry_update/time_step_control.h"

namespace mat_concrete_cap_test {

constexpr double g = 12e9, k0 = 14e9, kl = 30e9, p0 = 30e6, pl = 500e6, eps_l = 0.05, ft = 4e6,
                 fc = 40e6, rho = 2300.0;

BrittlePoint concrete(int32_t type, double rate_coefficient = 0.0) {
  BrittlePoint c(type);
  c.at(1) = rho;
  const double nu = (3.0 * k0 - 2.0 * g) / (6.0 * k0 + 2.0 * g);
  c.at(2) = 2.0 * g * (1.0 + nu);
  c.at(3) = nu;
  c.at(7) = k0;
  c.at(8) = kl;
  c.at(9) = p0;
  c.at(10) = pl;
  c.at(11) = eps_l;
  c.at(13) = ft;
  c.at(14) = fc;
  c.at(15) = rate_coefficient;
  c.at(16) = 1.0;
  c.at(17) = 0.001;
  c.at(18) = 0.01;
  c.at(21) = fc / (2.0 * p0);
  const double eta = 3.0 * (0.5 * fc - ft) / (ft + fc);
  c.at(31) = -3.0 * ft * fc / ((ft + fc) * 2.0 * eta);
  c.at(32) = eta;
  c.moduli(g, k0);
  c.setup(1.0);
  c.h(12) = 0.0;  // no bulk viscosity unless a test asks for it
  return c;
}

// One step of axial strain increment d33 with the lateral strains chosen so
// that the lateral stresses vanish (a uniaxial stress test).
void uniaxial_step(BrittlePoint& c, double d33) {
  double lateral = -0.2 * d33;
  BrittlePoint trial = c;
  for (int pass = 0; pass < 40; ++pass) {
    trial = c;
    trial.step({lateral, lateral, d33, 0, 0, 0});
    if (std::fabs(trial.sig[0]) < 1e-6 * fc) break;
    lateral -= trial.sig[0] / (2.0 * k0 + 2.0 * g / 3.0);
  }
  c = trial;
}

double uniaxial_peak(int32_t type, double d33, int steps) {
  BrittlePoint c = concrete(type);
  double peak = 0.0;
  for (int i = 0; i < steps; ++i) {
    uniaxial_step(c, d33);
    peak = std::max(peak, std::fabs(c.sig[2]));
  }
  return peak;
}

class ConcreteCapTest : public BrittlePointTest {};

TEST_F(ConcreteCapTest, HydrostaticCompressionBelowTheCapIsElastic) {
  for (const int32_t type : {34, 51}) {
    SCOPED_TRACE(type);
    // xi p_c = (f_c / 2 p_0) p_0 = 20 MPa; P stays below it.
    BrittlePoint d = concrete(type);
    d.path(hydrostatic(-1.2e-4), 4);
    EXPECT_NEAR(d.pressure(), k0 * 3.6e-4, 1e-6 * d.pressure());
    EXPECT_NEAR(d.von_mises(), 0.0, 1e-6);
    for (int32_t k : {1, 2, 3, 4, 5}) EXPECT_DOUBLE_EQ(d.h(k), 0.0);
    EXPECT_DOUBLE_EQ(d.k2, k0);
    for (double s : d.sig) EXPECT_TRUE(std::isfinite(s));
  }
}

TEST_F(ConcreteCapTest, UniaxialCompressionAndTensionPeakAtTheirStrengths) {
  for (const int32_t type : {34, 51}) {
    SCOPED_TRACE(type);
    EXPECT_NEAR(uniaxial_peak(type, -2e-5, 300), fc, 0.01 * fc);
    EXPECT_NEAR(uniaxial_peak(type, 2e-6, 300), ft, 0.01 * ft);
  }
}

TEST_F(ConcreteCapTest, FullCompactionSendsEveryStepThroughTheShearBranchWithKL) {
  BrittlePoint c = concrete(34);
  c.h(2) = eps_l;  // D = 1
  c.path(hydrostatic(-2e-3), 4);  // far beyond the cap
  EXPECT_DOUBLE_EQ(c.h(2), eps_l);
  EXPECT_DOUBLE_EQ(c.k2, kl);
  EXPECT_NEAR(c.pressure(), kl * (6e-3 - c.h(5)), 1e-6 * c.pressure());
  // Without full compaction the cap compacts instead.
  BrittlePoint cap = concrete(34);
  cap.path(hydrostatic(-2e-3), 4);
  EXPECT_GT(cap.h(2), 0.0);
  EXPECT_GT(cap.k2, k0);
}

TEST_F(ConcreteCapTest, PowerLawWithExponentOneEqualsTheLinearShearOverstress) {
  BrittlePoint linear = concrete(34, 2e4), power = concrete(51, 2e4);
  const Six load{-0.5e-4, -0.5e-4, -1e-4, 1e-3, 0, 0};  // below the cap
  for (int i = 0; i < 3; ++i) {
    linear.step(load);
    power.step(load);
  }
  ASSERT_GT(linear.h(7), 0.0);  // a plastic step with a rate
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(power.sig[i], linear.sig[i], 1e-9 * fc);
  EXPECT_NEAR(power.h(19), linear.h(19), 1e-9 * fc);
  // The overstress is there: the static strength of the same path is lower.
  BrittlePoint rate_free = concrete(34);
  for (int i = 0; i < 3; ++i) rate_free.step(load);
  EXPECT_GT(linear.h(19), rate_free.h(19));
}

TEST_F(ConcreteCapTest, TensilePlasticStepUnderPressureLeavesTheTensileDamageOfTheRevision) {
  // Uniaxial compression: P > 0 in the plastic steps.
  BrittlePoint linear = concrete(34), power = concrete(51);
  for (int i = 0; i < 200; ++i) {
    uniaxial_step(linear, -2e-5);
    uniaxial_step(power, -2e-5);
  }
  EXPECT_GT(linear.h(3), 0.0);
  EXPECT_DOUBLE_EQ(power.h(3), 0.0);
  EXPECT_GT(power.h(4), 0.0);
}

TEST_F(ConcreteCapTest, LodeFactorOfAHydrostaticStateIsOne) {
  EXPECT_DOUBLE_EQ(concrete_lode_factor(0.0, 0.0, 0.0, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(concrete_lode_factor(2.0, -1.0, -1.0, 0.0), 1.0);   // tensile meridian
  EXPECT_NEAR(concrete_lode_factor(1.0, 1.0, -2.0, 0.0), 2.0, 1e-12);  // compressive meridian
  EXPECT_DOUBLE_EQ(concrete_lode_factor(1.0, 1.0, -2.0, 1.0), 1.0);
}

TEST_F(ConcreteCapTest, BulkViscosityInCompression) {
  BrittlePoint c = concrete(34);
  c.h(12) = 0.1;
  c.step(hydrostatic(-1e-6));
  const double rate = 3e-6 / time_step;
  const double expected = rho * 0.1 * rate * (0.06 * std::sqrt(k0 / rho) + 1.5 * 0.1 * rate);
  EXPECT_NEAR(c.h(11), expected, 1e-9 * expected);
  EXPECT_NEAR(c.pressure(), k0 * 3e-6 + expected, 1e-6 * expected);
}

TEST_F(ConcreteCapTest, ViscousFilterAtTimeZeroAndWithoutATimeConstant) {
  for (const int32_t type : {34, 51}) {
    SCOPED_TRACE(type);
    BrittlePoint c = concrete(type);
    c.at(19) = 1e3;  // viscosity
    step_clock.time = 0.0;
    c.step({1e-6, 0, 0, 0, 0, 0});
    EXPECT_DOUBLE_EQ(c.k4, 0.0);
    EXPECT_DOUBLE_EQ(c.h(13), 0.0);
    step_clock.time = 1e-3;  // G_I = 0: alpha = 0, the viscous stress is c times the rate
    c.step({1e-6, 0, 0, 0, 0, 0});
    EXPECT_DOUBLE_EQ(c.k4, 0.0);
    EXPECT_DOUBLE_EQ(c.h(13), 1.0);
    c.at(20) = 1e-5;
    c.step({1e-6, 0, 0, 0, 0, 0});
    EXPECT_DOUBLE_EQ(c.k4, std::exp(-0.1));
  }
}

// The critical step of a unit hexahedron (h = 1) with the concrete's stiffness
// values: at rest K(D) = K_0, compressed to D = 0.5 K(D) = 22e9; with c = 1e5
// the damping term s3 = c / sqrt(2 E rho) and s4 = k4 = 0 shorten both by
// sqrt(s3^2 + 1) - s3. The figures were worked out by hand from the rule
// c = sqrt((1.333333 G + K) / rho) (K / G below 5) and dt = h / c.
TEST_F(ConcreteCapTest, UnitHexahedronTimeStepAtRestAndCompressed) {
  struct Case {
    const char* what;
    double compaction;
    double k2, step;
  };
  const Case cases[] = {{"at rest", 0.0, 14e9, 2.7445847874038874e-4},
                        {"compressed", 0.5 * eps_l, 22e9, 2.4386275438736986e-4}};
  for (const Case& item : cases) {
    for (const int32_t type : {34, 51}) {
      SCOPED_TRACE(item.what);
      SCOPED_TRACE(type);
      BrittlePoint c = concrete(type);
      c.at(19) = 1e5;
      const auto s = c.setup(1.0);
      EXPECT_NEAR(s[2], 8.811342210628017e-3, 1e-15);
      c.h(2) = item.compaction;
      c.step(hydrostatic(-1e-9));
      EXPECT_DOUBLE_EQ(c.k2, item.k2);
      EXPECT_DOUBLE_EQ(c.k4, 0.0);
      double dt = element_critical_step(1.0, g, c.k2, rho, 0.0);
      const double xi = (1.0 - c.k4) * s[2] / 1.0;
      dt *= std::sqrt(xi * xi + 1.0) - xi;
      EXPECT_NEAR(dt, item.step, 1e-12 * item.step);
    }
  }
}

}  // namespace mat_concrete_cap_test
