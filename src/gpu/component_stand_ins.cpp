// The stand-in of the GPU particle component, still without device code
// (see its header).
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gpu/component_journal.h"
#include "gpu/particles_component.h"
#include "gpu/thread_worker.h"
#include "gpu/tracked_memory.h"

namespace {

// Plans (counting) or allocates `bytes` of device memory under `file`.
void* stand_in_block(bool counting, uint64_t bytes, const char* file, int32_t line) {
  if (!counting) return tracked_cuda_malloc(bytes == 0 ? 1 : bytes, 1, file, line);
  const bool mode = gpu_memory_counting_mode;
  gpu_memory_counting_mode = true;
  tracked_cuda_malloc(bytes == 0 ? 1 : bytes, 1, file, line);
  gpu_memory_counting_mode = mode;
  return nullptr;
}

void release_block(void*& block, const char* file, int32_t line) {
  if (block != nullptr) tracked_cuda_free(block, file, line);
  block = nullptr;
}

}  // namespace

// ---- particles ---------------------------------------------------------------

Particles::Particles(const ParticlesInitParam& record, int32_t, int32_t, const std::string&) : record_(record) {}

Particles::~Particles() { journal("particles deleted"); }

void Particles::allocate(bool counting) {
  const uint64_t count = static_cast<uint64_t>(record_.values[0] > 0 ? record_.values[0] : 0);
  void* block = stand_in_block(counting, count * 128, "particles", __LINE__);
  if (!counting) device_block_ = block;
}

cudaError_t Particles::setup_job() {
  allocate(false);
  journal("particles set-up");
  return cudaSuccess;
}

cudaError_t Particles::plan_job(DevicePlan plan) {
  plan_ = plan;
  journal("particles plan: device " + std::to_string(plan.device_id));
  return cudaSuccess;
}

cudaError_t Particles::second_setup_job() {
  journal("particles second set-up");
  return cudaSuccess;
}

// The step itself is not built into the component yet: it stops the run
// rather than leave the particles unmoved.
cudaError_t Particles::step_job(ParticlesPPCollisionParam) {
  journal("particles step");
  std::fprintf(stderr, " Error: the particle step on the GPU (*GPU) is not available in this build\n");
  std::fflush(stderr);
  stop_on_device_worker(1, false);
}

cudaError_t Particles::release_job() {
  release_block(device_block_, "particles", __LINE__);
  journal("particles release");
  return cudaSuccess;
}
