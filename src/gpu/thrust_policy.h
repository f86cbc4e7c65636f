// The execution policy of the device side's Thrust calls (reductions,
// sorts): on the component's stream, with its CachedAllocator serving the
// temporaries. Under nvcc Thrust's own device system runs them. In the
// host-emulated build Thrust's sequential host system does, on the calling
// thread, after the stream's earlier work (which the emulation may defer)
// has run: its OpenMP system would split sums by the thread count (results
// would depend on OMP_NUM_THREADS) and would take temporaries inside its
// parallel regions, on threads whose current device is not the job's and
// where a failed allocation ends the process. Include it from .cu files
// only, and from few: Thrust's headers are most of their compile time.
#pragma once

#include "gpu/cached_allocator.h"
#include "platform/device_api.h"

#if defined(__CUDACC__)
#include <thrust/system/cuda/execution_policy.h>

inline auto device_policy(CachedAllocator& allocator, cudaStream_t stream) {
  return thrust::cuda::par(allocator).on(stream);
}

#else
#include <thrust/system/cpp/execution_policy.h>

inline auto device_policy(CachedAllocator& allocator, cudaStream_t stream) {
  cudaStreamSynchronize(stream);
  return thrust::cpp::par(allocator);
}

#endif
