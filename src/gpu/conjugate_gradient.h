// ConjugateGradient: the solve of the selective mass scaling system M a = f
// on one device. The matrix is a node matrix (0-based compressed rows,
// single-precision values) acting on each Cartesian component; a mask of
// the free components (1 free, 0 fixed) removes the others. Conjugate
// gradients from x = 0, stopping when the squared residual falls to 1e-8 of
// the first, after cg_iteration_limit passes ("Warning: Slow convergence in
// SMS" once a solve), or where p.q is not positive (no curvature along the
// search direction, such as free nodes without mass): the solve then keeps
// the current iterate. Every job runs on the worker of its device.
#pragma once

#include <cstdint>
#include <string>

#include "gpu/cached_allocator.h"
#include "gpu/device_plan.h"
#include "gpu/job_records.h"
#include "platform/device_api.h"
#include "state/timers.h"

// Passes of one solve at most (the host solve's limit).
inline constexpr int32_t cg_iteration_limit = 200;
// The stop test on the squared residual relative to the first.
inline constexpr double cg_tolerance = 1e-8;

class ConjugateGradient {
 public:
  ConjugateGradient(const ConjugateInitParam& record, int32_t options, int32_t setting, const std::string& log_path);
  ~ConjugateGradient();
  ConjugateGradient(const ConjugateGradient&) = delete;
  ConjugateGradient& operator=(const ConjugateGradient&) = delete;

  // Allocates the device arrays, or only counts them (the memory plan).
  void allocate(bool counting);
  // Set-up jobs: streams and arrays; the plan; the matrix upload.
  cudaError_t setup_job();
  cudaError_t plan_job(DevicePlan plan);
  cudaError_t second_setup_job();
  // record.first: the solution (out), second: the right-hand side, third:
  // the mask; `length` values each.
  cudaError_t solve(ConjugateRuntimeParam record);
  // New matrix values (entry_count floats) from the host.
  cudaError_t update_values(float* values);
  cudaError_t release_job();

  // Passes of the last solve.
  int32_t last_iterations() const { return iterations_; }

  TimingRecord timing;

 private:
  ConjugateInitParam record_;
  DevicePlan plan_{};
  // Kept as the solver handed them over; the solve reads neither yet.
  [[maybe_unused]] int32_t options_ = 0;
  [[maybe_unused]] int32_t setting_ = 0;
  int32_t iterations_ = 0;
  cudaStream_t streams_[3] = {};
  CachedAllocator cache_;
  // Device arrays.
  float* values_ = nullptr;
  int32_t* columns_ = nullptr;
  int32_t* row_starts_ = nullptr;
  int32_t* mask_ = nullptr;
  double* b_ = nullptr;
  double* p_ = nullptr;
  double* r_ = nullptr;
  double* x_ = nullptr;
  double* q_ = nullptr;
  double* products_ = nullptr;
};
