// The SPH step through the main program on a fake module that moves its
// particles by the forces it gets (v += F/m dt, x += v dt for the active
// ones): gravity's work in energy.out's balance, the domain check with its
// ghosts and the states the module owns, and the sensors' rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "run/kestova_run.h"
#include "sph/sph_entries.h"
#include "sph/sph_setup_runs.h"
#include "state/contact_state.h"
#include "state/energy_terms.h"
#include "state/run_control.h"
#include "state/sph_counts.h"

namespace sph_step_run_test {
namespace {

using kestova_run::number_rows;

// Step of the fake module: it writes "step" (step count, dt), "state" (the
// states it receives), "force" (the four force values of each particle)
// and "x" (positions) to "sph_steps.txt", then moves the active particles
// by their forces and the inactive ones (state 1) on their free flight,
// sets every pressure to 1.25 and returns a stable step of 1 s. At step
// remove_at it removes particle 1 (state 3).
int32_t remove_at = -1;

void fake_create(SphModuleKind kind, const SphCreateParam& p, const std::string&) {
  std::FILE* f = std::fopen("sph_steps.txt", "w");
  std::fprintf(f, "create %d %d %d\n", static_cast<int>(kind), p.n_particles, p.restart_flag);
  std::fclose(f);
}

void fake_step(SphModuleKind, const SphStepParam& p) {
  const int32_t n = n_sph_particles;
  std::FILE* f = std::fopen("sph_steps.txt", "a");
  std::fprintf(f, "step %d %.9g\nstate", step_count, static_cast<double>(p.dt));
  for (int32_t k = 0; k < n; ++k) std::fprintf(f, " %d", p.fail[k]);
  std::fprintf(f, "\nforce");
  for (int32_t k = 0; k < 4 * n; ++k) std::fprintf(f, " %.9g", static_cast<double>(p.force[k]));
  std::fprintf(f, "\nx");
  for (int32_t k = 0; k < 4 * n; ++k) std::fprintf(f, " %.9g", static_cast<double>(p.coord[k]));
  std::fprintf(f, "\n");
  std::fclose(f);
  for (int32_t k = 0; k < n; ++k) {
    p.pres[k] = 1.25f;
    if (p.fail[k] >= 2) continue;
    float* v = p.velo + 4 * k;
    for (int c = 0; c < 3; ++c) {
      // Inactive particles (no force) fly on under gravity.
      const float a = p.fail[k] == 0 ? p.force[4 * k + c] / v[3]
                      : c == sph_gravity_axis - 1 ? -static_cast<float>(sph_gravity_acceleration) : 0.0f;
      v[c] += a * p.dt;
      p.coord[4 * k + c] += v[c] * p.dt;
    }
  }
  if (step_count == remove_at) p.fail[0] = 3;
  *p.dt_sph = 1.0f;
  *p.energy_increment = 0.0f;
}

class SphStepRun : public sph_runs::SphSetupRun {
 protected:
  sph_runs::SetupRun run_steps(const std::string& deck, int32_t remove_particle_at = -1) {
    return run_main(
        deck, {},
        [remove_particle_at] {
          // The child starts like a fresh process: no energy left from the
          // tests that ran before in this one.
          energy_terms = ModelEnergyTerms{};
          remove_at = remove_particle_at;
          sph_module_entries.create = fake_create;
          sph_module_entries.step = fake_step;
        },
        "sph_steps.txt");
  }
  std::string deck(const std::string& name) { return read(std::filesystem::path(KESTOVA_DECKS) / "sph" / name); }
};

constexpr double g = 9.81;

TEST_F(SphStepRun, FreeFallKeepsTheEnergyBalance) {
  const sph_runs::SetupRun r = run_steps(deck("free_fall.k"));
  ASSERT_EQ(r.exit_code, 0) << r.screen;
  const auto& steps = r.store["step"];
  ASSERT_GT(steps.size(), 50u);
  double dt = 0.0;
  for (const auto& s : steps) dt = std::max(dt, s[1]);
  // The water's mass from the part sums (part 1, column 4 of "part.out").
  double mass = 0.0;
  for (const auto& row : number_rows(read(folder_ / "part.out")))
    if (row[1] == 1) mass = row[3];
  // Two lattice points a side spanning the cube: 8 particles of 1 kg.
  ASSERT_NEAR(mass, 8.0, 1e-6);
  const auto rows = number_rows(read(folder_ / "energy.out"));
  ASSERT_GT(rows.size(), 40u);
  for (const auto& row : rows) {
    const double t = row[0];
    // Kinetic energy of the fall, 1/2 m (g t)^2, within a step of it; the
    // balance holds gravity's work to the rectangle rule: m g^2 dt t.
    EXPECT_NEAR(row[7], 0.5 * mass * g * g * t * t, mass * g * g * dt * t + 1e-9) << t;
    EXPECT_LE(std::fabs(row[25]), mass * g * g * dt * t + 1e-9) << "balance at " << t;
  }
  // Without gravity's work the balance would be off by the kinetic energy.
  const double t_end = rows.back()[0];
  EXPECT_GT(0.5 * mass * g * g * t_end * t_end, 20.0 * mass * g * g * dt * t_end);
}

TEST_F(SphStepRun, DomainCheckRetiresAndReturnsParticlesButNotTheirGhosts) {
  const sph_runs::SetupRun r = run_steps(deck("domain_arc.k"), 5);
  ASSERT_EQ(r.exit_code, 0) << r.screen;
  const auto& states = r.store["state"];
  const auto& forces = r.store["force"];
  const auto& x = r.store["x"];
  ASSERT_GT(states.size(), 100u);
  const size_t n = states[0].size();
  ASSERT_EQ(n, 16u) << "8 particles with a ghost each (y symmetry)";
  const auto ghost = [](size_t k) { return k % 2 == 1; };  // each ghost follows its parent
  bool left_and_returned = false;
  std::vector<int> was_out(n, 0);
  for (size_t i = 1; i < states.size(); ++i) {
    for (size_t k = 0; k < n; ++k) {
      const int state = static_cast<int>(states[i][k]);
      // Every particle that is not active enters the step with four zero forces.
      if (state != 0) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(forces[i][4 * k + c], 0.0) << i << " " << k;
      }
      if (k == 0 && i > 5) {
        EXPECT_EQ(state, 3) << "the module's removal stands, step " << i;
        continue;
      }
      if (ghost(k)) {
        if (was_out[k]) {
          EXPECT_EQ(state, 1) << "a ghost stays off, step " << i;
        }
        if (state == 1) was_out[k] = 1;
        continue;
      }
      const double z = x[i][4 * k + 2];
      const int expected = z >= -0.01 && z <= 0.13 ? 0 : 1;
      EXPECT_EQ(state, expected) << "step " << i << " particle " << k + 1 << " z " << z;
      if (state == 1) was_out[k] = 1;
      if (state == 0 && was_out[k] == 1) left_and_returned = true;
    }
  }
  EXPECT_TRUE(left_and_returned);
  // The sensors see the ghosts: over y < 0 only ghosts lie, at the top
  // layer's height z = 0.1 at the start, with the module's pressure 1.25
  // after the first step.
  const auto level = number_rows(read(folder_ / "sph_sensor_water_level.out"));
  const auto pressure = number_rows(read(folder_ / "sph_sensor_pressure.out"));
  ASSERT_GT(level.size(), 2u);
  EXPECT_EQ(level[0][1], 5);
  EXPECT_NEAR(level[0][2], 0.1, 1e-6);
  ASSERT_EQ(pressure.size(), level.size()) << "one row per output and sensor";
  EXPECT_EQ(pressure.back()[1], 4);
  EXPECT_NEAR(pressure.back()[2], 1.25, 1e-6);
}

TEST_F(SphStepRun, SensorsWriteTheirRows) {
  const sph_runs::SetupRun r = run_steps(deck("free_fall_sensors.k"));
  ASSERT_EQ(r.exit_code, 0) << r.screen;
  const std::string pressure = read(folder_ / "sph_sensor_pressure.out");
  // Rows: time, ID, mean pressure; the fake's pressures are 1.25 after the
  // first step.
  EXPECT_NE(pressure.find("         7  0.12500E+01"), std::string::npos) << pressure;
  const auto p_rows = number_rows(pressure);
  ASSERT_GT(p_rows.size(), 10u);
  EXPECT_EQ(p_rows[0][2], 0.0) << "no pressure before the first step";
  // Water level: the top layer at z = 0.1 falling as 0.1 - g t^2 / 2.
  const auto level = number_rows(read(folder_ / "sph_sensor_water_level.out"));
  ASSERT_GT(level.size(), 10u);
  for (const auto& row : level) EXPECT_NEAR(row[2], std::max(0.0, 0.1 - 0.5 * g * row[0] * row[0]), 2e-3) << row[0];
  // Flow through the disc at z = 0.06: the lower layer starts behind it and
  // never counts; the upper layer's four particles (4 kg) count once,
  // after they have fallen 0.04 m.
  const auto flow = number_rows(read(folder_ / "sph_sensor_flow.out"));
  ASSERT_GT(flow.size(), 10u);
  for (const auto& row : flow) {
    EXPECT_EQ(row[1], 3);
    const double expected = 0.1 - 0.5 * g * row[0] * row[0] < 0.06 - 1e-3 ? 4.0 : 0.0;
    if (std::fabs(0.1 - 0.5 * g * row[0] * row[0] - 0.06) > 2e-3) {
      EXPECT_NEAR(row[2], expected, 1e-6) << row[0];
    }
  }
  EXPECT_NEAR(flow.back()[2], 4.0, 1e-6);
  // One row per output time and sensor: the single card of each command is
  // read, nothing past it.
  EXPECT_EQ(p_rows.size(), level.size());
  EXPECT_EQ(flow.size(), level.size());
}

TEST_F(SphStepRun, WaterLevelWithoutGravityIsTheHeight) {
  // The same cube at rest without *LOAD_GRAVITY: the level is the top
  // layer's z (0.1), not its x (0).
  std::string d = deck("free_fall_sensors.k");
  d.erase(d.find("*LOAD_GRAVITY"), d.find("*TIME") - d.find("*LOAD_GRAVITY"));
  const sph_runs::SetupRun r = run_steps(d);
  ASSERT_EQ(r.exit_code, 0) << r.screen;
  const auto level = number_rows(read(folder_ / "sph_sensor_water_level.out"));
  ASSERT_GT(level.size(), 10u);
  for (const auto& row : level) EXPECT_NEAR(row[2], 0.1, 1e-6) << row[0];
}

TEST_F(SphStepRun, AFifthFlowSensorStopsAtSetUp) {
  std::string d = deck("free_fall.k");
  std::string sensors;
  for (int k = 1; k <= 5; ++k)
    sensors += "*SPH_SENSOR_FLOW\n\"disc " + std::to_string(k) + "\"\n" + std::to_string(k) +
               ", 0.05, 0.05, 0.06, 1.0, 0.0, 0.0, 1.0\n";
  d.insert(d.find("*END"), sensors);
  const sph_runs::SetupRun r = run_steps(d);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.screen.find("No more than 4 SPH_FLOW_SENSORS allowed"), std::string::npos) << r.screen;
  EXPECT_TRUE(r.store["create"].empty()) << "stopped before the module is made";
}

TEST_F(SphStepRun, GravityOfALocalSystemOrASecondLoadStops) {
  const std::string base = deck("free_fall.k");
  const std::string second = "*LOAD_GRAVITY\n\"More\"\n    1, 5, 0, 0\n";
  std::string two = base;
  two.insert(two.find("*TIME"), second);
  std::string local = base;
  local.replace(local.find("    3, 5, 0, 0"), 14, "    3, 5, 0, 9");
  local.insert(local.find("*TIME"), "*COORDINATE_SYSTEM_FIXED\n\"frame\"\n9, 0.0, 0.0, 0.0, 0, 0\n1.0, 0.0, 0.0, 0.0, 1.0, 0.0\n");
  for (const std::string& d : {two, local}) {
    const sph_runs::SetupRun r = run_steps(d);
    EXPECT_EQ(r.exit_code, 1) << r.screen;
    EXPECT_NE(r.screen.find("Error: SPH particles take"), std::string::npos) << r.screen;
    EXPECT_NE(r.errors.find("#E#"), std::string::npos) << r.errors;
  }
}

}  // namespace
}  // namespace sph_step_run_test
