// The exported yield functions, called from a user library loaded at run
// time, as a user material calls them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include "materials/material_state.h"
#include "database/history_tables.h"

namespace yield_functions_test {

using Check = void (*)(const double*, const double*, double*, const double*, double*, int*);
using Return = void (*)(const double*, const double*, double*, double*, const double*, double*,
                        double*);
using RateReturn = void (*)(const double*, const double*, const double*, double*, double*,
                            double*, double*, const double*, const double*, const double*,
                            double*);
using TrescaCheck = void (*)(const double*, const double*, double*, const double*, double*,
                             double*, int*);
using TrescaReturn = void (*)(const double*, const double*, const double*, double*, double*,
                              double*, double*, double*, int*);
using HosfordCheck = void (*)(const double*, const int*, const double*, double*, double*,
                              const double*, double*, double*, int*);
using HosfordReturn = void (*)(const double*, const int*, const double*, const double*, double*,
                               double*, double*, double*, const double*, double*, double*);
using SetDamage = void (*)(const int*, const int*, const int*, const int*);

// Each test loads the plugin anew, and the pointers it gets from the plugin may be used only until
// TearDown closes the handle.
class YieldPluginTest : public testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves the plugin's function references during the load, so an export the host
    // lacks shows up here with its dlerror text and not in the middle of a test. RTLD_LOCAL keeps
    // the plugin's own symbols out of the global lookup; they are reached through the handle.
    handle_ = dlopen(YIELD_PROBE_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    // googletest runs TearDown even when the assertion in SetUp has failed, so the handle can
    // still be null here.
    if (handle_ != nullptr) dlclose(handle_);
  }
  // F has to match the exported signature by hand, since a cast from void* gives the compiler
  // nothing to check. The ASSERT macros need a function returning void, hence EXPECT: a missing
  // name marks the test as failed and a null pointer comes back.
  template <typename F>
  F get(const char* name) {
    void* f = dlsym(handle_, name);
    EXPECT_NE(f, nullptr) << name;
    return reinterpret_cast<F>(f);
  }
  void* handle_ = nullptr;
};

// The probes take scalars by address too, so this is a named object. The estimate checked below,
// excess stress over 3 g, makes it a shear modulus.
constexpr double g = 80000.0;

