// The particle step on the emulated device over whole steps: a closed box
// of gas keeps its energy and does not depend on the kernel thread count;
// the forces are cleared; the flow phase ends when 95 % of the gas is out;
// the dynamic grid ends when the particles spread; without energy output
// the collision count still advances; SPH-type particles stop the run.
#include "gpu/particle_device_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "gpu/particle_setup.h"
#include "gpu/tracked_memory.h"
#include "gpu_test_support.h"
#include "kernel_test_support.h"
#include "particle_records.h"

namespace {

// Air particles at random in the unit box, moving at random.
struct GasCloud {
  std::vector<float> pos, vel, force, eint, spread, ratio;
  std::vector<uint32_t> inactive, moving;
  ParticleStepSetup setup;

  GasCloud(uint64_t n, float extent, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> u(0.0f, extent), s(-1.0f, 1.0f);
    for (uint64_t i = 0; i < n; ++i) {
      pos.insert(pos.end(), {u(random), u(random), u(random), 0.004f});
      vel.insert(vel.end(), {300 * s(random), 300 * s(random), 300 * s(random), 1e-6f});
      force.insert(force.end(), {1e-3f * s(random), 0.0f, 0.0f, 0.0f});
      const double k = 0.5 * 1e-6 *
                       (vel[4 * i] * vel[4 * i] + vel[4 * i + 1] * vel[4 * i + 1] +
                        vel[4 * i + 2] * vel[4 * i + 2]);
      eint.push_back(static_cast<float>(0.4 * k));
    }
    spread.assign(n, 0.0f);
    ratio.assign(n, 0.4f);
    inactive.assign(n, 0);
    moving.assign(n, 1);
    setup.count[0] = n;
    setup.energy_ratio = ratio.data();
  }
  ParticleStepHost host() {
    return {inactive.data(), moving.data(), pos.data(),   vel.data(),
            force.data(),    eint.data(),   spread.data()};
  }
  double energy() const {
    double e = 0.0;
    for (size_t i = 0; i < eint.size(); ++i)
      e +=
          eint[i] + 0.5 * vel[4 * i + 3] *
                        (double{vel[4 * i]} * vel[4 * i] + double{vel[4 * i + 1]} * vel[4 * i + 1] +
                         double{vel[4 * i + 2]} * vel[4 * i + 2]);
    return e;
  }
};

class ParticleDeviceSteps : public gpu_test::GpuTest {};

TEST_F(ParticleDeviceSteps, AClosedBoxOfGasKeepsItsEnergyAndAnyThreadCountGivesTheSameState) {
  std::vector<float> positions[2];
  for (int32_t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    kernel_test::use_kernel_device(2147483647, 512, threads);
    GasCloud gas(1500, 1.0f, 9);
    for (float& f : gas.force) f = 0.0f;  // no forces: nothing adds or takes energy
    const double start = gas.energy();
    ParticleStepSums sums;
    {
      ParticleDeviceStep device(gas.setup);
      for (int32_t step = 0; step < 60; ++step) device.step(gas.host(), 1e-4, 1e-4, true, sums);
    }
    EXPECT_GT(sums.collisions, 100);
    EXPECT_NEAR(gas.energy(), start, 1e-4 * start);
    EXPECT_EQ(sums.face_work, 0.0);  // gas is mirrored without loss
    EXPECT_EQ(sums.list_overflows, 0u);
    for (size_t i = 0; i < gas.inactive.size(); ++i)
      ASSERT_EQ(gas.inactive[i], 0u) << i;  // all faces reflect
    for (size_t i = 0; i < gas.inactive.size(); ++i) {
      ASSERT_GE(gas.pos[4 * i], 0.0f);
      ASSERT_LE(gas.pos[4 * i], 1.0f);
    }
    positions[threads == 1 ? 0 : 1] = gas.pos;
  }
  EXPECT_EQ(positions[0], positions[1]);
}

TEST_F(ParticleDeviceSteps, ForcesAreClearedAndTheCountAdvancesWithoutEnergyOutput) {
  kernel_test::use_kernel_device();
  GasCloud gas(800, 0.5f, 4);
  ParticleDeviceStep device(gas.setup);
  ParticleStepSums sums;
  sums.kinetic[0] = -1.0;
  device.step(gas.host(), 1e-4, 1e-4, false, sums);
  EXPECT_EQ(gas.force, std::vector<float>(gas.force.size(), 0.0f));
  EXPECT_GT(sums.collisions, 0);
  EXPECT_EQ(sums.kinetic[0], -1.0);  // not summed without energy output
  const int64_t after_one = sums.collisions;
  device.step(gas.host(), 1e-4, 1e-4, true, sums);
  EXPECT_GT(sums.collisions, after_one);
  EXPECT_GT(sums.kinetic[0], 0.0);
}

TEST_F(ParticleDeviceSteps,
       FlowEndsBelowFivePercentOfActiveGasAndTheDynamicGridWhenParticlesSpread) {
  kernel_test::use_kernel_device();
  GasCloud gas(400, 0.3f, 2);
  gas.setup.codes[3] = 0;  // x-high open
  ParticleDeviceStep device(gas.setup);
  ParticleStepSums sums;
  device.step(gas.host(), 1e-5, 1e-5, true, sums);
  EXPECT_TRUE(device.dynamic_grid());  // 0.3^3 of the box
  EXPECT_LT(device.grid().grid_hi[0], 0.31f);
  EXPECT_EQ(device.active_gas(), 400u);
  for (size_t i = 0; i < 381; ++i) gas.inactive[i] = 1;  // 19 left of 400: below 20
  device.step(gas.host(), 1e-5, 1e-5, true, sums);
  EXPECT_EQ(device.active_gas(), 0u);
  for (size_t i = 0; i < 381; ++i) gas.inactive[i] = 0;  // back again: the flow phase stays off
  for (size_t i = 0; i < 400; ++i)
    gas.pos[4 * i] = 0.95f * static_cast<float>(i) / 400.0f;  // spread in x
  for (size_t i = 0; i < 400; ++i) gas.pos[4 * i + 1] = 0.95f * static_cast<float>(i % 20) / 20.0f;
  for (size_t i = 0; i < 400; ++i) gas.pos[4 * i + 2] = 0.95f * static_cast<float>(i % 7) / 7.0f;
  device.step(gas.host(), 1e-5, 1e-5, true, sums);
  EXPECT_EQ(device.active_gas(), 0u);
  EXPECT_FALSE(device.dynamic_grid());
  EXPECT_EQ(device.grid().grid_hi[0], 1.0f);  // the grid over the whole box
}

// A step of SPH-type particles needs their state from the host: a step
// given none stops rather than leave them without pair forces.
TEST_F(ParticleDeviceSteps, SphTypeParticlesWithoutTheirStateStopTheStep) {
  kernel_test::use_kernel_device();
  ParticleStepSetup setup;
  setup.count[3] = 4;
  const std::vector<float> constants(8, 0.1f), ratio(4, 0.0f);
  setup.energy_ratio = ratio.data();
  setup.sph.groups = 1;
  setup.sph.type[0] = particles::sph_type_fluid;
  setup.sph.last[0] = 3;
  setup.sph_constants = constants.data();
  const auto step_without_state = [&] {
    ParticleDeviceStep device(setup);
    std::vector<uint32_t> inactive(4, 0), moving(4, 1);
    std::vector<float> pos(16, 0.5f), vel(16, 1.0f), force(16, 0.0f), eint(4, 0.0f), spread(1, 0.0f);
    const ParticleStepHost host{inactive.data(), moving.data(), pos.data(),   vel.data(),
                                force.data(),    eint.data(),   spread.data()};
    ParticleStepSums sums;
    device.step(host, 1e-5, 1e-5, false, sums);
  };
  EXPECT_EXIT(step_without_state(),
      testing::ExitedWithCode(1), "given no SPH-type state");
}

// A lone SPH-type particle of water that crosses the floor within the step
// stops on it, and the step hands back the kinetic energy it lost there as
// the faces' work of the step, for the host's books (a gas particle is
// mirrored without loss: see the closed box of gas).
TEST_F(ParticleDeviceSteps, AnSphTypeParticleStoppedByAFaceHandsBackTheFacesWork) {
  kernel_test::use_kernel_device();
  ParticleStepSetup setup;
  setup.count[3] = 1;
  setup.slots = 50;
  const std::vector<float> constants{1500.0f, 0.002f}, ratio(1, 0.0f);
  setup.energy_ratio = ratio.data();
  setup.sph.groups = 1;
  setup.sph.type[0] = particles::sph_type_fluid;
  setup.sph.parameter[0][1] = 2.25e9f;  // bulk modulus; no viscosity
  setup.sph.parameter[0][3] = -1.0e9f;  // lowest pressure
  for (int32_t f = 0; f < 6; ++f) {
    setup.sph.box[f] = setup.box[f];
    setup.sph.mirror[f] = 1;
  }
  setup.sph_constants = constants.data();
  ParticleDeviceStep device(setup);
  // Beyond its smoothing length from the floor (no mirror image to push
  // it back), 3 mm from it at the start of a step of 3 mm.
  const float mass = 8e-6f, speed = 300.0f;
  std::vector<uint32_t> inactive(1, 0), moving(1, 1);
  std::vector<float> pos{0.5f, 0.5f, 0.0025f, 0.001f}, vel{0.0f, 0.0f, -speed, mass}, force(4, 0.0f),
      eint(1, 0.0f), spread(1, 0.0f);
  std::vector<float> density(1, 0.0f), density0(1, 0.0f), strain(1, 0.0f), gradient(9, 0.0f), stress(6, 0.0f),
      astress(6, 0.0f), history(10, 0.0f), pressure(1, 0.0f);
  SphStepSegments sph;
  sph.density = density.data();
  sph.density0 = density0.data();
  sph.strain = strain.data();
  sph.gradient = gradient.data();
  sph.stress = stress.data();
  sph.astress = astress.data();
  sph.history = history.data();
  sph.pressure = pressure.data();
  const ParticleStepHost host{inactive.data(), moving.data(), pos.data(),   vel.data(),
                              force.data(),    eint.data(),   spread.data(), &sph};
  ParticleStepSums sums;
  device.step(host, 1e-5, 1e-5, true, sums);
  EXPECT_EQ(inactive[0], 0u) << "the floor reflects";
  EXPECT_EQ(pos[2], 0.0f) << "stopped on the floor";
  EXPECT_EQ(vel[2], 0.0f);
  const double lost = 0.5 * double{mass} * speed * speed;
  EXPECT_NEAR(sums.face_work, lost, 1e-6 * lost);
  EXPECT_EQ(sph.face_work, sums.face_work) << "handed back with the SPH-type state";
  // A step away from the faces takes nothing.
  vel = {0.0f, 0.0f, speed, mass};
  device.step(host, 1e-5, 1e-5, true, sums);
  EXPECT_EQ(sph.face_work, 0.0);
}
}  // namespace

