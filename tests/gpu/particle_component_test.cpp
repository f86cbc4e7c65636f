// The GPU particle component through the solver's entries: the hand-over
// of a small domain, steps of the host's arrays with the sums handed back
// and the slot states of particles that left; a metal group whose curve is
// no tabulated curve and full contact lists stop the run.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "gpu_solver_support.h"

namespace {

class ParticleComponent : public gpu_solver_test::SolverTest {};

// A particle domain in the host's layout: sub-domain records of (code,
// count), particles at random in the unit box.
struct HandedDomain {
  float box[6] = {0, 0, 0, 1, 1, 1}, corner[3] = {1, 1, 1};
  int32_t codes[6] = {1, 1, 1, 0, 1, 1};  // x-high open
  std::vector<int32_t> records, leak;
  std::vector<float> coord, velo, force, thermal, eint, ratio, soil;
  // SPH-type groups (100 integers each), material parameters (100 each),
  // sound speeds and smoothing lengths, curve records (10 integers each)
  // and the curves' pairs.
  std::vector<int32_t> isph, curve_ints;
  std::vector<double> parameters, curve_values;
  std::vector<float> sph_constants;
  int32_t n = 0, curves = 0;

  HandedDomain(const std::vector<std::pair<int32_t, int32_t>>& code_and_count, float radius) {
    int32_t soil_count = 0;
    for (const auto& [code, count] : code_and_count) {
      std::vector<int32_t> r(10, 0);
      r[1] = code;
      r[2] = count;
      records.insert(records.end(), r.begin(), r.end());
      if (code < 5000) n += count;  // a record of code 5000 or more holds no particles
      if (code >= 3000 && code < 4000) soil_count += count;
    }
    std::mt19937 random(13);
    std::uniform_real_distribution<float> u(0.1f, 0.9f), s(-1.0f, 1.0f);
    for (int32_t i = 0; i < n; ++i) {
      coord.insert(coord.end(), {u(random), u(random), u(random), radius});
      velo.insert(velo.end(), {200 * s(random), 200 * s(random), 200 * s(random), 1e-6f});
      force.insert(force.end(), {0.0f, 0.0f, 0.0f, 0.0f});
    }
    leak.assign(n, 0);
    thermal.assign(n, -1.0f);
    eint.assign(n, 0.0f);
    ratio.assign(n, 0.0f);
    soil.assign(4 * std::max(1, soil_count), 1000.0f);
  }
  void hand_over(int32_t slots) {
    void* const a3[3] = {box, corner, codes};
    void* const a9[9] = {records.data(), isph.data(),          parameters.data(), leak.data(),
                         ratio.data(),   soil.data(),          sph_constants.data(), curve_ints.data(),
                         curve_values.data()};
    gpu_create_particles(n, slots, curves, 1.0, a3, static_cast<int32_t>(records.size() / 10), a9);
  }
};

void create_solver(const std::string& folder) {
  int32_t table[50];
  for (int32_t& id : table) id = -1;
  gpu_solver_create(10, "1", (folder + "/").c_str(), 1, -1, 0, table, 0, 0, 1);
}

struct StepSums {
  double values[13] = {};
  double momenta[4][3] = {};
  int32_t collisions = 0;
};

void step(HandedDomain& d, StepSums& s, int32_t energy_output) {
  void* a29[29] = {};
  a29[0] = d.leak.data();
  a29[1] = d.coord.data();
  a29[2] = d.velo.data();
  a29[3] = d.force.data();
  a29[4] = d.thermal.data();
  a29[10] = d.eint.data();
  for (int32_t k = 0; k < 13; ++k) a29[11 + k] = &s.values[k];
  for (int32_t k = 0; k < 4; ++k) a29[24 + k] = s.momenta[k];
  a29[28] = &s.collisions;
  gpu_particles_step(a29, 1e-4, 1e-4, 0.0, energy_output, 0);
}

TEST_F(ParticleComponent, StepsTheHandedDomainAndHandsBackSumsAndSlotStates) {
  use_devices(1, 64);
  HandedDomain d({{1000, 600}, {5000, 10}}, 0.004f);
  d.velo[0] = 5000.0f;  // particle 1 leaves through the open x-high face
  d.coord[0] = 0.8f;
  create_solver(folder_.string());
  d.hand_over(30);
  gpu_solver_setup();
  StepSums s;
  s.values[12] = -5.0;  // SPH-type kinetic energy: no such particles, untouched
  for (int32_t k = 0; k < 5; ++k) step(d, s, 1);
  EXPECT_EQ(d.leak[0], 1);
  for (int32_t i = 1; i < d.n; ++i) ASSERT_EQ(d.leak[i], 0) << i;
  EXPECT_GT(s.collisions, 0);
  double kinetic = 0.0, px = 0.0;
  for (int32_t i = 1; i < d.n; ++i) {
    const float* v = &d.velo[4 * i];
    kinetic += 0.5 * v[3] * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
    px += double{v[3]} * v[0];
  }
  EXPECT_NEAR(s.values[1], kinetic, 1e-5 * kinetic);  // air kinetic energy
  EXPECT_NEAR(s.momenta[0][0], px, 1e-5 * kinetic / 100);
  EXPECT_EQ(s.values[12], -5.0);
  // The thermal measure of the gas comes back (0 or the spread of the flow).
  for (int32_t i = 1; i < d.n; ++i) ASSERT_GE(d.thermal[i], 0.0f) << i;
}

// A metal group's hardening curve goes to the device only as a tabulated
// curve of the table: a curve number below 1 or past the table, or a curve
// of another kind, stops the set-up naming the material (the look-up would
// read outside the tables).
TEST_F(ParticleComponent, AMetalGroupWithoutATabulatedCurveStopsAtSetUp) {
  use_devices(1, 64);
  struct Case {
    const char* name;
    double curve;
    int32_t kind;
  };
  for (const Case& c : {Case{"no curve", 0.0, 1}, Case{"past the table", 2.0, 1}, Case{"a function", 1.0, 2}}) {
    SCOPED_TRACE(c.name);
    const auto hand_over = [&] {
      HandedDomain d({{4000, 8}}, 0.01f);
      d.isph.assign(100, 0);
      d.isph[0] = 2;  // material 2
      d.isph[1] = 3;  // metal
      d.isph[2] = 1;
      d.isph[3] = 8;
      d.parameters.assign(200, 0.0);
      d.parameters[100 + 6] = c.curve;
      d.sph_constants.assign(16, 0.05f);
      d.curves = 1;
      d.curve_ints = {9, 1, 2, c.kind, 0, 0, 0, 0, 0, 0};
      d.curve_values = {0.0, 100.0, 1.0, 200.0};
      create_solver(folder_.string());
      d.hand_over(60);
      gpu_solver_setup();
    };
    EXPECT_EXIT(hand_over(),
        testing::ExitedWithCode(1), "hardening curve of SPH-type metal material 2 is not a tabulated curve");
  }
}

TEST_F(ParticleComponent, AFullContactListStopsTheRun) {
  use_devices(1, 64);
  EXPECT_EXIT(
      {
        HandedDomain d({{3000, 4}}, 0.2f);
        for (int32_t i = 0; i < 4; ++i) {
          d.coord[4 * i] = 0.5f + 0.01f * i;
          d.coord[4 * i + 1] = d.coord[4 * i + 2] = 0.5f;
        }
        create_solver(folder_.string());
        d.hand_over(2);  // three neighbours each, two slots
        gpu_solver_setup();
        StepSums s;
        step(d, s, 1);
      },
      testing::ExitedWithCode(1),
      "the contact lists of 4 particles of the particle step on the GPU .* are full");
}

}  // namespace
