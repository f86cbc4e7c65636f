#include "gpu/vector_kernels.h"

#include "gpu/cuda_checks.h"
#include "platform/device_code.h"

__global__ void kernel_vector_add(double* y, const double* x, int64_t n) {
  const int64_t i = static_cast<int64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (i < n) y[i] += x[i];
}

void launch_vector_add(double* y, const double* x, int64_t n, cudaStream_t stream) {
  if (n <= 0) return;
  constexpr uint32_t threads = 256;
  const auto blocks = static_cast<uint32_t>((n + threads - 1) / threads);
  launch_kernel<kernel_vector_add>("kernel_vector_add", dim3(blocks), dim3(threads), 0, stream, y, x, n);
  check_kernel_launch("kernel_vector_add", __FILE__, __LINE__);
}
