// The further metal models driven at a single integration point: flow
// stresses against their closed forms, heating, damage hand-over and the
// edge cases of each model.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <vector>

#include "materials/damage_models.h"
#include "materials/mat_creep.h"
#include "materials/mat_forming.h"
#include "materials/mat_forming_r.h"
#include "materials/mat_hss.h"
#include "materials/mat_jc_field.h"
#include "materials/mat_tervane.h"
#include "materials/mat_trip.h"
#include "materials/mat_visco_plastic.h"
#include "materials/mat_zerilli_armstrong.h"
#include "materials/material_common.h"
#include "numerics/curves/curve_fixture.h"
#include "numerics/unit_systems.h"
#include "point_driver.h"

namespace metal_models_test {

// Drives the metal models one integration point at a time with prescribed strain steps and
// compares stress, history and stiffness values with closed forms. The builders fill the parameter
// slots and, except for jc_field, call the model's set-up; a test then steps the returned
// MaterialPoint or a copy of it. History views such as hss::History look into one point's own
// history, so they must be made from the copy that is stepped. Curves and the step length are
// global state. The last part runs seven models on a history block between guard values to check
// how damage is coupled.
class MetalModelTest : public MaterialPointTest {};

// Plain shear at a given engineering shear per step.
Six shear(double gamma) {
  // Entry 3 is engineering shear, so an elastic step adds G * gamma to sig[3], and the equivalent
  // strain is gamma / sqrt(3): 2e-3 gives 1.155e-3. The normal entries are zero, so no pressure
  // builds up.
  return {0, 0, 0, gamma, 0, 0};
}

// ---- Zerilli-Armstrong (41) -------------------------------------------------------

MaterialPoint zerilli_armstrong(double alpha1, double beta1, double k_hard, double b0) {
  MaterialPoint m;
  m.set(slot_density, 7850.0);
  m.elastic(2e11, 0.3);
  m.set(za::sig_g, 100e6);
  m.set(za::k_h, 0.0);
  m.set(za::grain_size, 1.0);
  m.set(za::k_hardening, k_hard);
  m.set(za::n_hardening, 0.5);
  m.set(za::b_thermal, 500e6);
  m.set(za::b0_thermal, b0);
  m.set(za::alpha0, 0.001);
  m.set(za::alpha1, alpha1);
  m.set(za::beta0, 0.002);
  m.set(za::beta1, beta1);
  m.set(za::reference_rate, 1.0);
  // The temperature has to be in place before the set-up, which works out the initial yield stress
  // from it: 100e6 + 500e6 * exp(-0.002 * 300) = 374.4e6.
  m.his[2] = 300.0;
  double s1 = 0.0, s2 = 0.0;
  init_mat_za(m.prm.data(), m.his.data(), s1, s2);
  EXPECT_EQ(s1, m.g());
  EXPECT_EQ(s2, m.k());
  return m;
}

// Loads to a total shear of about 0.12 at two speeds and compares the last von Mises stress with
// the flow stress at the same strain, temperature and rate. The rate comes from the plastic
// increment of the last step, which is why ep_before is kept; an average over the run would
// include the elastic start.
TEST_F(MetalModelTest, ZerilliArmstrongFlowStressAtFixedTemperatureAndRate) {
  struct Case {
    double alpha1, beta1, gamma_per_step;
    const char* why;
  };
  const Case cases[] = {
      {0.0, 0.0, 2e-3, "no rate terms"},
      {1e-5, 1e-4, 2e-3, "rate terms at about 1e3/s"},
      {1e-5, 1e-4, 2e-5, "rate near 10/s"},
  };
  for (const Case& c : cases) {
    MaterialPoint m = zerilli_armstrong(c.alpha1, c.beta1, 200e6, 300e6);
    EXPECT_NEAR(m.his[1], 100e6 + 500e6 * std::exp(-0.002 * 300.0), 1e-3) << "initial yield";
    double ep_before = 0.0;
    for (int s = 0; s < static_cast<int>(0.12 / c.gamma_per_step); ++s) {
      ep_before = m.his[0];
      m.step(41, shear(c.gamma_per_step));
    }
    const double dep = m.his[0] - ep_before;
    ASSERT_GT(dep, 0.0) << c.why;
    EXPECT_EQ(m.his[2], 300.0) << c.why << ": no heat capacity, no heating";
    const double expected = za_flow_stress(m.prm.data(), m.his[0], 300.0, dep / time_step);
    EXPECT_NEAR(m.von_mises() / expected, 1.0, 0.01) << c.why;
  }
}

// Exact equality means that the rate is cut at the reference of 1 before it enters the law, so a
// point at rest, with rate 0, gets a finite flow stress too.
TEST_F(MetalModelTest, ZerilliArmstrongRatesBelowTheReferenceHaveNoEffect) {
  const MaterialPoint m = zerilli_armstrong(1e-5, 1e-4, 200e6, 300e6);
  for (double r : {0.0, 0.5, 1.0})
    EXPECT_EQ(za_flow_stress(m.prm.data(), 0.1, 300.0, r),
              za_flow_stress(m.prm.data(), 0.1, 300.0, 1.0));
  EXPECT_GT(za_flow_stress(m.prm.data(), 0.1, 300.0, 1e3),
            za_flow_stress(m.prm.data(), 0.1, 300.0, 1.0))
      << "the activation coefficients fall with the rate: the thermal terms rise";
}

TEST_F(MetalModelTest, ZerilliArmstrongWithoutRateOrStrainTermsReturnsInOnePass) {
  MaterialPoint m = zerilli_armstrong(0.0, 0.0, 0.0, 0.0);
  // Without hardening and rate terms the yield stress is a constant 374.4e6. The deviator (2/3,
  // -1/3, -1/3) q has the equivalent stress q = 1.5 y, so the first estimate 0.5 y / (3 G) =
  // 8.11e-4 is already the solution and one pass has to be enough.
  const double y = za_flow_stress(m.prm.data(), 0.0, 300.0, 1.0);
  const double q = 1.5 * y;
  double s[6] = {2.0 / 3.0 * q, -1.0 / 3.0 * q, -1.0 / 3.0 * q, 0, 0, 0};
  double equivalent = q, ep = 0.0, estimate = (q - y) / (3.0 * m.g()), dep = 0.0;
  const int32_t passes =
      za_rate_return(m.prm.data(), m.g(), s, equivalent, 300.0, ep, estimate, dep);
  EXPECT_EQ(passes, 1);
  EXPECT_NEAR(equivalent, y, 1e-6 * y);
  EXPECT_NEAR(s[0], 2.0 / 3.0 * y, 1e-6 * y);
  EXPECT_NEAR(dep, (q - y) / (3.0 * m.g()), 1e-15);
  EXPECT_EQ(ep, dep);
}

// ---- visco-plastic with Voce hardening (32) ----------------------------------------

MaterialPoint visco_plastic() {
  MaterialPoint m;
  m.set(slot_density, 7850.0);
  m.elastic(2e11, 0.3);
  m.set(slot_elastic_shear_modulus, m.g());
  m.set(visco::sigma0, 300e6);
  m.set(visco::q1, 200e6);
  m.set(visco::c1, 20.0);
  m.set(visco::q2, 100e6);
  m.set(visco::c2, 2.0);
  m.set(slot_reference_temperature, 293.0);
  std::array<double, 6> sig{};
  // Starts at a non-zero value so that the check below shows that the set-up clears it.
  double unused = 1.0;
  init_mat_visco_plastic(m.prm.data(), sig.data(), m.his.data(), unused);
  EXPECT_EQ(m.his[3], 293.0) << "the temperature starts at the reference";
  EXPECT_EQ(unused, 0.0);
  return m;
}

double voce(double ep) {
  // At ep = 0.05 this gives 300e6 + 126.4e6 + 9.5e6 = 435.9e6; for large strains it levels off at
  // 600e6.
  return 300e6 + 200e6 * (1 - std::exp(-20 * ep)) + 100e6 * (1 - std::exp(-2 * ep));
}

TEST_F(MetalModelTest, VoceHardeningFollowsTheTwoTermCurve) {
  MaterialPoint m = visco_plastic();
  for (int s = 0; s < 400; ++s) {
    m.step(32, shear(2e-3));
    if (s % 100 == 99) {
      ASSERT_GT(m.his[0], 0.0);
      EXPECT_NEAR(m.von_mises() / voce(m.his[0]), 1.0, 2e-3) << "step " << s;
    }
  }
  // At 0.3 the first term has reached 1 - exp(-6) = 99.8 % of its 200e6, while the second stands
  // at 45 % of its 100e6, so further hardening comes from the second.
  EXPECT_GT(m.his[0], 0.3) << "well into the second term";
}

TEST_F(MetalModelTest, VoceYieldFactorsOfTemperatureAndPressure) {
  MaterialPoint m = visco_plastic();
  m.set(visco::pressure_slope, 2.0);
  m.set(visco::softening, 1.0);
  m.set(visco::t_low, 300.0);
  m.set(visco::t_melt, 1300.0);
  struct Case {
    double t, p, factor;
    const char* why;
  };
  // In each row at least one of the two factors is 1, so the product shows the other. T = 800
  // gives 1 - 500 / 1000 = 0.5 and P = 30e6 gives 1 + 2 * 30e6 / 300e6 = 1.2, while P = 1e9 would
  // give 7.67 and is cut at 1.5.
  const Case cases[] = {
      {200.0, 0.0, 1.0, "below T0: no softening"},
      {800.0, 0.0, 0.5, "half way to Tm"},
      {1300.0, 0.0, 0.0, "at Tm"},
      {1500.0, 0.0, 0.0, "beyond Tm"},
      {300.0, 30e6, 1.2, "compression raises: 1 + beta P / sigy"},
      {300.0, 1e9, 1.5, "large compression: at most 1.5"},
      {300.0, -1e9, 0.5, "large tension: at least 0.5"},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(visco_plastic_thermal_factor(m.prm.data(), c.t) *
                    visco_plastic_pressure_factor(m.prm.data(), c.p),
                c.factor, 1e-12)
        << c.why;
  // Below t_low the temperature ratio is (200 - 300) / 1000 = -0.1, whose square root is not a
  // number, so the ratio has to be bounded before the power is taken.
  m.set(visco::softening, 0.5);  // a fractional exponent below T0
  EXPECT_EQ(visco_plastic_thermal_factor(m.prm.data(), 200.0), 1.0);
}

TEST_F(MetalModelTest, VoceYieldIsZeroFromTheMeltingTemperature) {
  MaterialPoint m = visco_plastic();
  m.set(visco::softening, 1.0);
  m.set(visco::t_low, 300.0);
  m.set(visco::t_melt, 1300.0);
  // Written after the set-up, which puts the reference temperature of 293 here. At the melting
  // temperature the return has to cope with a yield stress of zero.
  m.his[3] = 1300.0;
  m.step(32, shear(1e-3));
  EXPECT_NEAR(m.von_mises(), 0.0, 1e-6) << "no deviatoric stress at all";
  EXPECT_NEAR(m.his[0], 1e-3 / std::sqrt(3.0), 1e-9) << "all shear is plastic";
}

// A failed point keeps its pressure in compression only: this one, failed
// under a volumetric expansion, carries no stress at all.
TEST_F(MetalModelTest, VoceFailedPointKeepsOnlyItsCompression) {
  MaterialPoint m = visco_plastic();
  m.set(visco::viscosity_curve, add_tabulated(7, {{0.0, 1e4}, {1e9, 1e4}}));  // constant viscosity
  m.set(slot_damage_type, damage_type_cl_anisotropic);
  m.set(slot_erosion_flag, 1);
  m.set(damage_slot(cl_anisotropic_damage::wc1), 1e6);  // small critical work
  m.set(damage_slot(cl_anisotropic_damage::wc2), 1e6);
  m.set(damage_slot(cl_anisotropic_damage::wc3), 1e6);
  // A step adds 1e-3 of volume strain, so tension builds up along with the plastic work until the
  // small critical work is used up. The loop stops at the failing step because the checks concern
  // the state which that step leaves.
  for (int s = 0; s < 20 && m.nfail == 0; ++s) m.step(32, {3e-3, -1e-3, -1e-3, 0, 0, 0});
  ASSERT_EQ(m.nfail, 1);
  EXPECT_GE(m.his[1], 1.0);
  const double p = -m.k() * (m.eps[0] + m.eps[1] + m.eps[2]);
  ASSERT_LT(p, 0.0) << "in tension";
  // The zeros are exact: the viscous stress, switched on by the curve above, has to vanish
  // together with the deviatoric stress and the tension.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.sig[i], 0.0) << i << ": no tension on a failed point";
  EXPECT_EQ(m.his[19], 0.0) << "no pressure energy either";
}

TEST_F(MetalModelTest, VoceStiffnessValuesForTheTimeStep) {
  MaterialPoint m = visco_plastic();
  const double eta = 1e4, cdec = 1e-5, alpha = 50.0;
  m.set(visco::viscosity_curve, add_tabulated(7, {{0.0, eta}, {1e9, eta}}));
  m.set(visco::filter_time, cdec);
  m.set(visco::stiffening, alpha);
  const double gamma = 1e-4;
  m.step(32, shear(gamma));
  // y = gamma / sqrt(3) = 5.77e-5 enters the stress as alpha * y but the stiffness as 2 * alpha *
  // y. As y grows in proportion to gamma, the derivative of gamma * (1 + alpha * y) is 1 + 2 *
  // alpha * y, here 1.0058.
  const double y = std::sqrt(2.0 / 3.0 * 2.0 * (gamma / 2) * (gamma / 2));
  EXPECT_NEAR(m.k1, m.g() * (1 + 2 * alpha * y), 1e-9 * m.g());
  // The viscosity is scaled with the shear modulus, which gives 1e4 / 3.475e7 = 2.88e-4. The HSS
  // model further down uses Young's modulus in the same place, so the two expressions must not be
  // merged.
  EXPECT_NEAR(m.k3, eta / std::sqrt(2 * 7850.0 * m.g()), 1e-15);
  EXPECT_DOUBLE_EQ(m.k4, std::exp(-time_step / cdec));
  // The shear stress: elastic, stiffening and viscous parts.
  const double f = std::exp(-time_step / cdec);
  // The filtered rate starts at zero and takes up the share 1 - f of the new rate in one step; the
  // factor 0.5 turns engineering shear into tensor shear.
  const double rate = (1 - f) * 0.5 * gamma / time_step;
  EXPECT_NEAR(m.sig[3], m.g() * gamma + 2 * m.g() * alpha * y * gamma / 2 + eta * rate, 1e-3);
}

// Heating: the temperature rises by the conversion times the plastic work
// over rho c, step by step.
TEST_F(MetalModelTest, HeatingIsTheConvertedPlasticWork) {
  struct Case {
    int32_t type;
    MaterialPoint m;
    size_t temperature;  // history position (from 0)
  };
  const Case cases[] = {
      {41, zerilli_armstrong(1e-5, 1e-4, 200e6, 300e6), 2},
      {32, visco_plastic(), 3},
  };
  for (const Case& c : cases) {
    // The cases are const, so a copy is stepped. The work pairs the returned stress with the
    // plastic increment of the same step, as the models do. With rho c = 7850 * 450 = 3.53e6, a
    // work of 1e6 raises the temperature by 0.9e6 / 3.53e6 = 0.255 degrees.
    MaterialPoint m = c.m;
    m.set(slot_heat_capacity, 450.0);
    m.set(slot_work_conversion, 0.9);
    const double t0 = m.his[c.temperature];
    double work = 0.0;
    for (int s = 0; s < 40; ++s) {
      const double ep = m.his[0];
      m.step(c.type, shear(2e-3));
      work += m.von_mises() * (m.his[0] - ep);
    }
    ASSERT_GT(work, 0.0) << "type " << c.type;
    EXPECT_NEAR(m.his[c.temperature] - t0, 0.9 * work / (7850.0 * 450.0), 1e-9)
        << "type " << c.type;
  }
}

// ---- Johnson-Cook with field parameters (29) ------------------------------------

// A point as the set-up leaves it: its own parameters in h1..h16, T = T0.
MaterialPoint jc_field(double a, double b, double n, double c, double m, double wc0) {
  MaterialPoint p;
  p.set(slot_erosion_flag, 1);
  const double e = 2e11;  // nu 0.3
  // The order is the one the model reads: density, G, K, A, B, n, C, m, T0, Tm, eps0, then k = 0.9
  // at h13 and the critical work at h14. No set-up runs here, so the values it would put in for
  // zeros, eps0 = 1 and k = 0.9, are given outright.
  const double h[16] = {7850.0, e / 2.6, e / 1.2, a,   b,   n,   c,   m,
                        300.0,  1800.0,  1.0,     0.0, 0.9, wc0, 0.0, 0.0};
  for (int i = 0; i < 16; ++i) p.his[static_cast<size_t>(i)] = h[i];
  p.his[18] = 300.0;
  p.his[21] = a;
  return p;
}

TEST_F(MetalModelTest, FieldJohnsonCookFollowsEachPointsOwnParameters) {
  struct Case {
    double a, b, n, c, m, t;
    const char* why;
  };
  const Case cases[] = {
      {300e6, 500e6, 0.3, 0.0, 0.0, 300.0, "plain power law"},
      {450e6, 200e6, 0.5, 0.0, 0.0, 300.0, "a second point of the same part"},
      {300e6, 500e6, 0.3, 0.02, 0.0, 300.0, "rate factor"},
      {300e6, 500e6, 0.3, 0.0, 1.0, 1050.0, "softening half way to Tm"},
      {300e6, 500e6, 0.3, 0.0, 0.5, 200.0, "below T0: no softening"},
  };
  for (const Case& c : cases) {
    MaterialPoint p = jc_field(c.a, c.b, c.n, c.c, c.m, 0.0);
    p.his[18] = c.t;
    for (int s = 0; s < 300; ++s) p.step(29, shear(2e-3));
    const double ep = p.his[16];
    ASSERT_GT(ep, 0.1) << c.why;
    // h20 is the plastic strain rate and eps0 is 1, so the rate factor is 1 + C ln(rate). It
    // raises the stress but not the yield output in h22, which is why the check of his[21] leaves
    // v out.
    const double v = c.c != 0.0 ? 1.0 + c.c * std::log(p.his[19] / 1.0) : 1.0;
    const double theta = jc_field_softening(p.his.data(), c.t);
    EXPECT_NEAR(p.von_mises() / ((c.a + c.b * std::pow(ep, c.n)) * v * theta), 1.0, 2e-3) << c.why;
    EXPECT_NEAR(p.his[21], theta * (c.a + c.b * std::pow(ep, c.n)), 1e-6 * c.a) << c.why;
    EXPECT_EQ(p.his[17], 0.0) << c.why << ": Wc0 = 0 never fails";
    EXPECT_EQ(p.nfail, 0);
  }
  // The softening depends on m, T0 and Tm, so the other arguments are arbitrary. At 1050 it is 1 -
  // 750 / 1500 = 0.5 exactly; at 5000 the ratio of 3.13 is cut at 0.99.
  const MaterialPoint p = jc_field(1, 1, 1, 0, 1.0, 0);
  EXPECT_EQ(jc_field_softening(p.his.data(), 300.0 + 0.5 * 1500.0), 0.5);
  EXPECT_NEAR(jc_field_softening(p.his.data(), 5000.0), 0.01, 1e-15) << "at most 0.99 softened";
}

TEST_F(MetalModelTest, FieldJohnsonCookWorkCriterionCountsOnlyTension) {
  struct Case {
    Six d;
    bool damages;
    const char* why;
  };
  // Damage must come from tensile principal stress alone. In the second row the first step brings
  // a pressure of K * 2e-3 = 3.3e8, while the lateral deviatoric stress is about a third of the
  // flow stress, 1e8, so no principal stress is tensile although the point yields.
  const Case cases[] = {
      {{2e-3, -1e-3, -1e-3, 0, 0, 0}, true, "uniaxial tension"},
      {{-2e-3, 0, 0, 0, 0, 0}, false, "uniaxial strain compression: the mean stress dominates"},
      {{-4e-3, -1e-3, -1e-3, 0, 0, 0}, false, "compression with pressure"},
  };
  for (const Case& c : cases) {
    MaterialPoint p = jc_field(300e6, 500e6, 0.3, 0.0, 0.0, 50e6);
    for (int s = 0; s < 40; ++s) p.step(29, c.d);
    ASSERT_GT(p.his[16], 0.0) << c.why;
    if (c.damages) {
      EXPECT_GT(p.his[17], 0.0) << c.why;
      EXPECT_EQ(p.his[20], 50e6) << "the current critical work";
    } else {
      EXPECT_EQ(p.his[17], 0.0) << c.why;
    }
  }
  // At stresses of some 1e8 and strain steps of 2e-3, a critical work of 1e6 is used up within a
  // few steps, well before the bound of 40.
  MaterialPoint p = jc_field(300e6, 500e6, 0.3, 0.0, 0.0, 1e6);
  for (int s = 0; s < 40 && p.nfail == 0; ++s) p.step(29, {2e-3, -1e-3, -1e-3, 0, 0, 0});
  EXPECT_EQ(p.nfail, 1) << "a small critical work fails the point";
  EXPECT_EQ(p.von_mises(), 0.0);
}

// ---- creep with plasticity (24) ------------------------------------------------

// E 2e11, nu 0.3, yield 1e9 + 1e9 ep^0.5, creep resistance c1 with exponent c0.
MaterialPoint creep(double c0, double c1) {
  MaterialPoint m;
  m.set(slot_density, 7850.0);
  m.elastic(2e11, 0.3);
  m.set(creep::a, 1e9);
  m.set(creep::b, 1e9);
  m.set(creep::n, 0.5);
  m.set(creep::c0, c0);
  // A caller passes c1 = 0 to have practically no creep, since the set-up replaces it by a
  // resistance of 1e20.
  m.set(creep::c1, c1);
  init_mat_creep(m.prm.data(), m.sig.data(), m.his.data());
  return m;
}

TEST_F(MetalModelTest, CreepNeedsAStressOfTheLastStep) {
  MaterialPoint m = creep(3.0, 1e8);
  // Creep is driven by the stress left by the last step, which is zero here. The step is therefore
  // purely elastic: sig[3] = G * 2e-3 = 1.54e8, whose equivalent of 2.66e8 is far below the yield
  // stress of 1e9.
  m.step(24, shear(2e-3));
  EXPECT_EQ(m.his[1], 0.0) << "the first step has no stress of a last step: no creep";
  EXPECT_NEAR(m.sig[3], m.g() * 2e-3, 1e-6 * m.g() * 2e-3);
  EXPECT_EQ(m.k1, m.g());
  EXPECT_EQ(m.k2, m.k());
  MaterialPoint quiet = creep(3.0, 0.0);
  EXPECT_EQ(quiet.at(creep::c1), 1e20) << "c1 0 becomes 1e20";
  quiet.step(24, shear(2e-3));
  for (int s = 0; s < 100; ++s) quiet.step(24, shear(0.0));
  EXPECT_NEAR(quiet.sig[3], quiet.g() * 2e-3, 1e-9 * quiet.g()) << "practically no creep";
}

TEST_F(MetalModelTest, CreepRelaxesAtFixedStrainWithoutChangingSign) {
  struct Case {
    double c0, c1, dt;
    const char* why;
  };
  const Case cases[] = {
      {3.0, 2e8, 1e-5, "gradual relaxation"},
      {5.0, 1e7, 1e-3, "fast creep"},
      {0.5, 1e7, 1e-3, "an exponent below 1: the creep step goes beyond the elastic strain"},
  };
  // The first step loads the point and the next 200 hold the strain. Under a held strain the
  // stress may fall from step to step but must not rise or cross zero, whatever the step length
  // and exponent.
  for (const Case& c : cases) {
    step_clock.step = c.dt;
    MaterialPoint m = creep(c.c0, c.c1);
    m.step(24, shear(2e-3));
    double last = m.sig[3];
    for (int s = 0; s < 200; ++s) {
      m.step(24, shear(0.0));
      EXPECT_GE(m.sig[3], 0.0) << c.why << " step " << s;
      EXPECT_LE(m.sig[3], last) << c.why << " step " << s;
      last = m.sig[3];
    }
    EXPECT_LT(last, 0.5 * m.g() * 2e-3) << c.why << ": the stress relaxed";
    EXPECT_GT(m.his[1], 0.0);
    // The first step stores an equivalent elastic strain of 2e-3 / sqrt(3) = 1.155e-3, and with
    // the strain held nothing else can turn into creep. A creep increment beyond that would push
    // the stress past zero, so the model has to limit it.
    EXPECT_LE(m.his[1], 2e-3 / std::sqrt(3.0) * (1 + 1e-12))
        << c.why << ": no more creep than elastic strain";
  }
}

TEST_F(MetalModelTest, CreepInitialStressBecomesTheElasticStrain) {
  MaterialPoint m;
  m.set(slot_density, 7850.0);
  m.elastic(2e11, 0.3);
  m.set(creep::a, 1e9);
  // No strain increment follows, so the stress after the step can come only from the elastic
  // strain that the set-up derives from these values. If that strain were left at zero, the first
  // step would wipe the initial stress out.
  m.sig = {3e8, -1e8, 5e7, 4e7, -2e7, 1e7};
  const Six before = m.sig;
  init_mat_creep(m.prm.data(), m.sig.data(), m.his.data());
  EXPECT_EQ(m.sig, before) << "the set-up keeps the stress";
  m.step(24, shear(0.0));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(m.sig[i], before[i], 1e-6 * 3e8) << i;
}

TEST_F(MetalModelTest, CreepPlasticityFollowsThePowerLaw) {
  MaterialPoint m = creep(3.0, 0.0);
  for (int s = 0; s < 100; ++s) m.step(24, shear(2e-3));
  ASSERT_GT(m.his[0], 0.05);
  // The 100 steps add up to an equivalent strain of 0.1155, of which about 0.006 stays elastic.
  // With ep near 0.11 the law gives 1e9 + 1e9 * 0.331 = 1.33e9.
  EXPECT_NEAR(m.von_mises() / (1e9 + 1e9 * std::sqrt(m.his[0])), 1.0, 1e-3);
  int32_t passes = 0;
  const double a = creep_plastic_fraction(1e9, 1e9, 0.5, 0.1, 2e9, m.g(), passes);
  EXPECT_GT(a, 0.0);
  EXPECT_LE(passes, creep_plastic_max_passes);
  // ep starts at 0, where the slope of ep^0.01 is infinite, and the trial stress is five times the
  // hardening coefficient. The result is not read; what counts is that the iteration ends.
  creep_plastic_fraction(1e9, 1e12, 0.01, 0.0, 5e12, m.g(), passes);
  EXPECT_LE(passes, creep_plastic_max_passes) << "a hard case stops at the pass bound";
}

// ---- sheet plasticity with Lankford coefficients (33) -----------------------------

// Hardening 200 + 1000 ep (record curve), R-values as given.
MaterialPoint forming_r(int32_t curve, double r00, double r45, double r90, double e = 200e3) {
  // E and the curve must share one stress unit: the default 200e3 suits a curve from 200 to 1200,
  // while the guard test passes 2e11 with a curve from 200e6 to 1200e6.
  MaterialPoint m;
  m.set(slot_density, 7850.0);
  m.elastic(e, 0.3);
  m.set(forming_r::curve, curve);
  m.set(forming_r::r00, r00);
  m.set(forming_r::r45, r45);
  m.set(forming_r::r90, r90);
  init_mat_forming_r(m.prm.data(), m.his.data(), 1, 1, 1);
  return m;
}

TEST_F(MetalModelTest, LankfordWithUnitRValuesIsVonMises) {
  const int32_t curve = add_tabulated(5, {{0.0, 200.0}, {1.0, 1200.0}});
  MaterialPoint m = forming_r(curve, 0.0, 0.0, 0.0);
  const forming_r::History h(m.his.data());
  EXPECT_EQ(m.at(forming_r::r00), 1.0) << "R-values 0 become 1";
  EXPECT_EQ(h.yield, 200.0) << "the yield stress starts at the curve's first value";
  EXPECT_EQ(h.yield_output, 200.0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(h.axes[i], i % 4 == 0 ? 1.0 : 0.0) << "identity axes";
  struct Case {
    Six d;
    const char* why;
  };
  const Case cases[] = {
      {{2e-4, -1e-4, -1e-4, 0, 0, 0}, "uniaxial"},
      {{0, 0, 0, 3e-4, 0, 0}, "shear"},
      {{1e-4, 1e-4, -2e-4, 1e-4, 2e-4, 0}, "mixed"},
  };
  for (const Case& c : cases) {
    // The copy lets each path start from the state after the set-up. ph has to be a view of p's
    // history, since m is not stepped.
    MaterialPoint p = m;
    for (int s = 0; s < 60; ++s) p.step(33, c.d);
    const forming_r::History ph(p.his.data());
    ASSERT_GT(ph.ep, 0.0) << c.why;
    EXPECT_NEAR(p.von_mises(), 200.0 + 1000.0 * ph.ep, 1e-6) << c.why;
    EXPECT_EQ(p.nfail, 0);
  }
  // One return from a trial stress: radial, in one pass.
  double xi[6] = {300.0, -100.0, -200.0, 50.0, 0.0, 20.0};
  // The trial deviator has the von Mises stress sqrt(1.5 * 140000 + 3 * 2900) = 467.7. Hardening
  // is linear with slope 1000, so dep = 267.7 / (230769 + 1000) = 1.155e-3 is exact in the first
  // pass, and q comes back as the hardened yield stress, 201.2.
  double q = std::sqrt(1.5 * (300.0 * 300 + 100.0 * 100 + 200.0 * 200) + 3.0 * (2500 + 400));
  const double q0 = q;
  const double trial[6] = {300.0, -100.0, -200.0, 50.0, 0.0, 20.0};
  int32_t passes = 0;
  double error = 0.0;
  const double g = m.g();
  const double dep = forming_r_return(xi, q, g, 1.0, 200.0, 1000.0, 1.0, 1.0, 1.0, passes, error);
  EXPECT_EQ(passes, 1);
  EXPECT_NEAR(dep, (q0 - 200.0) / (3 * g + 1000.0), 1e-12);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(xi[i], trial[i] * q / q0, 1e-9) << i;
}

TEST_F(MetalModelTest, LankfordReturnReportsBadConvergenceAfterTenPasses) {
  const int32_t curve = add_tabulated(5, {{0.0, 200.0}, {1.0, 1200.0}});
  // R-values as far apart as 0.05 and 50 distort the yield surface so much that the return uses up
  // its passes with an error still above 1e-5. This direct call establishes that before the
  // model's message is tested.
  MaterialPoint m = forming_r(curve, 0.05, 50.0, 0.05);
  double xi[6] = {2000.0, -1000.0, -1000.0, 300.0, 0.0, 0.0};
  double q = std::sqrt(1.5 * (4e6 + 1e6 + 1e6) + 3.0 * 9e4);
  int32_t passes = 0;
  double error = 0.0;
  forming_r_return(xi, q, m.g(), 1.0, 200.0, 1000.0, 0.05, 50.0, 0.05, passes, error);
  ASSERT_EQ(passes, forming_r_max_passes);
  ASSERT_GT(error, 1e-5);
  testing::internal::CaptureStdout();
  // The stress is put outside the yield surface by hand, so a step without strain is enough to run
  // the return inside the model. Output is captured from just before, as the message goes to
  // stdout.
  m.sig = {2000.0, -1000.0, -1000.0, 300.0, 0.0, 0.0};
  m.step(33, {0, 0, 0, 0, 0, 0});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Bad convergence in mat_forming_R: 1 1 "), std::string::npos) << out;
  EXPECT_TRUE(std::isfinite(m.sig[0])) << "the run goes on with the last state";
}

// ---- forming with induced anisotropy (6) ------------------------------------------

MaterialPoint forming(int32_t curve, double a0, double a1, const Six& back = {}, double e = 200e3) {
  MaterialPoint m;
  m.set(slot_density, 7850.0);
  m.elastic(e, 0.3);
  m.set(forming::curve, curve);
  m.set(forming::a0, a0);
  m.set(forming::a1, a1);
  // Of the six entries of back, the three normal ones are handed to the model; shear entries given
  // by a caller have no effect.
  for (int i = 0; i < 3; ++i) m.set(forming::back + i, back[static_cast<size_t>(i)]);
  init_mat_forming(m.prm.data(), m.sig.data(), m.his.data());
  return m;
}

TEST_F(MetalModelTest, FormingWithoutAnisotropyFollowsTheVonMisesCurve) {
  const int32_t curve = add_tabulated(5, {{0.0, 200.0}, {1.0, 1200.0}});
  MaterialPoint m = forming(curve, 0.0, 0.0);
  EXPECT_EQ(m.at(forming::damage_start), 1e20) << "no damage anisotropy";
  EXPECT_EQ(forming::History(m.his.data()).yield, 200.0);
  const Six paths[] = {
      {2e-4, -1e-4, -1e-4, 0, 0, 0}, {0, 0, 0, 3e-4, 0, 0}, {1e-4, 1e-4, -2e-4, 1e-4, 2e-4, 0}};
  for (const Six& d : paths) {
    MaterialPoint p = m;
    // h is made before the steps but looks into p's history, so it shows the current values when
    // read after them.
    const forming::History h(p.his.data());
    for (int s = 0; s < 60; ++s) p.step(6, d);
    ASSERT_GT(h.ep, 0.0);
    EXPECT_NEAR(p.von_mises(), 200.0 + 1000.0 * h.ep, 1e-4);
    EXPECT_NEAR(h.yield, 200.0 + 1000.0 * h.ep, 1e-4);
    EXPECT_LE(forming_last_passes, 3) << "a von Mises return converges at once";
  }
  // An l of zero is the edge case of the weights: the direction term used in the anisotropy test
  // below divides by a measure t that is 0 here. The result must still be 1 for normal and 2 for
  // shear entries, as a shear occurs twice in a symmetric tensor.
  const double l0[3] = {0, 0, 0};
  double w[6];
  forming_weights(m.prm.data(), l0, 0.0, w);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w[i], i < 3 ? 1.0 : 2.0) << i;
}

TEST_F(MetalModelTest, FormingBackStressLowersTheFirstYield) {
  const int32_t curve = add_tabulated(5, {{0.0, 200.0}, {1.0, 1200.0}});
  MaterialPoint m = forming(curve, 0.0, 0.0, {30.0, -15.0, -15.0});
  const forming::History h(m.his.data());
  // The measure is sqrt(1.5 * 1350) = 45, so the set-up lowers the first yield stress from 200 to
  // 155.
  const double measure = std::sqrt(1.5 * (900.0 + 225.0 + 225.0));
  EXPECT_NEAR(h.yield, 200.0 - measure, 1e-12);
  EXPECT_EQ(h.back[0], 30.0) << "identity axes keep the back stress";
  // Loading against the back stress: the relative stress reaches the lowered
  // yield stress when the stress itself is only 155 - 45 = 110.
  for (int s = 0; s < 200 && h.ep == 0.0; ++s) m.step(6, {-2e-5, 1e-5, 1e-5, 0, 0, 0});
  // A step changes sig[0] - sig[1] by 2 G * 3e-5 = 4.6, so the 110 needed for yielding is passed
  // in step 24, well within the 200 allowed.
  ASSERT_GT(h.ep, 0.0);
  const double rel = (m.sig[0] - m.sig[1]) - (h.back[0] - h.back[1]);
  EXPECT_NEAR(rel, -h.yield, 1e-3) << "relative uniaxial stress at the yield stress";
  EXPECT_GT(m.sig[0] - m.sig[1], -115.0) << "first yield near 110, not at the curve's 200";
}

TEST_F(MetalModelTest, FormingAnisotropicWeightsAndThePassBound) {
  const int32_t curve = add_tabulated(5, {{0.0, 200.0}, {1.0, 1200.0}});
  MaterialPoint m = forming(curve, 2.0, 3.0);
  const double l[3] = {0.2, -0.1, -0.1};
  double w[6];
  forming_weights(m.prm.data(), l, 0.0, w);
  // t = sqrt(25 / 54 * 0.06) = 1 / 6, so the shear weight is 2 * (1 + 2 / 6) = 2.667 and the first
  // normal weight is 1 + 3 * 0.1651 * (1 - 1.2) = 0.901. The lower bound of 0 does not act for
  // these numbers.
  const double t = std::sqrt(25.0 / 54.0 * 0.06);
  EXPECT_NEAR(w[3], 2 * (1 + 2 * t), 1e-12);
  EXPECT_NEAR(w[0], std::max(0.0, 1 + 3 * std::atan(t) * (1 - 0.2 / t)), 1e-12);
  // Damage close to 1 together with damage anisotropy makes the return hard. Whether it converges
  // or stops at the pass bound, the stress has to stay finite, because the next step starts from
  // it.
  m.set(forming::damage_start, 0.0);  // damage anisotropy from D = 0
  m.set(forming::damage_factor, 0.01);
  forming::History(m.his.data()).damage = 0.99;
  for (int s = 0; s < 40; ++s) {
    m.step(6, {4e-4, -2e-4, -2e-4, 1e-4, 0, 0});
    EXPECT_LE(forming_last_passes, forming_max_passes);
    for (double x : m.sig) ASSERT_TRUE(std::isfinite(x)) << "step " << s;
  }
}

// ---- HSS with Hosford yield (50) ---------------------------------------------------

MaterialPoint hss(double hosford, double b = 0.0) {
  MaterialPoint m;
  m.set(slot_density, 7850.0);
  m.elastic(2e11, 0.3);
  m.set(hss::a, 400e6);
  m.set(hss::b, b);
  m.set(hss::n, 0.5);
  m.set(hss::cdec, 1e-5);
  m.set(hss::hosford, hosford);
  hss::History(m.his.data()).temperature = 293.0;
  init_mat_hss(m.prm.data(), m.his.data(), 1e-6);
  EXPECT_EQ(m.at(hss::tmax_soft), 1e20) << "Tmax_soft 0 becomes 1e20";
  EXPECT_EQ(hss::History(m.his.data()).length_ratio, 1.0) << "no reference length: ratio 1";
  return m;
}

TEST_F(MetalModelTest, HssHosfordExponentAndShearYield) {
  struct Case {
    double hosford;
    int32_t exponent;
    // In plain shear the principal stresses are tau, 0 and -tau, so the equivalent stress is ((1 +
    // 1 + 2^n) / 2)^(1/n) times tau: sqrt(3) for n = 2 and 129^(1/8) = 1.836 for n = 8. Exponent 0
    // gives the von Mises stress, again with sqrt(3).
    double shear_factor;  // equivalent / shear stress on the surface
  };
  const Case cases[] = {
      {0.0, 0, std::sqrt(3.0)},
      {0.9, 0, std::sqrt(3.0)},
      {1.0, 2, std::sqrt(3.0)},
      {7.0, 8, std::pow(129.0, 1.0 / 8.0)},
  };
  for (const Case& c : cases) {
    // The exponent is twice the rounded half of the input and so comes out even: 0.9 gives 2 *
    // round(0.45) = 0, 1.0 gives 2 * round(0.5) = 2 and 7.0 gives 2 * round(3.5) = 8.
    EXPECT_EQ(hss_hosford_exponent(c.hosford), c.exponent) << c.hosford;
    MaterialPoint m = hss(c.hosford);
    const hss::History h(m.his.data());
    for (int s = 0; s < 30; ++s) m.step(50, shear(1e-3));
    ASSERT_GT(h.ep, 0.0) << c.hosford;
    EXPECT_NEAR(m.sig[3] * c.shear_factor / 400e6, 1.0, 2e-3) << "hosford " << c.hosford;
  }
  EXPECT_EQ(hss_hosford_exponent(3.0), 4);
  EXPECT_EQ(hss_hosford_exponent(-1.0), -2) << "halves away from zero";
}

TEST_F(MetalModelTest, HssSoftensOnlyPastTheLocalisationStrain) {
  struct Case {
    double eps0_soft;
    bool softens;
  };
  // The plastic rate exceeds edot_soft in both cases, yet eps0_soft = 0 switches localisation off
  // altogether. With 0.01 the measure grows, and softening sets in after it has passed that value,
  // bounded by eta_soft = 0.5.
  for (const Case& c : {Case{0.0, false}, Case{0.01, true}}) {
    MaterialPoint m = hss(0.0, 200e6);
    const hss::History h(m.his.data());
    m.set(hss::edot_soft, 100.0);  // plastic rates near 577/s localise
    m.set(hss::eps0_soft, c.eps0_soft);
    m.set(hss::c_soft, 50.0);
    m.set(hss::eta_soft, 0.5);
    for (int s = 0; s < 200; ++s) m.step(50, shear(1e-3));
    ASSERT_GT(h.ep, 0.05);
    if (c.softens) {
      EXPECT_GT(h.localisation, c.eps0_soft) << "the localisation measure grew past eps0_soft";
      EXPECT_GT(h.softening, 0.0);
      EXPECT_LE(h.softening, 0.5);
    } else {
      EXPECT_EQ(h.localisation, 0.0) << "no localisation measure";
      EXPECT_EQ(h.softening, 0.0) << "no softening";
      EXPECT_NEAR(h.yield, 400e6 + 200e6 * std::sqrt(h.ep), 1.0);
    }
  }
}

TEST_F(MetalModelTest, HssHeatsByThePlasticWorkAndSetsItsStiffness) {
  MaterialPoint m = hss(0.0, 200e6);
  const hss::History h(m.his.data());
  m.set(hss::c, 1e4);
  m.set(slot_heat_capacity, 450.0);
  m.set(slot_work_conversion, 0.9);
  double work = 0.0;
  for (int s = 0; s < 40; ++s) {
    const double ep = h.ep;
    m.step(50, shear(2e-3));
    // The heating uses the returned equivalent before the viscous stress.
    const double viscous_free = std::sqrt(3.0) * 2.0 * m.g() * h.elastic[3];
    work += viscous_free * (h.ep - ep);
  }
  ASSERT_GT(work, 0.0);
  EXPECT_NEAR((h.temperature - 293.0) / (0.9 * work / (7850.0 * 450.0)), 1.0, 1e-9);
  EXPECT_NEAR(m.k3, 1e4 / std::sqrt(2 * 2e11 * 7850.0), 1e-15);
  EXPECT_DOUBLE_EQ(m.k4, std::exp(-time_step / 1e-5));
}

// ---- TRIP steel (48) ------------------------------------------------------------

// Austenite at 900 (Ms 700), coefficient kinetics b per degree.
MaterialPoint trip(double b, double latent = 0.0, double c = 500.0) {
  MaterialPoint m;
  m.set(slot_density, 7850.0);
  m.elastic(2e11, 0.3);
  m.set(trip::sigma0_a, 200e6);  // sigma0 austenite
  m.set(trip::c_a, c);  // heat capacity austenite
  m.set(trip::sigma0_m, 1e9);  // sigma0 martensite
  m.set(trip::c_m, c);  // heat capacity martensite
  m.set(trip::tref_a, 293.0);
  m.set(trip::tref_m, 293.0);
  m.set(trip::ms, 700.0);
  m.set(trip::b, b);
  m.set(trip::latent, latent);
  // Above Ms, so the point starts as austenite. The set-up takes this value over as the lowest
  // temperature reached, h22, so it has to be written first.
  m.his[4] = 900.0;
  double k1 = 0.0, k2 = 0.0;
  init_mat_trip(m.prm.data(), m.sig.data(), m.his.data(), k1, k2);
  EXPECT_EQ(k1, m.g());
  EXPECT_EQ(k2, m.k());
  EXPECT_EQ(m.his[7], trip_fraction_min) << "no martensite given: the lower bound";
  EXPECT_EQ(m.his[21], 900.0) << "the lowest temperature starts at T";
  return m;
}

// One step at temperature t (the thermal solution sets h5).
void trip_step_at(MaterialPoint& m, double t) {
  m.his[4] = t;
  m.step(48, shear(0.0));
}

TEST_F(MetalModelTest, TripTransformsOnlyBelowMsAtANewLowestTemperature) {
  MaterialPoint m = trip(0.01);
  trip_step_at(m, 750.0);
  EXPECT_EQ(m.his[7], trip_fraction_min) << "above Ms";
  trip_step_at(m, 600.0);
  const double after_cooling = m.his[7];
  EXPECT_GT(after_cooling, trip_fraction_min);
  EXPECT_NEAR(m.his[6] + m.his[7], 1.0, 1e-15);
  // 650 and 620 lie below Ms but above 600, the lowest temperature so far. The fraction must not
  // move by even a rounding error, hence the exact comparison.
  trip_step_at(m, 650.0);
  trip_step_at(m, 620.0);
  EXPECT_EQ(m.his[7], after_cooling) << "warmer than the lowest temperature: no transformation";
  // Cools in steps of 10 down to -290, which is 990 below Ms; b times this undercooling is 9.9,
  // enough to reach the upper bound.
  for (double t = 590.0; t > -300.0; t -= 10.0) {
    trip_step_at(m, t);
    EXPECT_GE(m.his[7], trip_fraction_min);
    EXPECT_LE(m.his[7], trip_fraction_max);
  }
  EXPECT_EQ(m.his[7], trip_fraction_max) << "fully transformed stops at the upper bound";
}

TEST_F(MetalModelTest, TripWithoutAKineticRateTransformsNothing) {
  // The latent heat is set although nothing should transform, so a change of the fraction would
  // also show as a temperature other than 500.
  MaterialPoint m = trip(0.0, 1e8);
  trip_step_at(m, 500.0);
  EXPECT_EQ(m.his[7], trip_fraction_min);
  EXPECT_EQ(m.his[4], 500.0);
  for (double x : m.sig) EXPECT_TRUE(std::isfinite(x));
}

TEST_F(MetalModelTest, TripLatentHeatUsesTheChangeTheBoundsAllow) {
  struct Case {
    double b, latent;
    const char* why;
  };
  const Case cases[] = {
      {1e-3, 2e8, "within the bounds"},
      {10.0, 2e8, "a change cut at the upper bound"},
      {10.0, 0.0, "no latent heat, no temperature change"},
  };
  for (const Case& c : cases) {
    MaterialPoint m = trip(c.b, c.latent);
    trip_step_at(m, 690.0);
    const double df = m.his[7] - trip_fraction_min;
    ASSERT_GT(df, 0.0) << c.why;
    // Both phases have a heat capacity of 500, so that of the mixture does not depend on the
    // fraction, and a full transformation heats by about 2e8 / 3.925e6 = 51 degrees. Heat taken
    // from the change before the cut at the bound would fail the second case.
    EXPECT_NEAR(m.his[4] - 690.0, c.latent * df / (7850.0 * 500.0), 1e-9) << c.why;
    EXPECT_NEAR(m.his[5], m.his[4], 1e-12) << "h6 is the temperature after the transformation";
  }
}

TEST_F(MetalModelTest, TripFlowStartsAtNinetyNinePercentOfTheYieldStress) {
  struct Case {
    double fraction;
    bool scaled;
  };
  for (const Case& c : {Case{0.98, false}, Case{0.995, true}}) {
    MaterialPoint m = trip(0.01);
    // The yield stress of the mixture at the lower martensite bound is 199.98e6 + 0.1e6 =
    // 200.08e6. The point stays at 900, above Ms, so the fractions do not change during the step.
    const double sig_y = (1 - 1e-4) * 200e6 + 1e-4 * 1e9;
    const double gamma = c.fraction * sig_y / (std::sqrt(3.0) * m.g());
    m.step(48, shear(gamma));
    if (c.scaled) {
      // The mixture return acts from 0.99 of the yield stress; below the
      // yield stress itself it moves the stress onto it without plastic strain.
      EXPECT_GT(std::fabs(m.sig[3] / (m.g() * gamma) - 1.0), 1e-4) << "the mixture return acted";
      EXPECT_NEAR(m.sig[3] * std::sqrt(3.0) / sig_y, 1.0, 1e-3);
      EXPECT_EQ(m.his[0], 0.0);
    } else {
      EXPECT_NEAR(m.sig[3], m.g() * gamma, 1e-9 * m.g() * gamma) << "elastic";
    }
  }
}

TEST_F(MetalModelTest, TripWithoutHeatCapacityStillFlows) {
  MaterialPoint m = trip(0.01, 0.0, 0.0);
  for (int s = 0; s < 20; ++s) m.step(48, shear(2e-3));
  EXPECT_GT(m.his[0], 0.0) << "austenite flows";
  EXPECT_EQ(m.his[4], 900.0) << "no heat capacity: no heating, no division by zero";
  EXPECT_TRUE(std::isfinite(m.sig[3]));
}

// ---- dislocation density with recrystallization (52) -----------------------------

// An aluminium-like point at temperature t (SI), Burgers vector from curve b.
MaterialPoint tervane(int32_t b, double t, double m0 = 1e4) {
  MaterialPoint m;
  m.set(slot_density, 2700.0);
  m.elastic(70e9, 0.33);
  // The values fill 29 consecutive slots from sig0 on, so their order must follow the slot
  // numbers; the id of the Burgers vector curve is stored among them as a double.
  const double p[29] = {50e6, 0.3,  3.06,  1e-7, 1e-3, 50e-6, 1.0,
                        1.0,  30.0, 5.0,   0.0,  1e-3, 1e3,   m0,
                        1e-5, 2e5,  1.1e5, 0.0,  1e12, 1e10,  static_cast<double>(b),
                        0.3,  1.0,  1e-4,  0.5,  1.0,  2e5,   1e20,
                        1.0};
  for (int i = 0; i < 29; ++i) m.set(tervane::sig0 + i, p[i]);
  tervane::History h(m.his.data());
  // The set-up divides by this temperature in exp(-1.1e5 / (R T)), so it must be written first. At
  // 900 the exponent is -14.7 and cv1 is 4.1e-7.
  h.temperature = t;
  init_mat_tervane(m.prm.data(), m.his.data());
  EXPECT_EQ(h.rho1, 1e12);
  EXPECT_EQ(h.rho2, 0.0) << "no recrystallized material yet";
  EXPECT_EQ(h.r_un, 50e-6);
  EXPECT_NEAR(h.cv1, std::exp(-1.1e5 / (8.314499855041504 * t)), 1e-20);
  return m;
}

TEST_F(MetalModelTest, DislocationGasConstantInTheRunsUnits) {
  struct Case {
    int32_t system;
    double r;
  };
  for (const Case& c : {Case{0, 8.3145}, Case{1, 8.3145}, Case{2, 8314.5}}) {
    // The system has to be chosen before init_unit_systems runs. System 2 has an energy unit a
    // thousand times smaller than systems 0 and 1, so the number for R is a thousand times larger.
    model_unit_system = c.system;
    init_unit_systems();
    EXPECT_NEAR(gas_constant_in_run_units(8.3145) / c.r, 1.0, 1e-12) << "system " << c.system;
  }
  model_unit_system = 0;
}

TEST_F(MetalModelTest, DislocationRecoveryIsBoundedPerStepAndBelow) {
  const int32_t b = add_tabulated(9, {{0.0, 2.5e-10}, {3000.0, 2.5e-10}});
  MaterialPoint m = tervane(b, 900.0, 1e25);  // a climb mobility that would wipe the density out
  const tervane::History h(m.his.data());
  // last holds the density of the previous step, as the 10 % bound applies per step. At that pace
  // 44 steps lead from 1e12 to the floor of 1e10 (0.9^44 = 0.0097), so after 200 steps the density
  // rests on the floor.
  double last = h.rho1;
  for (int s = 0; s < 200; ++s) {
    m.step(52, shear(0.0));
    EXPECT_GE(h.rho1, 0.9 * last * (1 - 1e-7)) << "at most 10 % recovered in step " << s;
    EXPECT_GE(h.rho1, 0.01 * 1e12 * (1 - 1e-12)) << "step " << s;
    EXPECT_GE(h.rho2, 0.01 * 1e12 * (1 - 1e-12)) << "the recrystallized density too";
    last = h.rho1;
  }
  EXPECT_NEAR(h.rho1, 0.01 * 1e12, 1e-3 * 1e10) << "recovered down to the floor";
}

TEST_F(MetalModelTest, DislocationHistoryStaysFiniteOverManyHotSteps) {
  const int32_t b = add_tabulated(9, {{0.0, 2.5e-10}, {3000.0, 2.6e-10}});
  MaterialPoint m = tervane(b, 700.0);
  const tervane::History h(m.his.data());
  m.set(slot_heat_capacity, 900.0);
  m.set(slot_work_conversion, 0.9);
  double work = 0.0;
  for (int s = 0; s < 10000; ++s) {
    const double ep = h.ep;
    // 3000 steps of shear are followed by 7000 at fixed strain, which add no plastic work but let
    // the densities go on changing. The shear amounts to an equivalent strain of 0.3 / sqrt(3) =
    // 0.173, enough to take ep past 0.1.
    m.step(52, shear(s < 3000 ? 1e-4 : 0.0));
    work += m.von_mises() * (h.ep - ep);
    if (s % 1000 == 999) {
      for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(std::isfinite(m.his[static_cast<size_t>(i)])) << "h" << i + 1 << " step " << s;
    }
  }
  EXPECT_GT(h.ep, 0.1);
  EXPECT_GT(h.rho1, 1e12) << "the plastic strain stored dislocations";
  EXPECT_NEAR((h.temperature - 700.0) / (0.9 * work / (2700.0 * 900.0)), 1.0, 1e-9) << "heating";
}

TEST_F(MetalModelTest, DislocationSetUpRefusesAZeroTemperature) {
  const int32_t b = add_tabulated(9, {{0.0, 2.5e-10}});
  MaterialPoint m;
  m.set(tervane::burgers, b);
  // The temperature in the history is still 0, and the set-up would have to divide by it, so it
  // ends the run instead. stdout is joined to stderr because the exit check reads the latter.
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        init_mat_tervane(m.prm.data(), m.his.data());
      },
      testing::ExitedWithCode(1), "Invalid value");
}

