// The burn of the high-explosive particles after the device step: burn
// times of several steps, of less than a step and not positive, the
// release kept exactly, ignition by temperature or by detonation time;
// hot-gas ignition of charges without a burn curve; the charge's
// unreleased energy in the sums taken after the step.
#include <gtest/gtest.h>

#include <vector>

#include "numerics/unit_systems.h"
#include "particles/particle_arrays_fixture.h"
#include "particles/particle_step_gpu.h"

namespace {

// One air particle and two high-explosive particles with burn curves.
struct BurnFixture : PhaseParticles {
  std::vector<float> thermal = {0.0f, 0.0f, 0.0f};

  BurnFixture() : PhaseParticles(1, 2, 0, 0) {
    const float masses[3] = {1.0f, 2.0f, 3.0f}, energies[3] = {5.0f, 7.0f, 11.0f};
    for (int32_t k = 0; k < 3; ++k) {
      mass[k] = masses[k];
      eint[k] = energies[k];
    }
    active[1] = active[2] = 0;
    for (int32_t p = 2; p <= 3; ++p) {
      float* c = &cinit[5 * (p - 1)];
      c[0] = 1000.0f;  // ignition temperature
      c[1] = 1.0f;     // burn curve
      c[2] = 1.0f;     // unburned
      c[3] = 0.1f;     // unreacted radius
      c[4] = 0.5f;     // product radius
      float* e = &edet[5 * (p - 1)];
      e[0] = 30.0f;
      e[1] = -40.0f;
      e[2] = 10.0f;
      e[3] = 2500.0f;
      place(p, 0, 0, 0, 3.0, 0, 0);
    }
  }

  double energy(int32_t p) const {
    const float* v = &velo[4 * (p - 1)];
    return eint[p - 1] +
           0.5 * mass[p - 1] * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
  }
  double release(int32_t p) const {
    const float* e = &edet[5 * (p - 1)];
    return e[3] +
           0.5 * mass[p - 1] * (double{e[0]} * e[0] + double{e[1]} * e[1] + double{e[2]} * e[2]);
  }
};

// Thermal measure of a gas at temperature t (velocity factor 1).
float thermal_of(double t) {
  return static_cast<float>(t * 24.9435 / 0.029);
}

TEST(ParticleBurn, BurnTimesBurnInTheirNumberOfUpdatesAndReleaseExactlyTheWhole) {
  struct Case {
    const char* what;
    double tau_in_steps;
    int32_t updates;
  };
  const Case cases[] = {{"ten steps", 10.0, 10},
                        {"three steps", 3.0, 3},
                        {"less than a step", 0.4, 1},
                        {"zero", 0.0, 1},
                        {"negative", -2.0, 1}};
  const double dt = 1e-6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BurnFixture b;
    b.thermal = {0.0f, thermal_of(2000.0), 0.0f};  // particle 2 hot enough, 3 not
    const double whole = b.release(2), start = b.energy(2), start_3 = b.energy(3);
    std::vector<float> radii;
    int32_t updates = 0;
    for (int32_t k = 0; k < 20 && b.cinit[7] > 0.0f; ++k) {
      EXPECT_EQ(burn_high_explosive(b.a, b.thermal.data(), 1.0, k * dt, dt,
                                    [&](int32_t curve, double temperature, double radius) {
                                      EXPECT_EQ(curve, 1);
                                      EXPECT_NEAR(temperature, 2000.0, 1e-3);
                                      EXPECT_FLOAT_EQ(static_cast<float>(radius), 0.1f);
                                      return c.tau_in_steps * dt;
                                    }),
                1);
      ++updates;
      radii.push_back(b.rad[1]);
      EXPECT_EQ(b.coord[7], b.rad[1]);
      // The radius follows the burned fraction linearly.
      EXPECT_NEAR(b.rad[1], 0.1 * b.cinit[7] + 0.5 * (1.0 - b.cinit[7]), 1e-6);
    }
    EXPECT_EQ(updates, c.updates);
    EXPECT_EQ(b.cinit[7], 0.0f);
    EXPECT_EQ(b.active[1], 1);
    EXPECT_EQ(b.tdet[1], static_cast<float>((updates - 1) * dt));
    EXPECT_NEAR(b.energy(2) - start, whole, 1e-6 * whole);
    EXPECT_FLOAT_EQ(radii.back(), 0.5f);
    if (c.tau_in_steps == 10.0) {
      for (size_t k = 0; k < radii.size(); ++k)
        EXPECT_NEAR(radii[k], 0.1 + 0.04 * (k + 1), 1e-6) << k;
    }
    // The cold particle and the air particle are untouched.
    EXPECT_EQ(b.cinit[12], 1.0f);
    EXPECT_EQ(b.energy(3), start_3);
    EXPECT_EQ(b.eint[0], 5.0f);
  }
}

TEST(ParticleBurn, DetonationTimeIgnitesAndDetonatedOrCurvelessParticlesDoNotBurn) {
  BurnFixture b;
  b.tdet[2] = 0.5f;  // particle 3: its time has come at 0.5
  b.fdet[1] = 1;     // particle 2: detonated already
  const auto tau = [](int32_t, double, double) { return 1.0; };
  EXPECT_EQ(burn_high_explosive(b.a, b.thermal.data(), 1.0, 0.4, 0.1, tau), 0);
  EXPECT_EQ(burn_high_explosive(b.a, b.thermal.data(), 1.0, 0.5, 0.1, tau), 1);
  EXPECT_FLOAT_EQ(b.cinit[12], 0.9f);
  EXPECT_EQ(b.cinit[7], 1.0f);
  b.cinit[11] = 0.0f;  // no burn curve: never burns
  b.cinit[12] = 1.0f;
  EXPECT_EQ(burn_high_explosive(b.a, b.thermal.data(), 1.0, 0.6, 0.1, tau), 0);
  EXPECT_EQ(b.cinit[12], 1.0f);
}

