// The launch helper of the element and solver kernels of this folder: the
// grid from an item count, the device's grid limit, and one call that
// launches on a stream and checks the launch at once under the kernel's
// label (check_kernel_launch stops the run on a failed launch, naming it).
#pragma once

#include <cstdint>

#include "gpu/cuda_checks.h"
#include "platform/device_code.h"

// The shape of the last launch of the calling thread, so that the tests see
// which kernel and block size a wrapper chose.
struct KernelLaunchShape {
  const char* label = "";
  uint64_t grid = 0;
  uint32_t block = 0;
};
inline thread_local KernelLaunchShape last_kernel_shape;

inline uint64_t blocks_for(uint64_t items, uint32_t block) { return (items + block - 1) / block; }

// The largest grid size in x of the current device, asked each time (a test
// may change the device between launches).
inline int64_t device_grid_limit() {
  int device = 0;
  cudaGetDevice(&device);
  int value = 0;
  check_cuda(cudaDeviceGetAttribute(&value, cudaDevAttrMaxGridDimX, device), __FILE__, __LINE__);
  return value;
}

template <auto Kernel, typename... Args>
void launch_checked(const char* label, const char* file, int32_t line, uint64_t grid, uint32_t block,
                    cudaStream_t stream, Args... args) {
  last_kernel_shape = {label, grid, block};
  launch_kernel<Kernel>(label, dim3(static_cast<uint32_t>(grid)), dim3(block), 0, stream, args...);
  check_kernel_launch(label, file, line);
}
