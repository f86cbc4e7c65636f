// Particles: the discrete particle step on one device. This is the stand-in
// of the component: it plans and allocates a device block and journals its
// jobs; its step stops the run as not available in this build.
#pragma once

#include <cstdint>
#include <string>

#include "gpu/device_plan.h"
#include "gpu/job_records.h"
#include "platform/device_api.h"

class Particles {
 public:
  Particles(const ParticlesInitParam& record, int32_t options, int32_t setting, const std::string& log_path);
  ~Particles();
  Particles(const Particles&) = delete;
  Particles& operator=(const Particles&) = delete;

  void allocate(bool counting);
  cudaError_t setup_job();
  cudaError_t plan_job(DevicePlan plan);
  cudaError_t second_setup_job();
  cudaError_t step_job(ParticlesPPCollisionParam record);
  cudaError_t release_job();

  float total_time() const { return 0.0f; }
  void print_timing() const {}

 private:
  ParticlesInitParam record_;
  DevicePlan plan_{};
  void* device_block_ = nullptr;
};
