// ConjugateGradient (conjugate_gradient.h).
#include "gpu/conjugate_gradient.h"

#include <chrono>
#include <cstdio>

#include "gpu/component_journal.h"
#include "gpu/cuda_checks.h"
#include "gpu/kernels/vector_operations.h"
#include "gpu/tracked_memory.h"

namespace {

constexpr const char* source_file = "conjugate_gradient";

// The slot keeps only a start point. The matching timer_record_stop must follow on the same slot,
// so a second start before the stop overwrites the first.
void start(TimerSlot& slot) { slot.start = std::chrono::steady_clock::now(); }

// An empty array still requests one element, so a model with no entries takes the same path as a
// full one. When counting, the returned block is dropped and the member keeps its earlier pointer.
template <typename T>
void allocate_array(T*& array, uint64_t count, bool counting, int32_t line) {
  void* block = tracked_cuda_malloc(count == 0 ? 1 : count, static_cast<int32_t>(sizeof(T)), source_file, line);
  if (!counting) array = static_cast<T*>(block);
}

// The pointer is cleared after the free, so a repeated release_job finds nothing left to free
// here.
template <typename T>
void free_array(T*& array, int32_t line) {
  if (array != nullptr) tracked_cuda_free(array, source_file, line);
  array = nullptr;
}

}  // namespace

// The record is kept by value, but second_setup_job still reads the host matrix arrays through it,
// so those arrays must stay valid until that upload has run.
ConjugateGradient::ConjugateGradient(const ConjugateInitParam& record, int32_t options, int32_t setting,
                                     const std::string& log_path)
    : timing(log_path), record_(record), options_(options), setting_(setting) {}

// Only the cached reduction blocks are freed here. The streams and device arrays belong to
// release_job, which has to run first.
ConjugateGradient::~ConjugateGradient() {
  cache_.free_all();
  journal("conjugate gradient deleted");
}

void ConjugateGradient::allocate(bool counting) {
  const bool mode = gpu_memory_counting_mode;
  // The global flag is raised but not lowered: allocate(false) inside an outer counting pass still
  // counts. The saved mode is put back at the end.
  if (counting) gpu_memory_counting_mode = true;
  // A negative count becomes 0 before the cast, as it would otherwise wrap to a huge unsigned
  // size.
  const auto n = static_cast<uint64_t>(record_.equation_count > 0 ? record_.equation_count : 0);
  const auto entries = static_cast<uint64_t>(record_.entry_count > 0 ? record_.entry_count : 0);
  allocate_array(mask_, n, counting, __LINE__);
  allocate_array(b_, n, counting, __LINE__);
  allocate_array(values_, entries, counting, __LINE__);
  allocate_array(columns_, entries, counting, __LINE__);
  allocate_array(row_starts_, n + 1, counting, __LINE__);
  allocate_array(p_, n, counting, __LINE__);
  allocate_array(r_, n, counting, __LINE__);
  allocate_array(x_, n, counting, __LINE__);
  allocate_array(q_, n, counting, __LINE__);
  // Scratch for the dot products: launch_blas_dot fills it with one product per component and
  // reduce_sum_double adds them up.
  allocate_array(products_, n, counting, __LINE__);
  gpu_memory_counting_mode = mode;
}

cudaError_t ConjugateGradient::setup_job() {
  for (cudaStream_t& stream : streams_) check_cuda(cudaStreamCreate(&stream), source_file, __LINE__);
  allocate(false);
  journal("conjugate gradient set-up");
  return cudaSuccess;
}

cudaError_t ConjugateGradient::plan_job(DevicePlan plan) {
  plan_ = plan;
  journal("conjugate gradient plan: device " + std::to_string(plan.device_id));
  return cudaSuccess;
}

// The matrix upload.
cudaError_t ConjugateGradient::second_setup_job() {
  start(timing.send);
  const auto n = static_cast<size_t>(record_.equation_count > 0 ? record_.equation_count : 0);
  const auto entries = static_cast<size_t>(record_.entry_count > 0 ? record_.entry_count : 0);
  if (entries > 0) {
    check_cuda(cudaMemcpy(values_, record_.values, entries * 4, cudaMemcpyHostToDevice), source_file, __LINE__);
    check_cuda(cudaMemcpy(columns_, record_.columns, entries * 4, cudaMemcpyHostToDevice), source_file, __LINE__);
  }
  // The rows are the nodes' (three equations each): the host holds one
  // start per node and the end.
  if (n > 0)
    check_cuda(cudaMemcpy(row_starts_, record_.row_starts, (n / 3 + 1) * 4, cudaMemcpyHostToDevice), source_file,
               __LINE__);
  timer_record_stop(timing.send);
  journal("conjugate gradient second set-up");
  return cudaSuccess;
}

// Only the values change. The columns and row starts from second_setup_job stay in place, so the
// new values must follow the same sparsity pattern and order.
cudaError_t ConjugateGradient::update_values(float* values) {
  start(timing.send);
  const auto entries = static_cast<size_t>(record_.entry_count > 0 ? record_.entry_count : 0);
  if (entries > 0)
    check_cuda(cudaMemcpy(values_, values, entries * 4, cudaMemcpyHostToDevice), source_file, __LINE__);
  timer_record_stop(timing.send);
  journal("conjugate gradient values");
  return cudaSuccess;
}

