// ConjugateGradient: the solve of the selective mass scaling system on one
// device. This is the stand-in of the component: it plans and allocates a
// device block the size of the matrix, journals its jobs and solves
// nothing.
#pragma once

#include <cstdint>
#include <string>

#include "gpu/device_plan.h"
#include "gpu/job_records.h"
#include "platform/device_api.h"
#include "state/timers.h"

class ConjugateGradient {
 public:
  ConjugateGradient(const ConjugateInitParam& record, int32_t options, int32_t setting, const std::string& log_path);
  ~ConjugateGradient();
  ConjugateGradient(const ConjugateGradient&) = delete;
  ConjugateGradient& operator=(const ConjugateGradient&) = delete;

  void allocate(bool counting);
  cudaError_t setup_job();
  cudaError_t plan_job(DevicePlan plan);
  cudaError_t second_setup_job();
  cudaError_t solve(ConjugateRuntimeParam record);
  cudaError_t update_values(float* values);
  cudaError_t release_job();

  TimingRecord timing;

 private:
  ConjugateInitParam record_;
  DevicePlan plan_{};
  void* device_block_ = nullptr;
};
