// Kernels of the launcher benchmark (gpu_launcher_bench.cpp): an empty one
// and one with a block barrier.
#include <cstdint>

#include "platform/device_code.h"

__global__ void kernel_bench_empty() {}

__global__ void kernel_bench_block_sum(const double* x, double* sums) {
  __shared__ double values[256];
  const uint32_t t = threadIdx.x;
  values[t] = x[blockIdx.x * blockDim.x + t];
  __syncthreads();
  for (uint32_t stride = blockDim.x / 2; stride > 0; stride /= 2) {
    if (t < stride) values[t] += values[t + stride];
    __syncthreads();
  }
  if (t == 0) sums[blockIdx.x] = values[0];
}
KESTOVA_BARRIER_KERNEL(kernel_bench_block_sum);

void launch_bench_empty(uint32_t blocks) {
  launch_kernel<kernel_bench_empty>("kernel_bench_empty", dim3(blocks), dim3(256), 0, nullptr);
}

void launch_bench_block_sum(uint32_t blocks, const double* x, double* sums) {
  launch_kernel<kernel_bench_block_sum>("kernel_bench_block_sum", dim3(blocks), dim3(256), 0, nullptr, x, sums);
}
