// The SPH-type particles' materials on one particle against hand values,
// the stress pass alone from a stored volume change, pressure, stress and
// history (no velocity gradient: no rotation, no strain increment): the
// ceramic's pressure, strengths, damage, bulking and stress filter, the
// concrete's strength cap, the metal's rate-dependent return that cannot
// settle, and particles out of the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "particle_sph_device.h"

namespace sph_material_hand_checks {

using particle_sph_device::DeviceSph;
using particle_sph_device::OneParticle;
using particle_sph_device::Sph;

constexpr double unchecked = std::numeric_limits<double>::quiet_NaN();

double von_mises(const float* s) {
  const double n = double{s[0]} * s[0] + double{s[1]} * s[1] + double{s[2]} * s[2];
  const double t = double{s[3]} * s[3] + double{s[4]} * s[4] + double{s[5]} * s[5];
  return std::sqrt(1.5 * n + 3.0 * t);
}

void expect_value(const char* what, double value, double expected) {
  if (std::isnan(expected)) return;
  EXPECT_NEAR(value, expected, 1e-5 * std::max(std::fabs(expected), 1e-3)) << what;
}

// The fixture's ceramic: K1 130, K2 50, K3 2000, P_HEL 1.46, T 0.2,
// sigma_HEL 2, B 0.31, M 0.6, D1 0.2, G 90, no rate term.
constexpr double k1 = 130.0, k2 = 50.0, k3 = 2000.0, d1 = 0.2f;

// Pressure of the ceramic's state: K1 mu in tension, the cubic in
// compression, mu = exp(-eps_v) - 1.
double ceramic_eos(double eps_v) {
  const double mu = std::exp(-eps_v) - 1.0;
  return mu <= 0.0 ? k1 * mu : ((k3 * mu + k2) * mu + k1) * mu;
}

struct CeramicRow {
  const char* name;
  float damage, bulking, filtered;  // history 3, 4, 5 before
  float volume_change;              // of the step
  float shear;                      // s_xy before
  float d2, lambda;                 // parameters 19 and 24
  // After (unchecked: not checked): plastic strain, damage, bulking
  // pressure, filtered and final von Mises stress. The pressure is always
  // checked: the state's pressure plus the bulking pressure, not below 0
  // once fully damaged.
  double plastic, damage_after, bulking_after, filtered_after, equivalent_after;
};

// Fractured strength sigma_HEL B (P / P_HEL)^M of a fully damaged ceramic
// at the pressure of eps_v.
double fractured(double eps_v) { return 2.0 * double{0.31f} * std::pow(ceramic_eos(eps_v) / double{1.46f}, 0.6); }

const double root3 = std::sqrt(3.0), decay = std::exp(-1.0);

TEST(SphMaterialHandChecks, TheCeramic) {
  kernel_test::use_kernel_device();
  // Hand values of the bulking and the plastic strains from the model's
  // formulas with these parameters (float-narrowed).
  const CeramicRow rows[] = {
      {"in tension K1 mu, the bulking pressure kept", 0, 0.01f, 0, 0.001f, 0.3f, 1, 0,
       0.000806527302, 0.0735358921, 0.01, unchecked, unchecked},
      {"D2 0: strain to fracture D1 at a low pressure", 0, 0, 0, -0.001f, 1.0f, 0, 0,
       0.00363333387, 0.00363333387 / d1, unchecked, unchecked, unchecked},
      {"D2 0: strain to fracture D1 at a higher pressure", 0, 0, 0, -0.004f, 1.0f, 0, 0,
       0.00193172453, 0.00193172453 / d1, unchecked, unchecked, unchecked},
      {"bulking in compression", 0, 0, 0, -0.001f, 1.0f, 1, 0,
       0.00378296527, 0.0836540976, 0.101270369, root3, unchecked},
      {"fully damaged in tension: no stress, no negative pressure", 1, 0, 0, 0.001f, 0.3f, 1, 0,
       unchecked, 1.0, 0.0, unchecked, 0.0},
      {"pulled past -T: no strain to fracture, broken at once", 0, 0, 0, 0.01f, 0.3f, 1, 0,
       0.3 * root3 / 270.0, 1.0, 0.0, unchecked, 0.0},
      {"fully damaged in compression: its fractured strength", 1, 0, 0, -0.002f, 1.0f, 1, 0,
       unchecked, 1.0, 0.0, unchecked, fractured(-0.002f)},
      {"elastic, no filter: the trial stress", 0, 0, 0.5f, 0, 0.1f, 1, 0,
       0.0, 0.0, 0.0, 0.1 * root3, 0.1 * root3},
      {"elastic, filter rate 1000 over 1e-3", 0, 0, 0.5f, 0, 0.1f, 1, 1000,
       0.0, 0.0, 0.0, 0.5 * decay + 0.1 * root3 * (1.0 - decay), 0.1 * root3},
  };
  for (const CeramicRow& r : rows) {
    SCOPED_TRACE(r.name);
    OneParticle c(20);
    c.s.params[218] = r.d2;
    c.s.params[223] = r.lambda;
    c.s.hist[2] = r.damage;
    c.s.hist[3] = r.bulking;
    c.s.hist[4] = r.filtered;
    c.s.strain[0] = r.volume_change;
    c.s.stress[3] = r.shear;
    const DeviceSph d = c.run();
    expect_value("plastic strain", c.history(d, 1), r.plastic);
    expect_value("trial von Mises stress", c.history(d, 2), root3 * double{r.shear});
    expect_value("damage", c.history(d, 3), r.damage_after);
    expect_value("bulking pressure", c.history(d, 4), r.bulking_after);
    expect_value("filtered von Mises stress", c.history(d, 5), r.filtered_after);
    expect_value("volumetric strain", c.history(d, 6), r.volume_change);
    expect_value("von Mises stress", von_mises(d.stress.data()), r.equivalent_after);
    double p = ceramic_eos(r.volume_change) + c.history(d, 4);
    if (c.history(d, 3) >= 1.0) p = std::max(p, 0.0);
    expect_value("pressure", d.pressure[0], p);
  }
}

// The ceramic's pressure follows the volume it loses step by step (the
// relative volume change accumulates; the deviatoric increment carries no
// volume change).
TEST(SphMaterialHandChecks, TheCeramicsPressureBuildsInCompression) {
  kernel_test::use_kernel_device();
  OneParticle c(20);
  c.s.strain[0] = -0.001f;
  float eps_v = 0.0f;
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    const DeviceSph d = c.run();
    eps_v += -0.001f;
    EXPECT_NEAR(c.history(d, 6), eps_v, 1e-9);
    EXPECT_NEAR(d.pressure[0], ceramic_eos(eps_v), 1e-5 * ceramic_eos(eps_v));
    std::copy(d.history.begin(), d.history.end(), c.s.hist.begin());
    c.s.a.p(1) = d.pressure[0];
  }
  EXPECT_GT(c.s.a.p(1), 0.39f);
}

