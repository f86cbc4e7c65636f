// The SPH step driver on a recording fake module: gravity on active and
// inactive particles, the bookkeeping of the returned step, the work of
// gravity, and the subcycling of the water-entry module.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/model_fixture.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "model/run_controls.h"
#include "sph/sph_entries.h"
#include "sph/sph_step.h"
#include "state/energy_terms.h"
#include "state/run_control.h"
#include "state/sph_counts.h"
#include "state/step_state.h"

namespace sph_step_test {
namespace {

struct Call {
  SphModuleKind kind;
  int32_t step;
  float dt, dt_prev;
  std::vector<float> force;
};
std::vector<Call> calls;
float returned_dt = 1.0f;
float returned_energy = 0.0f;

// Records the call, then gives every particle the velocity -1 along z.
void fake_step(SphModuleKind kind, const SphStepParam& p) {
  calls.push_back({kind, step_count, p.dt, p.dt_prev, std::vector<float>(p.force, p.force + 4 * n_sph_particles)});
  for (int32_t k = 0; k < n_sph_particles; ++k) p.velo[4 * k + 2] = -1.0f;
  *p.dt_sph = returned_dt;
  *p.energy_increment = returned_energy;
}

// Three particles of mass 2: active, inactive (1), held by an emitter (2);
// a fourth, a ghost of the first. No contact faces.
class SphStep : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    saved_ = sph_module_entries;
    sph_module_entries.step = fake_step;
    calls.clear();
    returned_dt = 1.0f;
    returned_energy = 0.0f;
    n_sph_particles = 4;
    n_sph_fluid_commands = 1;
    n_sph_water_entry_lab_commands = sph_2d = sph_subcycling = sph_subcycle_count = 0;
    energy_terms.sph_gravity_work = 0.0;
    energy_terms.sph_viscosity_energy = 0.0;
    put_s("ip_sph_coord", std::vector<float>(16, 0.0f));
    put_s("ip_sph_velo", {0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2});
    put_s("ip_sph_force", {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4});
    put_i("ip_sph_fail", {0, 1, 2, 0});
    put_i("ip_sph_ghost", {0, 0, 0, 1});
    put_i("ip_sph_idata", std::vector<int32_t>(50, 0));
    put_s("ip_sph_rdata", std::vector<float>(50, 0.0f));
    put_s("ip_sph_cont_data", std::vector<float>(50, 0.0f));
    step_count = 0;
    step_clock.step = 1e-3;
    step_clock.previous_step = 5e-4;
    step_clock.time = 0.0;
    // No *SPH_FLUID record: the domain check reads geometry 0 (none).
  }
  void TearDown() override {
    sph_module_entries = saved_;
    n_sph_particles = 0;
    n_sph_fluid_commands = 0;
    sph_gravity_axis = 0;
    sph_gravity_acceleration = energy_terms.sph_gravity_work = 0.0;
    sph_2d = sph_subcycling = sph_subcycle_count = n_sph_water_entry_lab_commands = 0;
    ModelTest::TearDown();
  }
  SphModuleEntries saved_{};
};

TEST_F(SphStep, GravityLoadsActiveParticlesAndZeroesTheOthers) {
  sph_gravity_axis = 3;
  sph_gravity_acceleration = 10.0;
  sph_step();  // no *LOAD_GRAVITY curve: the value set here holds
  ASSERT_EQ(calls.size(), 1u);
  const std::vector<float>& f = calls[0].force;
  // Active: the contact force with -m g added along z, the fourth value kept.
  EXPECT_EQ(std::vector<float>(f.begin(), f.begin() + 4), (std::vector<float>{1, 2, 3 - 20, 4}));
  // Inactive and held: four zero values.
  EXPECT_EQ(std::vector<float>(f.begin() + 4, f.begin() + 12), std::vector<float>(8, 0.0f));
  // Afterwards fx, fy, fz are cleared and the fourth value stays.
  EXPECT_EQ(sa[ip_sph_force], 0.0f);
  EXPECT_EQ(sa[ip_sph_force + 2], 0.0f);
  EXPECT_EQ(sa[ip_sph_force + 3], 4.0f);
  // Work of gravity: -m g v dt over the real particles not inactive (the
  // active and the held one; not the ghost): -(2 * 10 * -1 * 1e-3) * 2.
  EXPECT_NEAR(energy_terms.sph_gravity_work, 0.04, 1e-12);
}

