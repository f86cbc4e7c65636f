// The host's activity flags in the device particle step: the slot state of
// each particle says whether the device accelerates it, as the host would.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/particles_component.h"
#include "gpu_solver_support.h"

namespace {

class ParticleActivity : public gpu_solver_test::SolverTest {};

void create_one_device_solver(const std::string& folder) {
  int32_t table[50];
  for (int32_t& id : table) id = -1;
  gpu_solver_create(10, "1", (folder + "/").c_str(), 1, -1, 0, table, 0, 0, 1);
}

TEST_F(ParticleActivity, OnlyParticlesActiveForTheHostAreAccelerated) {
  use_devices(1, 64);
  // Three air particles far apart at rest, each pushed along x: one
  // active, one that left, one not yet active for the host.
  struct Case {
    int32_t state;
    float expected_vx;  // after one step, dt = dt_prev = 1e-4, F/m = 1e4
    int32_t state_after;
  };
  const Case cases[] = {{slot_active, 1.0f, slot_active},
                        {slot_left, 0.0f, slot_left},
                        {slot_held, 0.0f, slot_held}};
  const int32_t n = 3;
  float box[6] = {0, 0, 0, 1, 1, 1}, corner[3] = {1, 1, 1};
  int32_t codes[6] = {1, 1, 1, 1, 1, 1};
  std::vector<int32_t> records(10, 0), leak(n);
  records[1] = 1000;
  records[2] = n;
  std::vector<float> coord, velo, force, thermal(n, -1.0f), eint(n, 0.0f), ratio(n, 0.0f), soil(4, 1000.0f);
  for (int32_t i = 0; i < n; ++i) {
    leak[i] = cases[i].state;
    coord.insert(coord.end(), {0.2f + 0.3f * i, 0.5f, 0.5f, 1e-3f});
    velo.insert(velo.end(), {0.0f, 0.0f, 0.0f, 1e-6f});
    force.insert(force.end(), {1e-2f, 0.0f, 0.0f, 0.0f});
  }
  create_one_device_solver(folder_.string());
  void* const a3[3] = {box, corner, codes};
  void* const a9[9] = {records.data(), nullptr, nullptr, leak.data(), ratio.data(), soil.data(), nullptr, nullptr,
                       nullptr};
  gpu_create_particles(n, 30, 0, 1.0, a3, 1, a9);
  gpu_solver_setup();
  double sums[13] = {};
  double momenta[4][3] = {};
  int32_t collisions = 0;
  void* a29[29] = {};
  a29[0] = leak.data();
  a29[1] = coord.data();
  a29[2] = velo.data();
  a29[3] = force.data();
  a29[4] = thermal.data();
  a29[10] = eint.data();
  for (int32_t k = 0; k < 13; ++k) a29[11 + k] = &sums[k];
  for (int32_t k = 0; k < 4; ++k) a29[24 + k] = momenta[k];
  a29[28] = &collisions;
  gpu_particles_step(a29, 1e-4, 1e-4, 0.0, 1, 0);
  for (int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(velo[4 * i], cases[i].expected_vx, 1e-5f);
    EXPECT_EQ(leak[i], cases[i].state_after);
    EXPECT_EQ(force[4 * i], 0.0f);  // the forces are cleared once sent
  }
  EXPECT_EQ(collisions, 0);
  // Only the active particle moved: 1 m/s over one step.
  EXPECT_NEAR(coord[0], 0.2f + 1e-4f, 1e-6f);
  EXPECT_EQ(coord[8], 0.8f);
}

}  // namespace