// The concrete cuts a von Mises stress above S_max fc to that cap first
// (plastic strain and damage from the cut) and only then compares it with
// the damaged strength. The fixture's concrete: fc 30, S_max 7 (cap 210),
// A 0.8, T 3, G 1e4, EF_min 0.01, D1 0.04, D2 1.
TEST(SphMaterialHandChecks, TheConcretesStrengthCapComesBeforeTheDamage) {
  kernel_test::use_kernel_device();
  struct Row {
    const char* name;
    float compaction, eps_v;  // history 4, 5
    double plastic, damage, equivalent;
  };
  // Fully compacted at eps_v -0.2: the cubic pressure p makes the strength
  // far larger than the cap; the cut of 300 to 210 is the only flow:
  // plastic strain 0.3 x 300 / 3G, damage that over 0.04 (p / fc + 0.1).
  const double mu = 1.0 - std::exp(double{-0.2f}), m = mu - double{0.1f};
  const double p = ((2e5 * m - 1.7e5) * m + 8.5e4) * m;
  // At rest and p 0 the strength is A fc = 24 and EF_min holds: the cut
  // gives damage 0.003 / 0.01 = 0.3; then (210 - 24) / (3G 0.01 - 24) more,
  // and the stress falls to fc A (1 - D) with the plastic strain of the
  // second cut, 0.007 (1 - k), added.
  const double damage = 0.3 + 186.0 / 276.0, left = 24.0 * (1.0 - damage);
  const Row rows[] = {
      {"the cap alone", 0.1f, -0.2f, 0.003, 0.003 / (0.04 * (p / 30.0 + 0.1)), 210.0},
      {"the cap, then the damaged strength", 0.0f, 0.0f, 0.003 + 0.007 * (1.0 - left / 210.0), damage, left},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    OneParticle c(21);
    c.s.hist[3] = r.compaction;
    c.s.hist[4] = r.eps_v;
    c.s.stress[3] = static_cast<float>(300.0 / root3);
    const DeviceSph d = c.run();
    expect_value("plastic strain", c.history(d, 1), r.plastic);
    expect_value("von Mises stress after the cap", c.history(d, 2), 210.0);
    expect_value("damage", c.history(d, 3), r.damage);
    expect_value("von Mises stress", von_mises(d.stress.data()), r.equivalent);
  }
}