namespace {

// Device bytes of the step for the class counts of some sub-domain
// records, planned and allocated.
struct StepMemory {
  uint64_t planned, allocated, capacity;
};

StepMemory step_memory(const std::vector<int32_t>& records, bool uniform_soil) {
  const ParticleClassCounts counts =
      particle_class_counts(records.data(), static_cast<int32_t>(records.size() / 10));
  ParticleStepSetup setup;
  for (int k = 0; k < 4; ++k) setup.count[k] = counts.count[k];
  const uint64_t n = counts.start[3] + counts.count[3];
  std::vector<float> ratio(n, 0.0f), soil(4 * std::max<uint64_t>(1, counts.count[2]), 1.0f);
  if (!uniform_soil) soil[0] = 2.0f;
  setup.energy_ratio = ratio.data();
  setup.soil = soil.data();
  StepMemory m{};
  {
    ParticleDeviceStep plan(setup, true);
    m.planned = plan.device_bytes();
  }
  EXPECT_GE(ParticleDeviceStep::planned_megabytes(), 0);
  const uint64_t before = gpu_allocated_bytes.load();
  ParticleDeviceStep real(setup);
  m.allocated = gpu_allocated_bytes.load() - before;
  EXPECT_EQ(real.device_bytes(), m.allocated);
  m.capacity = real.cell_capacity();
  return m;
}

TEST_F(ParticleDeviceSteps, MemoryPlanEqualsTheAllocationForEachMix) {
  kernel_test::use_kernel_device();
  const StepMemory air = step_memory(particle_subdomain_records({{1000, 1000}}), true);
  const StepMemory air_he =
      step_memory(particle_subdomain_records({{1000, 500}, {2000, 500}}), true);
  const StepMemory reserved =
      step_memory(particle_subdomain_records({{1000, 1000}, {5000, 300}}), true);
  const StepMemory soil_uniform =
      step_memory(particle_subdomain_records({{1000, 500}, {3000, 500}}), true);
  const StepMemory soil_varied =
      step_memory(particle_subdomain_records({{1000, 500}, {3000, 500}}), false);
  for (const StepMemory& m : {air, air_he, reserved, soil_uniform, soil_varied})
    EXPECT_EQ(m.planned, m.allocated);
  // High explosive: ten cells a particle in the two cell arrays.
  EXPECT_EQ(air.capacity, 1000u);
  EXPECT_EQ(air_he.capacity, 10000u);
  EXPECT_EQ(air_he.allocated - air.allocated, 2u * 4u * 9000u);
  // A record of code 5000 or more brings no particles.
  EXPECT_EQ(reserved.allocated, air.allocated);
  // Grains that differ keep their four constants on the device.
  EXPECT_EQ(soil_varied.allocated - soil_uniform.allocated, 4u * 4u * 500u);
}

}  // namespace