TEST(ParticleBurn, TemperatureUsesTheSquareOfTheVelocityFactor) {
  EXPECT_NEAR(gas_temperature(thermal_of(300.0), 1.0), 300.0, 1e-3);
  EXPECT_NEAR(gas_temperature(thermal_of(300.0) / 1e6, 1e3), 300.0, 1e-3);
}

// The velocity factor the update passes is the metres per second in one
// velocity unit of the run: gas at 300 K reads 300 K in millimetres and
// seconds too (the unit table's factor, 1,000 mm/s in one m/s, taken as
// the factor read 3e14 K).
TEST(ParticleBurn, TheRunsVelocityUnitGivesTheTemperatureInKelvin) {
  constexpr int32_t velocity = 7;
  const double kept = current_unit_factors[velocity];
  for (const double units_in_one_metre_per_second : {1.0, 1000.0, 0.001}) {
    SCOPED_TRACE(units_in_one_metre_per_second);
    current_unit_factors[velocity] = units_in_one_metre_per_second;
    const double c = metres_per_second_per_velocity_unit();
    const double thermal =
        thermal_of(300.0) * units_in_one_metre_per_second * units_in_one_metre_per_second;
    EXPECT_NEAR(gas_temperature(thermal, c), 300.0, 1e-3);
  }
  current_unit_factors[velocity] = 0.0;  // no unit system yet: SI
  EXPECT_EQ(metres_per_second_per_velocity_unit(), 1.0);
  current_unit_factors[velocity] = kept;
}

// Hot-gas ignition after the device step: only an unlit charge particle in
// use, with an ignition temperature and no burn curve, in gas hotter than
// that, gets the time as its detonation time.
TEST(ParticleBurn, HotGasLightsOnlyUnlitCurvelessChargesAboveTheirTemperature) {
  struct Case {
    const char* what;
    double gas;      // temperature of the gas around particle 2
    float ignition;  // its ignition temperature
    float curve;     // its burn curve
    int32_t active;
    int32_t leak;
    bool lit;
  };
  const Case cases[] = {
      {"hotter", 1200.0, 1000.0f, 0.0f, 0, 0, true},
      {"colder", 900.0, 1000.0f, 0.0f, 0, 0, false},
      {"no ignition temperature", 5000.0, 0.0f, 0.0f, 0, 0, false},
      {"burns by its curve instead", 5000.0, 1000.0f, 1.0f, 0, 0, false},
      {"lit already", 5000.0, 1000.0f, 0.0f, 1, 0, false},
      {"out of the step", 5000.0, 1000.0f, 0.0f, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BurnFixture b;
    b.cinit[5] = c.ignition;
    b.cinit[6] = c.curve;
    b.active[1] = c.active;
    b.leak[1] = c.leak;
    // Velocity factor 2: the thermal measure a quarter of that at factor
    // 1. Particle 3 (ignition temperature 1,000 K, no burn curve) in
    // colder gas.
    b.thermal = {thermal_of(5000.0), static_cast<float>(thermal_of(c.gas) / 4.0),
                 static_cast<float>(thermal_of(900.0) / 4.0)};
    b.cinit[11] = 0.0f;
    EXPECT_EQ(ignite_by_hot_gas(b.a, b.thermal.data(), 2.0, 0.25), c.lit ? 1 : 0);
    EXPECT_EQ(b.tdet[1], c.lit ? 0.25f : 1e20f);
    EXPECT_EQ(b.tdet[2], 1e20f);
  }
}

// The charge's unreleased energy in the sums after the device step is its
// unburned fraction of what it releases; a particle out of the step counts
// in none of the sums.
TEST(ParticleBurn, SumsAfterTheStepTakeTheUnburnedFractionOfTheRelease) {
  BurnFixture b;
  b.cinit[7] = 0.25f;
  b.velo[0] = 2.0f;  // the charge particles move at 3 along x
  const GasStepSums half = gas_sums_after_device_step(b.a);
  EXPECT_DOUBLE_EQ(half.chemical, 0.25 * b.release(2) + b.release(3));
  EXPECT_DOUBLE_EQ(half.kinetic_air, 0.5 * 1.0 * 4.0);
  EXPECT_DOUBLE_EQ(half.internal_air, 5.0);
  EXPECT_DOUBLE_EQ(half.kinetic_he, 0.5 * (2.0 + 3.0) * 9.0);
  EXPECT_DOUBLE_EQ(half.internal_he, 7.0 + 11.0);
  b.leak[2] = 1;
  const GasStepSums left = gas_sums_after_device_step(b.a);
  EXPECT_DOUBLE_EQ(left.chemical, 0.25 * b.release(2));
  EXPECT_DOUBLE_EQ(left.internal_he, 7.0);
  EXPECT_DOUBLE_EQ(left.kinetic_he, 0.5 * 2.0 * 9.0);
}

}  // namespace