// A reference rate of 1e-30 makes the rate factor so steep that no
// double-precision rate satisfies the return to 0.1 %: the bisection
// closes on the rate at which the factor holds the trial stress,
// 1e-30 (sigma_vm / sigma_y - 1), and the iteration stops after its 100
// passes with the stress as it was. The host's return does the same.
TEST(SphMaterialHandChecks, TheMetalsRateReturnStopsAfterItsHundredPasses) {
  kernel_test::use_kernel_device();
  OneParticle m(3);
  m.s.params[9] = 1.0;     // rate exponent
  m.s.params[10] = 1e-30;  // reference rate
  m.s.stress[3] = 300.0f;  // sigma_vm 300 sqrt(3) against the curve's 200
  const DeviceSph d = m.run();
  const double rate = double{1e-30f} * (300.0 * root3 / 200.0 - 1.0);
  EXPECT_NEAR(m.history(d, 6), rate, 1e-5 * rate);
  EXPECT_LT(m.history(d, 1), 1e-20);
  EXPECT_FLOAT_EQ(d.stress[3], 300.0f);
  sph_particle_stress(m.s.a, 1e-3, 1e-3);
  EXPECT_NEAR(m.s.hist[5], rate, 1e-5 * rate);
  EXPECT_FLOAT_EQ(m.s.stress[3], 300.0f);
}

// A particle out of the step keeps its stress, pressure, history,
// density, volume change and gradient, whatever its material, through
// every pass.
TEST(SphMaterialHandChecks, AParticleOutOfTheStepKeepsItsState) {
  kernel_test::use_kernel_device();
  for (const int32_t type : {3, 8, 20, 21}) {
    SCOPED_TRACE(type);
    Sph s(1, type);
    s.leak[2] = 1;
    s.strain[0] = -0.01f;
    s.density[0] = 2.0f;
    s.a.p(1) = 7.0f;
    for (int k = 0; k < 9; ++k) s.gradient[k] = 0.5f * static_cast<float>(k + 1);
    for (int k = 0; k < 6; ++k) s.stress[k] = 30.0f * static_cast<float>(k + 1);
    for (int k = 0; k < 10; ++k) s.hist[k] = 0.05f * static_cast<float>(k + 1);
    DeviceSph d(s);
    d.build_list(s);
    d.step(s, 1e-3, 1e-3, 1e-3, 0.5);
    EXPECT_EQ(d.stress, s.stress);
    EXPECT_EQ(d.pressure[0], 7.0f);
    EXPECT_EQ(d.history, s.hist);
    EXPECT_EQ(d.density, s.density);
    EXPECT_EQ(d.strain, s.strain);
    EXPECT_EQ(d.gradient, s.gradient);
  }
}

}  // namespace sph_material_hand_checks
