// The elastic, metal and Johnson-Cook materials driven at a single
// integration point along strain paths, against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "materials/damage_models.h"
#include "materials/material_state.h"
#include "numerics/curves/curve_fixture.h"
#include "point_driver.h"

namespace material_models_test {

constexpr double tol = 1e-9;

// ---- elastic ------------------------------------------------------------------

TEST_F(MaterialPointTest, ElasticUniaxialStrainAndShearFollowTheModuli) {
  struct Case {
    Six d;
    Six expected;  // in units of strain x (K + 4G/3), (K - 2G/3) or G
    const char* why;
  };
  MaterialPoint m;
  m.elastic(200e3, 0.25);
  const double k = m.k(), g = m.g(), e = 1e-3;
  const Case cases[] = {
      {{e, 0, 0, 0, 0, 0}, {(k + 4 * g / 3) * e, (k - 2 * g / 3) * e, (k - 2 * g / 3) * e, 0, 0, 0},
       "uniaxial strain: lambda + 2 mu on the axis, lambda across"},
      {{0, 0, 0, 2 * e, 0, 0}, {0, 0, 0, 2 * g * e, 0, 0}, "engineering shear 2e gives G 2e"},
  };
  for (const Case& c : cases) {
    MaterialPoint p = m;
    p.path(1, c.d, 4);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(p.sig[i], c.expected[i], 1e-6) << c.why << " " << i;
    EXPECT_DOUBLE_EQ(p.k1, g);
    EXPECT_DOUBLE_EQ(p.k2, k);
  }
}

TEST_F(MaterialPointTest, ElasticPressureCutOffCapsTheTensionPressure) {
  MaterialPoint m;
  m.elastic(300.0, 0.25);  // K = 200
  m.set(elastic::pc, -10.0);
  const double ev = 0.1;   // K ev = 20: pressure -20
  m.step(1, {ev / 3, ev / 3, ev / 3, 0, 0, 0});
  EXPECT_NEAR(-m.mean(), -10.0, tol);
}

TEST_F(MaterialPointTest, ElasticDampingOnlyWhenTheStressPowerIsNegative) {
  MaterialPoint m;
  m.elastic(200e3, 0.25);
  m.set(elastic::damp, 0.1);
  const double e = 1e-3;
  m.step(1, {e, 0, 0, 0, 0, 0});
  const double loaded = (m.k() + 4 * m.g() / 3) * e;
  EXPECT_NEAR(m.sig[0], loaded, 1e-9) << "loading: positive power, no damping";
  m.step(1, {-e / 2, 0, 0, 0, 0, 0});
  EXPECT_NEAR(m.sig[0], 0.9 * loaded / 2, 1e-9) << "unloading: negative power, x 0.9";
}

// ---- metal --------------------------------------------------------------------

class MetalTest : public MaterialPointTest {
 protected:
  MaterialPoint metal(double tresca = 0.0, double xi = 0.0) {
    const int32_t curve = add_tabulated(5, {{0.0, 200.0}, {1.0, 1200.0}});  // 200 + 1000 ep
    curve_phase = 0;
    MaterialPoint m;
    m.elastic(200e3, 0.3);
    m.set(slot_density, 7.85e-9);
    m.set(metal::curve, curve);
    m.set(metal::xi, xi);
    m.set(metal::tresca, tresca);
    m.set(metal::eps0, 1.0);
    for (int32_t s : {metal::tm, metal::s0, metal::strain_limit}) m.set(s, 1e20);
    init_mat_metal(m.prm.data(), m.sig.data(), m.his.data(), nullptr, 0, 0);
    return m;
  }
  static double flow(double ep) { return 200.0 + 1000.0 * ep; }
};

TEST_F(MetalTest, OnsetAndHardeningFollowTheCurveUnderShear) {
  MaterialPoint m = metal();
  const double g = m.g();
  const double onset = 200.0 / (std::sqrt(3.0) * g);  // engineering shear at first yield
  m.step(3, {0, 0, 0, 0.99 * onset, 0, 0});
  EXPECT_EQ(m.his[0], 0.0) << "below the onset: elastic";
  m.step(3, {0, 0, 0, 0.02 * onset, 0, 0});
  EXPECT_GT(m.his[0], 0.0) << "past the onset: plastic";
  for (int s = 0; s < 5; ++s) {
    m.step(3, {0, 0, 0, 2.0 * onset, 0, 0});
    EXPECT_NEAR(m.von_mises(), flow(m.his[0]), 1e-6) << "on the curve after step " << s;
    EXPECT_NEAR(m.his[4], flow(m.his[0]), 1e-6) << "h5 holds the isotropic yield stress";
  }
}

TEST_F(MetalTest, ALargeStepIsReturnedExactlyAndUnloadingIsElastic) {
  MaterialPoint m = metal();
  m.step(3, {0.05, -0.025, -0.025, 0, 0, 0});
  const double ep = m.his[0];
  EXPECT_NEAR(m.von_mises(), flow(ep), 1e-6);
  const Six before = m.sig;
  const double d = -1e-4;
  m.step(3, {d, -d / 2, -d / 2, 0, 0, 0});
  EXPECT_EQ(m.his[0], ep) << "unloading adds no plastic strain";
  EXPECT_NEAR(m.sig[0] - before[0], 2.0 * m.g() * d, 1e-6);
}

TEST_F(MetalTest, TrescaSettingIsRoundedToTheNearestInteger) {
  // A shear between the two onsets: von Mises (sqrt 3 tau) stays elastic,
  // Tresca (2 tau) yields.
  struct Case {
    double tresca;
    bool yields;
    const char* why;
  };
  const Case cases[] = {{0.4, false, "0.4 rounds to 0: von Mises"},
                        {0.5, true, "0.5 rounds to 1: Tresca"}};
  for (const Case& c : cases) {
    MaterialPoint m = metal(c.tresca);
    const double tau = 200.0 / 1.9;  // sqrt 3 tau = 182, 2 tau = 210
    m.step(3, {0, 0, 0, tau / m.g(), 0, 0});
    EXPECT_EQ(m.his[0] > 0.0, c.yields) << c.why;
  }
}

TEST_F(MetalTest, KinematicFractionOneKeepsTheIsotropicYieldStress) {
  MaterialPoint m = metal(0.0, 1.0);
  const double h5 = m.his[4];
  m.path(3, {0.02, -0.01, -0.01, 0, 0, 0}, 4);
  EXPECT_GT(m.his[0], 0.0);
  EXPECT_EQ(m.his[4], h5) << "xi = 1: h5 does not grow";
  EXPECT_GT(m.his[8], 0.0) << "the back stress carries the hardening";
}

TEST_F(MetalTest, PlasticStrainLimitFailsThePointAndCountsWithErosionFlagOne) {
  MaterialPoint m = metal();
  m.set(metal::strain_limit, 0.001);
  m.set(slot_erosion_flag, 1.0);
  m.step(3, {0.02, -0.01, -0.01, 0, 0, 0});  // past the limit
  EXPECT_EQ(m.nfail, 0);
  m.step(3, {1e-5, 0, 0, 0, 0, 0});  // fails at the next update
  EXPECT_GE(m.his[2], 1.0);
  EXPECT_EQ(m.nfail, 1);
  EXPECT_NEAR(m.sig[0] - m.mean(), 0.0, 1e-12) << "deviatoric stress zeroed";
}

// ---- Johnson-Cook ---------------------------------------------------------------

class JohnsonCookTest : public MaterialPointTest {
 protected:
  static MaterialPoint jc() {
    MaterialPoint m;
    m.elastic(200e3, 0.3);
    m.set(slot_density, 7.85e-9);
    m.set(jc::a, 300.0);
    m.set(jc::b, 500.0);
    m.set(jc::n, 1.0);  // linear: the secant return is exact
    m.set(jc::t0, 300.0);
    m.set(jc::tm, 1300.0);
    m.set(jc::eps0, 1.0);
    m.set(jc::k, 0.9);
    m.set(jc::limit, 0.0);
    init_mat_jc(m.prm.data(), m.sig.data(), m.his.data());
    return m;
  }
};

TEST_F(JohnsonCookTest, FlowStressFollowsTheClosedFormOverStrainRateAndTemperature) {
  struct Case {
    double c, m, t, rate, dt;  // rate coefficient, thermal exponent, temperature, filtered rate, step
    const char* why;
  };
  const Case cases[] = {
      {0.0, 0.0, 300.0, 0.0, 1e-6, "static, room temperature"},
      {0.1, 0.0, 300.0, 0.5, 1.0, "rate up to eps0: U = 1"},
      {0.1, 0.0, 300.0, 1e4, 1e-6, "rate above eps0: logarithmic factor"},
      {0.0, 1.0, 800.0, 0.0, 1e-6, "half-way to melting: theta = 0.5"},
  };
  for (const Case& c : cases) {
    for (double strain : {0.01, 0.05}) {
      MaterialPoint m = jc();
      m.set(jc::c, c.c);
      m.set(jc::m, c.m);
      jc::History h(m.his.data());
      h.temperature = c.t;
      h.rate = c.rate;
      step_clock.step = c.dt;
      m.step(2, {strain, -strain / 2, -strain / 2, 0, 0, 0});
      const double rate = c.c != 0.0 ? h.rate : 0.0;
      const double u = (c.c != 0.0 && rate > 1.0) ? 1.0 + c.c * std::log(rate) : 1.0;
      const double theta = c.m != 0.0 ? 1.0 - (c.t - 300.0) / 1000.0 : 1.0;
      ASSERT_GT(h.ep, 0.0) << c.why;
      EXPECT_NEAR(m.von_mises(), (300.0 + 500.0 * h.ep) * theta * u, 1e-6)
          << c.why << " at " << strain;
      if (c.c != 0.0 && c.rate < 1.0) {
        EXPECT_LE(h.rate, 1.0) << c.why;
      }
    }
  }
}

TEST_F(JohnsonCookTest, AdiabaticHeatingNeverPassesTheMeltingTemperature) {
  MaterialPoint m = jc();
  m.set(jc::cp, 1e-12);  // tiny: a large rise
  m.set(jc::m, 1.0);
  jc::History h(m.his.data());
  h.temperature = 300.0;
  m.step(2, {0.05, -0.025, -0.025, 0, 0, 0});
  EXPECT_EQ(h.temperature, 1300.0);
}

TEST_F(JohnsonCookTest, SetUpPutsTheThermalPreStressOnTheNormalStresses) {
  MaterialPoint m;
  m.elastic(200e3, 0.3);
  m.set(slot_heat_expansion, 3e-5);  // 3 alpha
  m.set(slot_reference_temperature, 293.0);
  m.set(jc::t0, 393.0);
  m.sig = {5, 5, 5, 1, 1, 1};
  init_mat_jc(m.prm.data(), m.sig.data(), m.his.data());
  EXPECT_EQ(jc::History(m.his.data()).temperature, 393.0);
  EXPECT_NEAR(m.sig[0], -m.k() * 3e-5 * 100.0, 1e-9);
}

// The update of an element's points, which takes the material's constants
// once, gives each point the bits of the point update and leaves the
// history words beyond the model's own alone, over points in every branch
// of the model (elastic, yielding, rate factor above the reference rate,
// softened above T0, heated to the melting cap and below it, a weld-state
// start, a point already failed by its damage).
TEST_F(JohnsonCookTest, AnElementsPointsGetTheBitsOfThePointUpdate) {
  MaterialPoint m = jc();
  m.set(jc::n, 0.35);
  m.set(jc::c, 0.02);
  m.set(jc::m, 1.1);
  m.set(jc::cp, 2e6);
  step_clock.step = 1e-6;
  constexpr int points = 13;
  constexpr int stride = 10;  // history words per point, more than the model keeps
  std::vector<double> eps(6 * points), deps(6 * points), sig(6 * points), his(stride * points);
  for (int k = 0; k < points; ++k) {
    const double s = 1e-4 * (k + 1) * (k % 3 == 0 ? 1.0 : 40.0);  // elastic or yielding
    const double d[6] = {s, -0.4 * s, -0.3 * s, 0.2 * s * (k % 2), 0.1 * s, -0.05 * s};
    for (int i = 0; i < 6; ++i) {
      deps[6 * k + i] = d[i];
      eps[6 * k + i] = 10.0 * d[i];
      sig[6 * k + i] = (k % 3 == 0 ? 1.0 : 50.0) * (i + 1) * (k % 4 == 1 ? -1.0 : 1.0);
    }
    double* h = his.data() + stride * k;
    h[jc::his_ep] = 0.01 * k;
    h[jc::his_rate] = k % 2 == 0 ? 0.5 : 5e3;
    h[jc::his_temperature] = 280.0 + 80.0 * k;
    h[jc::his_weld_yield] = k == 7 ? 150.0 : 300.0;
    h[jc::his_damage] = k == 11 ? 1.0 : 0.0;
    for (int i = jc::history_length; i < stride; ++i) h[i] = -7.0 - i;
  }
  std::vector<double> sig_points = sig, his_points = his;
  int32_t failed_points = 0, failed_element = 0;
  for (int k = 0; k < points; ++k)
    mat_jc(eps.data() + 6 * k, deps.data() + 6 * k, sig_points.data() + 6 * k, failed_points,
           his_points.data() + stride * k, m.prm.data());
  mat_jc_points(points, eps.data(), deps.data(), sig.data(), his.data(), stride, failed_element,
                m.prm.data());
  EXPECT_EQ(failed_element, failed_points);
  for (int k = 0; k < points; ++k) {
    EXPECT_EQ(std::memcmp(sig.data() + 6 * k, sig_points.data() + 6 * k, 6 * sizeof(double)), 0)
        << "stress of point " << k;
    EXPECT_EQ(std::memcmp(his.data() + stride * k, his_points.data() + stride * k,
                          stride * sizeof(double)), 0)
        << "history of point " << k;
    for (int i = jc::history_length; i < stride; ++i) EXPECT_EQ(his[stride * k + i], -7.0 - i);
  }
  // The table did reach the branches it names.
  EXPECT_GT(his_points[jc::his_ep + stride * 4], 0.04) << "point 4 yielded";
  EXPECT_EQ(his_points[jc::his_ep + stride * 3], 0.03) << "point 3 stayed elastic";
  EXPECT_EQ(sig_points[6 * 11 + 3], 0.0) << "point 11 failed: no shear";
  int capped = 0, heated = 0;
  for (int k = 0; k < points; ++k) {
    const double t = his_points[jc::his_temperature + stride * k];
    if (t == 1300.0) ++capped;
    if (t > 280.0 + 80.0 * k && t < 1300.0) ++heated;
  }
  EXPECT_GT(capped, 0) << "a point heated to the melting cap";
  EXPECT_GT(heated, 0) << "a point heated below it";
}

// The same with a damage property: the damage step runs at each point
// between the return and the stress, reads the returned state and may set
// the equivalent stress and the rate; a point that fails loses its
// deviator and tension, and with erosion flag 1 counts as failed. Points
// per element: one full block of 8 lanes, a part-filled one, and 8 + 3.
TEST_F(JohnsonCookTest, PointsWithDamageGetTheBitsOfThePointUpdate) {
  struct Case {
    int32_t erosion_flag;
    int points;
    const char* why;
  };
  const Case cases[] = {
      {1, 8, "failed points erode, one block"},
      {0, 5, "failed points keep only pressure, a part block"},
      {2, 11, "damage without failure of the point, two blocks"},
  };
  for (const Case& c : cases) {
    MaterialPoint m = jc();
    m.set(jc::n, 0.35);
    m.set(jc::c, 0.02);
    m.set(slot_damage_type, damage_type_jc);
    m.set(slot_erosion_flag, c.erosion_flag);
    m.set(damage_slot(jc_damage::d1), 0.004);
    m.set(damage_slot(jc_damage::d2), 0.01);
    m.set(damage_slot(jc_damage::d3), 1.5);
    m.set(damage_slot(jc_damage::d4), 0.01);
    m.set(damage_slot(jc_damage::eps0), 1.0);
    step_clock.step = 1e-6;
    constexpr int stride = jc::history_length;
    std::vector<double> eps(6 * c.points), deps(6 * c.points), sig(6 * c.points),
        his(stride * c.points);
    for (int k = 0; k < c.points; ++k) {
      const double s = 1e-4 * (k + 1) * (k % 3 == 0 ? 1.0 : 40.0);
      const double d[6] = {s, -0.4 * s, -0.3 * s, 0.1 * s, 0.0, -0.05 * s};
      for (int i = 0; i < 6; ++i) {
        deps[6 * k + i] = d[i];
        eps[6 * k + i] = (k % 2 == 0 ? 10.0 : -10.0) * d[i];  // tension and compression
        sig[6 * k + i] = 50.0 * (i + 1);
      }
      double* h = his.data() + stride * k;
      h[jc::his_ep] = 0.002 * k;
      h[jc::his_rate] = 0.0;  // the damage step sets it from the increment
      h[jc::his_temperature] = 300.0;
      h[jc::his_weld_yield] = 300.0;
      h[jc::his_damage] = 0.12 * k;
    }
    std::vector<double> sig_points = sig, his_points = his;
    int32_t failed_points = 0, failed_element = 0;
    for (int k = 0; k < c.points; ++k)
      mat_jc(eps.data() + 6 * k, deps.data() + 6 * k, sig_points.data() + 6 * k, failed_points,
             his_points.data() + stride * k, m.prm.data());
    mat_jc_points(c.points, eps.data(), deps.data(), sig.data(), his.data(), stride,
                  failed_element, m.prm.data());
    EXPECT_EQ(failed_element, failed_points) << c.why;
    EXPECT_EQ(std::memcmp(sig.data(), sig_points.data(), sig.size() * sizeof(double)), 0) << c.why;
    EXPECT_EQ(std::memcmp(his.data(), his_points.data(), his.size() * sizeof(double)), 0) << c.why;
    // The damage grew at a yielding point, and a point reached failure.
    int grown = 0, reached = 0;
    for (int k = 0; k < c.points; ++k) {
      if (his_points[stride * k + jc::his_damage] > 0.12 * k) ++grown;
      if (his_points[stride * k + jc::his_damage] >= 1.0) ++reached;
    }
    EXPECT_GT(grown, 0) << c.why;
    EXPECT_GT(reached, 0) << c.why;
    if (c.erosion_flag == 1) {
      EXPECT_GT(failed_points, 0) << c.why;
    }
  }
}

}  // namespace material_models_test
