// The SPH equations of state against their closed forms: (type, density,
// energy, time) -> (pressure, sound speed), and the Gruneisen law's clamps
// and tensile failure.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sph/device/sph_equation_of_state.h"
#include "sph_device_support.h"

namespace {

using sph_device_tests::water_set;

// The closed forms use these two values while the laws read theirs from the property set. set_of
// leaves both as water_set() wrote them, so the two must agree.
constexpr double rho0 = 1000.0, c0 = 1500.0;

// Starts from water and overrides the law. params fill consecutive slots from sph_prop_eos_param,
// and slots not given keep water_set()'s values. The default cutoff lies so far down that it cuts
// none of the pressures here.
std::vector<float> set_of(int type, std::vector<float> params, float cutoff = -1e15f) {
  std::vector<float> set = water_set();
  set[sph_prop_eos_type] = static_cast<float>(type);
  set[sph_prop_pressure_cutoff] = cutoff;
  for (size_t k = 0; k < params.size(); ++k) set[sph_prop_eos_param + k] = params[k];
  set[sph_prop_detonation_velocity] = 6000.0f;
  return set;
}

// Relative tolerance of 1e-5 with an absolute floor: an expected 2.25e7 may be off by 225, an
// expected 0 by 1e-5.
double near(double expected) { return 1e-5 * std::max(1.0, std::fabs(expected)); }

TEST(SphStateLaws, ClosedForms) {
  const double jwl_a = 3.7e11, jwl_b = 3.2e9, r1 = 4.2, r2 = 0.95, omega = 0.3, e = 4.0e6;
  // JWL fully burnt at rho0 (V = 1).
  const double jwl_p = jwl_a * (1 - omega / r1) * std::exp(-r1) + jwl_b * (1 - omega / r2) * std::exp(-r2) +
                       omega * rho0 * e;
  // dp/dV at V = 1 with e held fixed. As V = rho0 / rho, dp/drho there is -dp/dV / rho0, whose
  // root is the expected sound speed.
  const double jwl_dp = jwl_a * std::exp(-r1) * (omega / r1 - r1 * (1 - omega / r1)) +
                        jwl_b * std::exp(-r2) * (omega / r2 - r2 * (1 - omega / r2)) - omega * rho0 * e;
  // Slot order is A, B, R1, R2, omega.
  const std::vector<float> jwl = {3.7e11f, 3.2e9f, 4.2f, 0.95f, 0.3f};
  struct Case {
    std::vector<float> set;
    float rho, e;
    SphBurn burn;
    double p, c;
    const char* why;
  };
  // As the JWL rows show, the order is lighting time, length, time, step: burn fraction = 6000 (t
  // + dt - lighting time) / (1.5 x length).
  const SphBurn none{0, 0.1f, 0, 1e-6f};
  const Case cases[] = {
      {set_of(0, {}), 1000.0f, 0.0f, none, 0.0, c0, "linear at rho0: no pressure, c0"},
      {set_of(0, {}), 1010.0f, 0.0f, none, c0 * c0 * 10.0, c0, "linear: c0^2 (rho - rho0)"},
      {set_of(0, {}, -5.0e4f), 990.0f, 0.0f, none, -5.0e4, c0, "tension below p_min is cut to p_min"},
      {set_of(1, {1.5f, 2.0f}), 1010.0f, 5.0f, none, rho0 * c0 * c0 * 0.01, c0,
       "type 1 in the fluid kernels: rho0 c0^2 mu"},
      {set_of(3, {7.0f}), 1000.0f, 0.0f, none, 0.0, c0, "Tait at eta = 1"},
      {set_of(3, {7.0f}), 1100.0f, 0.0f, none, rho0 * c0 * c0 / 7.0 * (std::pow(1.1, 7.0) - 1.0),
       c0 * std::sqrt(std::pow(1.1, 6.0)), "Tait gamma 7 at eta = 1.1"},
      {set_of(3, {0.0f}), 1100.0f, 0.0f, none, 0.0, c0 / std::sqrt(1.1),
       "Tait gamma 0: no pressure term (not 0 times infinity)"},
      {set_of(2, {2.0e9f, 3.0f, 1.0e5f}), 1000.0f, 100.0f, none, 3.0 * rho0 * 100.0,
       std::sqrt(c0 * c0 + 2.0e9 / rho0 + 1.0e5), "polynomial at rho0: B rho0 e, c^2 = c0^2 + A/rho0 + C"},
      {set_of(4, jwl), 1010.0f, e, {1.0f, 0.1f, 0.9f, 0.1f}, rho0 * c0 * c0 * 0.01, c0,
       "JWL while t + dt has not passed the lighting time: compression law"},
      {set_of(4, jwl), 1000.0f, e, {0.0f, 0.1f, 0.0f, 2.0e-8f}, 0.0, 1e-9,
       "JWL burn fraction 6000 * 2e-8 / 0.15 = 0.0008 < 0.001: no pressure, c = 1e-9"},
      {set_of(4, jwl), 1000.0f, e, {0.0f, 0.1f, 1.0f, 0.0f}, jwl_p, std::sqrt(-jwl_dp / rho0),
       "JWL fully burnt at V = 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const SphPressure r = sph_equation_of_state(c.set.data(), c.rho, c.e, c.burn);
    EXPECT_NEAR(r.p, c.p, near(c.p));
    EXPECT_NEAR(r.c, c.c, near(c.c));
  }
}

TEST(SphStateLaws, GruneisenClampsAndFailsOnceInTension) {
  // At density 999 the tension is about 1500^2 x -1 = -2.25e6, below this cutoff of -1e6, so the
  // particle fails.
  const std::vector<float> set = set_of(1, {1.5f, 2.0f}, -1.0e6f);
  struct Case {
    float rho, e;
    uint32_t flag;
    float rho_after, e_after;
    uint32_t flag_after;
    double p;
    bool zeroed;
    const char* why;
  };
  // mu belongs to the clamped density, 1500 / 1000 - 1 = 0.5, not to the 2000 passed in. dn = 1 -
  // (1.5 - 1) mu = 0.75 and q is its guarded inverse, 4/3.
  const double mu = 0.5, dn = 1 - 0.5 * mu, q = dn / (dn * dn + 1e-15);
  // The second parameter, 2, makes the factor 1 - 2/2 vanish, and e is 0, which leaves 2.25e9 x
  // 0.5 x 16/9 = 2.0e9.
  const double compressed = rho0 * c0 * c0 * mu * (1 + (1 - 1.0) * mu) * q * q;
  // Flag 2 persists: a failed particle keeps its density on later calls, yet its stresses are
  // zeroed each time, even in compression.
  const Case cases[] = {
      {400.0f, 0.0f, 0, 500.0f, 0.0f, 0, 0.0, false, "below 0.5 rho0: raised to 0.5 rho0, no pressure"},
      {2000.0f, 0.0f, 0, 1500.0f, 0.0f, 0, compressed, false, "above 1.5 rho0: lowered to 1.5 rho0"},
      {999.0f, 0.0f, 0, 1000.0f, 0.0f, 2, 0.0, true,
       "tension below p_min: back to rho0, no energy, stresses zeroed, flag 2"},
      {999.0f, 0.0f, 2, 999.0f, 0.0f, 2, 0.0, true, "failed before: carries no tension"},
      {1001.0f, 0.0f, 2, 1001.0f, 0.0f, 2, -1.0, true, "failed before, in compression: positive pressure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The law changes density, energy and flag in place, so it gets copies of the const row.
    float rho = c.rho, e = c.e;
    uint32_t flag = c.flag;
    const SphGruneisen r = sph_eos_gruneisen(set.data(), rho, e, flag);
    EXPECT_FLOAT_EQ(rho, c.rho_after);
    EXPECT_FLOAT_EQ(e, c.e_after);
    EXPECT_EQ(flag, c.flag_after);
    EXPECT_EQ(r.stresses_zeroed, c.zeroed);
    // A negative p in a row is a marker, not a pressure: only the sign of the result is checked.
    if (c.p >= 0.0)
      EXPECT_NEAR(r.p, c.p, near(c.p));
    else
      EXPECT_GT(r.p, 0.0f);
  }
}

}  // namespace