// ---- damage hand-over ----------------------------------------------------------

// A model's history block inside a buffer of guard values: with the
// anisotropic damage types (which read nine axis values) attached, the
// values around the block stay intact and the damage follows the global axes.
struct GuardCase {
  int32_t type;
  // Must equal the number of values the model uses: the guards begin right after the last one, so
  // a length that is too short would report the model's own values as damage to the guards.
  int32_t history_length;
  // Counted from 1: type 32 has 2, which is the his[1] read in the test of the failed point.
  int32_t damage_position;
  // The makers take no arguments, so those that need a curve get its id from guard_curve or
  // guard_burgers.
  MaterialPoint (*make)();
};

// The damage after 30 steps of tension along x, with the critical work wx
// along the first axis and 1e12 along the others.
double guarded_damage(const GuardCase& c, int32_t damage_type, double wx) {
  constexpr double guard = -12345.0;
  MaterialPoint m = c.make();
  set_slot(m.prm.data(), slot_damage_type, damage_type);
  set_slot(m.prm.data(), slot_erosion_flag, 0.0);  // erosion flag: zero stress
  set_slot(m.prm.data(), damage_slot(1), wx);
  set_slot(m.prm.data(), damage_slot(2), 1e12);
  set_slot(m.prm.data(), damage_slot(3), 1e12);
  // The buffer has 20 guards before the block and 20 after it; a write past either end of the
  // block changes one of them.
  std::vector<double> buffer(static_cast<size_t>(c.history_length) + 40, guard);
  double* block = buffer.data() + 20;
  for (int32_t i = 0; i < c.history_length; ++i) block[i] = m.his[static_cast<size_t>(i)];
  // From here on the point works on the block in the buffer, so results have to be read there and
  // not from m.his.
  m.outside = block;
  for (int s = 0; s < 30; ++s) m.step(c.type, {4e-3, -2e-3, -2e-3, 0, 0, 0});
  for (int32_t i = 0; i < 20; ++i) {
    EXPECT_EQ(buffer[static_cast<size_t>(i)], guard) << "type " << c.type << " before " << i;
    EXPECT_EQ(block[c.history_length + i], guard) << "type " << c.type << " after " << i;
  }
  return block[c.damage_position - 1];
}