TEST_F(YieldPluginTest, ChecksFlagYieldOnlyAboveTheTolerance) {
  auto check = get<Check>("probe_vonmises_1");
  const double s[6] = {0, 0, 0, 100.0, 0, 0};
  double eq = 0.0, est = -1.0;
  int flag = -1;
  // A yield stress no load here can reach: the first call serves only to obtain the equivalent
  // stress, and must leave the -1 in est untouched.
  const double huge = 1e30;
  check(&g, &huge, &eq, s, &est, &flag);
  ASSERT_EQ(flag, 0);
  // A yield stress whose tolerance band ends exactly at the equivalent.
  double y = eq / 1.00001;
  while (1.00001 * y < eq) y = std::nextafter(y, 1e30);
  while (1.00001 * y > eq) y = std::nextafter(y, 0.0);
  // Dividing by 1.00001 can miss by a rounding step, so the loops above move y one double at a
  // time. Only when the product equals eq exactly does the next call tell a strict comparison from
  // one that includes the limit.
  ASSERT_EQ(1.00001 * y, eq);
  check(&g, &y, &eq, s, &est, &flag);
  EXPECT_EQ(flag, 0) << "exactly 1.00001 sy: no yield";
  EXPECT_EQ(est, -1.0) << "the estimate is left alone";
  // Well past the band. With eq about 173.2, lower is about 155.9 and the estimate about 7.2e-5;
  // the excess is counted from the yield stress itself, not from the edge of the band.
  const double lower = 0.9 * y;
  check(&g, &lower, &eq, s, &est, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_DOUBLE_EQ(est, (eq - lower) / (3.0 * g));
}

TEST_F(YieldPluginTest, VonMisesReturnUnderSofteningTakesAtMostTwiceTheEstimate) {
  auto check = get<Check>("probe_vonmises_1");
  auto ret = get<Return>("probe_vonmises_2");
  // The trace is zero and the equivalent stress is 300, twice the yield stress. The estimate is
  // then 150 / 240000 = 6.25e-4, and the capped increment 1.25e-3.
  double s[6] = {200, -100, -100, 0, 0, 0};
  const double y = 150.0;
  double eq = 0.0, est = 0.0, ep = 0.0, dep = 0.0;
  int flag = 0;
  check(&g, &y, &eq, s, &est, &flag);
  ASSERT_EQ(flag, 1);
  const double probe = -1e6;  // far below: strong softening
  ret(&y, &probe, &eq, s, &est, &ep, &dep);
  EXPECT_DOUBLE_EQ(dep, 2.0 * est);
  // ep started at zero, so after one increment the accumulated strain equals that increment.
  EXPECT_DOUBLE_EQ(ep, dep);
}

TEST_F(YieldPluginTest, RateReturnWithExponentZeroIsOneRadialReturn) {
  auto check = get<Check>("probe_vonmises_1");
  auto rate_return = get<RateReturn>("probe_vonmises_2_rate");
  auto plain_return = get<Return>("probe_vonmises_2");
  const double y = 150.0, yp = 160.0, c = 0.0, eps0 = 1.0, dt = 1e-6;
  double s1[6] = {200, -100, -100, 30, 0, 0}, s2[6];
  // The returns receive the stress and the equivalent through writable pointers, so each one gets
  // its own copy of the same trial state.
  for (int i = 0; i < 6; ++i) s2[i] = s1[i];
  double eq1 = 0, est = 0, ep1 = 0, dep1 = 0, rate = 0.0;
  int flag = 0;
  check(&g, &y, &eq1, s1, &est, &flag);
  ASSERT_EQ(flag, 1);
  double eq2 = eq1, ep2 = 0, dep2 = 0;
  rate_return(&g, &y, &yp, &eq1, s1, &ep1, &dep1, &c, &eps0, &dt, &rate);
  plain_return(&y, &yp, &eq2, s2, &est, &ep2, &dep2);
  EXPECT_NEAR(dep1, dep2, 1e-15);
  EXPECT_NEAR(eq1, eq2, 1e-9);
  // Converged in the first pass: the rate given back is the last guess, the
  // middle of the bounds 0 and the increment's rate.
  EXPECT_NEAR(rate, 0.5 * dep1 / dt, 1e-9 * rate);
}

TEST_F(YieldPluginTest, TrescaReturnMovesAlongTheSmoothedNormal) {
  auto check = get<TrescaCheck>("probe_tresca_1");
  auto ret = get<TrescaReturn>("probe_tresca_2");
  struct Case {
    double s[6];
    double direction[3];  // principal (largest, middle, smallest)
    const char* why;
  };
  // The smoothed normal depends on where the middle principal stress lies. At s2 = s3 two faces of
  // the Tresca hexagon meet, and the mean of their normals (1, -1, 0) and (1, 0, -1) is (1, -0.5,
  // -0.5). Half-way, the point is in the middle of one face and the normal is that face's own.
  const Case cases[] = {
      {{200, -100, -100, 0, 0, 0}, {1.0, -0.5, -0.5}, "s2 = s3"},
      {{150, 0, -150, 0, 0, 0}, {1.0, 0.0, -1.0}, "s2 half-way between s1 and s3"},
  };
  for (const Case& c : cases) {
    double s[6], p[3], eq = 0, est = 0, ep = 0, dep = 0;
    for (int i = 0; i < 6; ++i) s[i] = c.s[i];
    int flag = 0, passes = 0;
    const double y = 200.0, h = 1000.0;
    check(&g, &y, &eq, s, p, &est, &flag);
    ASSERT_EQ(flag, 1) << c.why;
    // The return overwrites p, so the trial principals are kept to measure the move.
    const double before[3] = {p[0], p[1], p[2]};
    ret(&g, &y, &h, &eq, s, p, &ep, &dep, &passes);
    // Dividing the moves by the first one cancels the size of the increment and leaves the
    // direction. The assertion below keeps that divisor positive.
    const double d0 = before[0] - p[0];
    ASSERT_GT(d0, 0.0) << c.why;
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR((before[i] - p[i]) / d0, c.direction[i], 1e-9) << c.why << " " << i;
    EXPECT_NEAR(eq, y + h * dep, 1e-5 * y) << c.why << ": on the hardened surface";
    // The cases have no shear, so the principal axes are the coordinate axes and the first
    // component must equal the largest principal stress.
    EXPECT_NEAR(s[0], p[0], 1e-9) << c.why << ": the stress rebuilt on its axes";
    EXPECT_LE(passes, 100);
  }
}

TEST_F(YieldPluginTest, HosfordReturnEndsOnTheSurface) {
  auto check = get<HosfordCheck>("probe_hosford_1");
  auto ret = get<HosfordReturn>("probe_hosford_2");
  // The shear of 40 turns the principal axes away from x and y, so the return also has to rebuild
  // the stress on rotated axes.
  double s[6] = {250, -50, -200, 40, 0, 0}, p[3], eq = 0, phi = 0, est = 0, ep = 0, dep = 0;
  const int n = 8;
  int flag = 0;
  const double y = 200.0;
  check(&g, &n, &y, &eq, &phi, s, p, &est, &flag);
  ASSERT_EQ(flag, 1);
  // yp is the yield stress after the estimated increment; together with y and est it gives the
  // return its slope, (yp - y) / est = 500.
  const double yp = y + 500.0 * est;  // linear hardening 500
  ret(&g, &n, &y, &yp, &eq, &phi, s, p, &est, &ep, &dep);
  EXPECT_NEAR(eq, y + 500.0 * dep, 1e-3);
}

TEST_F(YieldPluginTest, SetDamageWithAPositiveFlagStoresItsNegative) {
  auto set = get<SetDamage>("probe_set_damage");
  const int slot_n = 2, k = 7, value = 5, flag = 2;
  set(&slot_n, &k, &value, &flag);
  // Slots count from 1, so slot 2 is element 1. The flag 2 is stored as -2 and takes the place of
  // the value 5, which is stored only when the flag is 0, as the second call shows.
  EXPECT_EQ(user_mat_failure_setting[1], -2);
  EXPECT_EQ(his_pos_damage[11], 7);
  EXPECT_EQ(his_pos_crack_damage[11], 7);
  const int no_flag = 0;
  set(&slot_n, &k, &value, &no_flag);
  EXPECT_EQ(user_mat_failure_setting[1], 5);
  // These arrays outlive the plugin and the test, so the entries written are set back to zero for
  // whatever runs next.
  his_pos_damage[11] = his_pos_crack_damage[11] = user_mat_failure_setting[1] = 0;
}

}  // namespace yield_functions_test
