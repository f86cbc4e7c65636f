// The GPU particle component of this build: a particle step asked of it
// stops the run, saying it is not available, instead of leaving the
// particles where they were.
#include <gtest/gtest.h>

#include "gpu_solver_support.h"

namespace {

class ParticleComponent : public gpu_solver_test::SolverTest {};

void step_particles_on_device(const std::string& folder) {
  int32_t table[50];
  for (int32_t& id : table) id = -1;
  gpu_solver_create(10, "1", (folder + "/").c_str(), 1, -1, 0, table, 0, 0, 1);
  void* const a3[3] = {};
  void* const a9[9] = {};
  gpu_create_particles(4, 30, 0, 1.0, a3, 0, a9);
  gpu_solver_setup();
  void* const a29[29] = {};
  gpu_particles_step(a29, 1e-6, 1e-6, 0.0, 0, 1);
}

TEST_F(ParticleComponent, AParticleStepStopsTheRunAsNotAvailableInThisBuild) {
  use_devices(1, 64);
  EXPECT_EXIT(step_particles_on_device(folder_.string()), testing::ExitedWithCode(1),
              "the particle step on the GPU \\(\\*GPU\\) is not available in this build");
}

}  // namespace