void check_guards(const GuardCase& c) {
  for (int32_t damage_type : {9, 10}) {
    // Damage grows as work over critical work, so 1e9 against 1e12 along x must give a ratio of
    // 1000. Axis values taken from a wrong place would mix in the 1e12 of the other axes and spoil
    // the ratio. Both runs have to stay below failure at 1 for the comparison to hold.
    const double along = guarded_damage(c, damage_type, 1e9);
    const double across = guarded_damage(c, damage_type, 1e12);
    ASSERT_GT(across, 0.0) << "type " << c.type << " damage type " << damage_type;
    EXPECT_LT(along, 1.0) << "type " << c.type;
    EXPECT_NEAR(along / across, 1000.0, 1.0)
        << "type " << c.type << " damage type " << damage_type
        << ": the principal direction x meets the critical work of the first global axis";
  }
}

int32_t guard_curve = 0, guard_burgers = 0;
MaterialPoint tervane_for_guards() {
  return tervane(guard_burgers, 700.0);
}
MaterialPoint forming_r_for_guards() {
  return forming_r(guard_curve, 1.5, 1.0, 0.8, 2e11);
}
MaterialPoint forming_for_guards() {
  return forming(guard_curve, 0.5, 0.5, {}, 2e11);
}
MaterialPoint hss_for_guards() {
  return hss(0.0, 200e6);
}
MaterialPoint creep_for_guards() {
  return creep(3.0, 1e9);
}
MaterialPoint vp_for_guards() {
  return visco_plastic();
}
MaterialPoint za_for_guards() {
  return zerilli_armstrong(1e-5, 1e-4, 200e6, 300e6);
}

TEST_F(MetalModelTest, DamageOfAnisotropicTypesLeavesTheValuesAroundTheBlockIntact) {
  // Both ids have to be set before check_guards calls the makers. The yield curve runs from 200e6
  // to 1200e6 here, to go with the E of 2e11 that the forming makers pass.
  guard_curve = add_tabulated(5, {{0.0, 200e6}, {1.0, 1200e6}});
  guard_burgers = add_tabulated(9, {{0.0, 2.5e-10}, {3000.0, 2.5e-10}});
  const GuardCase cases[] = {
      {41, 5, 4, za_for_guards},       {33, 20, 3, forming_r_for_guards},
      {6, 27, 15, forming_for_guards}, {50, 21, 3, hss_for_guards},
      {52, 20, 3, tervane_for_guards}, {32, 20, 2, vp_for_guards},
      {24, 14, 5, creep_for_guards},
  };
  for (const GuardCase& c : cases) check_guards(c);
}

}  // namespace metal_models_test