// Needs the streams and arrays of setup_job and the uploaded matrix. The right-hand side is masked
// in the device copy b_, so the host's array is not altered.
cudaError_t ConjugateGradient::solve(ConjugateRuntimeParam record) {
  const auto n = static_cast<uint64_t>(record_.equation_count > 0 ? record_.equation_count : 0);
  iterations_ = 0;
  start(timing.send);
  // The two uploads run on separate streams. The cudaDeviceSynchronize below must finish both
  // before the mask is applied to b_.
  check_cuda(cudaMemcpyAsync(b_, record.second, n * 8, cudaMemcpyHostToDevice, streams_[0]), source_file, __LINE__);
  check_cuda(cudaMemcpyAsync(mask_, record.third, n * 4, cudaMemcpyHostToDevice, streams_[1]), source_file,
             __LINE__);
  check_cuda(cudaMemset(x_, 0, n * 8), source_file, __LINE__);
  check_cuda(cudaDeviceSynchronize(), source_file, __LINE__);
  timer_record_stop(timing.send);

  start(timing.compute);
  launch_vector_mult(b_, mask_, n);
  // With x = 0 the first residual b - A x is b itself, and the first search direction equals the
  // residual.
  check_cuda(cudaMemcpy(r_, b_, n * 8, cudaMemcpyDeviceToDevice), source_file, __LINE__);
  check_cuda(cudaMemcpy(p_, b_, n * 8, cudaMemcpyDeviceToDevice), source_file, __LINE__);
  launch_blas_dot(products_, r_, r_, n);
  const double rho0 = reduce_sum_double(products_, n, cache_, nullptr);
  double rho = rho0;
  // A zero right-hand side already has the solution x = 0. Skipping the loop also avoids dividing
  // by rho0 in the stop test.
  if (rho0 != 0.0) {
    // The test compares squared norms, so 1e-8 means the residual norm has dropped to 1e-4 of its
    // first value. Starting at 1.0 ensures that one pass is begun.
    for (double test = 1.0; test > cg_tolerance;) {
      launch_spmv_csr(values_, row_starts_, columns_, p_, q_, n);
      // The product can put values on fixed components. Masking q keeps r, p and x at zero there
      // through all passes.
      launch_vector_mult(q_, mask_, n);
      launch_blas_dot(products_, p_, q_, n);
      // The check below is written as a negated comparison so that a NaN curvature leaves the loop
      // too.
      const double curvature = reduce_sum_double(products_, n, cache_, nullptr);
      // No curvature along p (free components without mass): the solve
      // keeps its iterate rather than dividing by zero.
      if (!(curvature > 0.0)) break;
      // With rho = 4 and p.q = 8, alpha is 0.5: x gains half of p and r loses half of q.
      const double alpha = rho / curvature;
      launch_blas_axpy(alpha, p_, x_, n);
      launch_blas_axpy(-alpha, q_, r_, n);
      launch_blas_dot(products_, r_, r_, n);
      const double rho_new = reduce_sum_double(products_, n, cache_, nullptr);
      // Must be taken before rho is overwritten, since it needs both the old and the new squared
      // residual.
      const double beta = rho_new / rho;
      rho = rho_new;
      // Scaling first and adding r second gives p = r + beta p. In the other order r would be
      // scaled as well.
      launch_blas_scal(beta, p_, n);
      launch_blas_axpy(1.0, r_, p_, n);
      // Counted after x and r are updated, so a pass that stops on curvature is not included in
      // last_iterations.
      if (++iterations_ == cg_iteration_limit) break;
      test = rho_new / rho0;
    }
  }
  if (iterations_ == cg_iteration_limit) {
    std::printf("Warning: Slow convergence in SMS\n");
    std::fflush(stdout);
  }
  timer_record_stop(timing.compute);

  start(timing.receive);
  // Reached from every exit of the loop, so the host receives the latest iterate even when the
  // tolerance was not met.
  check_cuda(cudaMemcpy(record.first, x_, n * 8, cudaMemcpyDeviceToHost), source_file, __LINE__);
  timer_record_stop(timing.receive);
  journal("conjugate gradient solve");
  return cudaSuccess;
}

// The streams go first, then the cached blocks and the arrays. An array added to allocate needs
// its own line here.
cudaError_t ConjugateGradient::release_job() {
  for (cudaStream_t& stream : streams_) {
    if (stream != nullptr) check_cuda(cudaStreamDestroy(stream), source_file, __LINE__);
    stream = nullptr;
  }
  cache_.free_all();
  free_array(mask_, __LINE__);
  free_array(b_, __LINE__);
  free_array(values_, __LINE__);
  free_array(columns_, __LINE__);
  free_array(row_starts_, __LINE__);
  free_array(p_, __LINE__);
  free_array(r_, __LINE__);
  free_array(x_, __LINE__);
  free_array(q_, __LINE__);
  free_array(products_, __LINE__);
  journal("conjugate gradient release");
  return cudaSuccess;
}