TEST_F(SphStep, WithoutGravityTheContactForcesPassUnchanged) {
  sph_step();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].force, (std::vector<float>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
  EXPECT_EQ(calls[0].kind, SphModuleKind::fluid);
  EXPECT_FLOAT_EQ(calls[0].dt, 1e-3f);
  EXPECT_FLOAT_EQ(calls[0].dt_prev, 5e-4f);
  EXPECT_EQ(energy_terms.sph_gravity_work, 0.0);
}

TEST_F(SphStep, ReturnedStepAndEnergyAreBooked) {
  struct Case {
    float returned;
    double stable;
  } cases[] = {{2.5e-4f, 2.5e-4f}, {0.0f, 1e-15f}, {-1.0f, 1e-15f}};
  for (const Case& c : cases) {
    returned_dt = c.returned;
    returned_energy = 0.5f;
    sph_step();
    EXPECT_EQ(sph_time_step, c.stable) << c.returned;
  }
  EXPECT_DOUBLE_EQ(energy_terms.sph_viscosity_energy, 1.5);
}

TEST_F(SphStep, TwoDimensionalModuleTakesItsOwnStep) {
  sph_2d = 1;
  sph_step();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, SphModuleKind::two_d);
  n_sph_particles = 0;
  sph_step();
  EXPECT_EQ(calls.size(), 1u) << "no particles, no step";
}

TEST_F(SphStep, WaterEntrySubcyclesWithAFixedStep) {
  n_sph_fluid_commands = 0;
  n_sph_water_entry_lab_commands = 1;
  sph_time_step = 1.0;
  min_time_step = max_time_step = 1e-3;
  sph_gravity_axis = 3;
  sph_gravity_acceleration = 10.0;
  for (step_count = 0; step_count <= 45; ++step_count) sph_step();
  ASSERT_EQ(sph_subcycling, 1);
  // Gravity's work over the three fluid steps of 20 dt each: the fake
  // leaves the active and the held particle (mass 2) at v = -1.
  EXPECT_NEAR(energy_terms.sph_gravity_work, 3 * 2 * (2.0 * 10.0 * 1.0 * 20e-3), 1e-12);
  ASSERT_EQ(calls.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i].kind, SphModuleKind::water_entry_lab);
    EXPECT_EQ(calls[i].step, static_cast<int32_t>(20 * i));
    EXPECT_FLOAT_EQ(calls[i].dt, 20 * 1e-3f);
    EXPECT_FLOAT_EQ(calls[i].dt_prev, 20 * 5e-4f);
  }
  min_time_step = 0.0;
  max_time_step = 1e10;
}

TEST_F(SphStep, WaterEntryCandidatesOnlyAboveFortySteps) {
  n_sph_fluid_commands = 0;
  n_sph_water_entry_lab_commands = 1;
  struct Case {
    double stable, dt_min, dt_max;
    int32_t subcycling;
  } cases[] = {{40e-3, 1e-3, 1e-3, 0}, {41e-3, 0.0, 1e10, 0}, {41e-3, 1e-3, 1e-3, 1}};
  for (const Case& c : cases) {
    sph_subcycling = 0;
    calls.clear();
    sph_time_step = c.stable;
    min_time_step = c.dt_min;
    max_time_step = c.dt_max;
    step_count = 0;
    sph_step();
    EXPECT_EQ(sph_subcycling, c.subcycling) << c.stable << " " << c.dt_min;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FLOAT_EQ(calls[0].dt, c.subcycling == 1 ? 20e-3f : 1e-3f);
  }
  min_time_step = 0.0;
  max_time_step = 1e10;
}

}  // namespace
}  // namespace sph_step_test
