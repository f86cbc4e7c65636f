#include "platform/device_kernels.h"

#include "platform/device_code.h"

__global__ void kernel_warp_scan(const double* x, double* scan, double* block_totals, int64_t n) {
  __shared__ double values[1024];
  __shared__ double warp_totals[32];
  const uint32_t threads = blockDim.x * blockDim.y;
  const uint32_t t = threadIdx.y * blockDim.x + threadIdx.x;
  const int64_t first = static_cast<int64_t>(blockIdx.x) * threads;
  const int64_t i = first + t;
  const uint32_t lane = t % warpSize;
  values[t] = i < n ? x[i] : 0.0;
  __syncwarp();
  for (uint32_t offset = 1; offset < warpSize; offset *= 2) {
    const double add = lane >= offset ? values[t - offset] : 0.0;
    __syncwarp();
    values[t] += add;
    __syncwarp();
  }
  if (i >= n) return;
  scan[i] = values[t];
  if (lane == warpSize - 1 || i == n - 1) warp_totals[t / warpSize] = values[t];
  __syncthreads();
  const int64_t live = n - first < threads ? n - first : threads;
  const uint32_t warps = static_cast<uint32_t>((live + warpSize - 1) / warpSize);
  for (uint32_t stride = 1; stride < warps; stride *= 2) {
    if (t % (2 * stride) == 0 && t + stride < warps) warp_totals[t] += warp_totals[t + stride];
    __syncthreads();
  }
  if (t == 0) block_totals[blockIdx.x] = warp_totals[0];
}
KESTOVA_BARRIER_KERNEL(kernel_warp_scan);

__global__ void kernel_axpy(double a, const double* x, double* y, int64_t n) {
  const int64_t i = static_cast<int64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (i < n) y[i] = a * x[i] + y[i];
}

__global__ void kernel_block_reverse(const double* x, double* y, int64_t n) {
  KESTOVA_DYNAMIC_SHARED(double, buffer);
  const int64_t first = static_cast<int64_t>(blockIdx.x) * blockDim.x;
  const int64_t live = n - first < blockDim.x ? n - first : blockDim.x;
  const uint32_t t = threadIdx.x;
  if (t < live) buffer[t] = x[first + t];
  __syncthreads();
  if (t < live) y[first + t] = buffer[live - 1 - t];
}
KESTOVA_BARRIER_KERNEL(kernel_block_reverse);

__global__ void kernel_undeclared_barrier(double* y) {
  y[threadIdx.x] = 1.0;
  __syncthreads();
}

__global__ void kernel_mismatched_barriers(double* y) {
  if (threadIdx.x == 0) {
    __syncwarp();
  } else {
    __syncthreads();
  }
  y[threadIdx.x] = 1.0;
}
KESTOVA_BARRIER_KERNEL(kernel_mismatched_barriers);

// Thread 5 raises a device fault; the others write their value.
__global__ void kernel_trap(double* y) {
  if (threadIdx.x == 5) __trap();
  y[threadIdx.x] = 1.0;
}

__global__ void kernel_trap_after_barrier(double* y) {
  __syncthreads();
  if (threadIdx.x == 5) __trap();
  y[threadIdx.x] = 1.0;
}
KESTOVA_BARRIER_KERNEL(kernel_trap_after_barrier);

KESTOVA_DEVICE_CONSTANT(ScaleBlock, scale_block);

__global__ void kernel_scaled_index(double* out, int64_t n) {
  const int64_t i = static_cast<int64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  const ScaleBlock& c = scale_block;
  if (i < n) out[i] = c.factor * static_cast<double>(i) + c.offset;
}

__global__ void kernel_count_and_hold(int32_t* count, int32_t* active, int32_t* most) {
  atomicAdd(count, 1);
  if (threadIdx.x != 0) return;
  const int32_t now = atomicAdd(active, 1) + 1;
  atomicMax(most, now);
  // Holds the host thread (or the device's block) for a moment.
  volatile double sink = 0.0;
  for (int k = 0; k < 200000; ++k) sink = sink + 1.0;
  atomicSub(active, 1);
}

void launch_warp_scan(dim3 block, const double* x, double* scan, double* block_totals, int64_t n) {
  const int64_t threads = static_cast<int64_t>(block.x) * block.y;
  const dim3 grid(static_cast<uint32_t>((n + threads - 1) / threads));
  launch_kernel<kernel_warp_scan>("kernel_warp_scan", grid, block, 0, nullptr, x, scan, block_totals, n);
}

void launch_axpy(uint32_t block, double a, const double* x, double* y, int64_t n) {
  const dim3 grid(static_cast<uint32_t>((n + block - 1) / block));
  launch_kernel<kernel_axpy>("kernel_axpy", grid, dim3(block), 0, nullptr, a, x, y, n);
}

void launch_block_reverse(uint32_t block, const double* x, double* y, int64_t n) {
  const dim3 grid(static_cast<uint32_t>((n + block - 1) / block));
  launch_kernel<kernel_block_reverse>("kernel_block_reverse", grid, dim3(block), block * sizeof(double), nullptr,
                                      x, y, n);
}

void launch_undeclared_barrier(double* y) {
  launch_kernel<kernel_undeclared_barrier>("kernel_undeclared_barrier", dim3(1), dim3(32), 0, nullptr, y);
}

void launch_mismatched_barriers(double* y) {
  launch_kernel<kernel_mismatched_barriers>("kernel_mismatched_barriers", dim3(1), dim3(32), 0, nullptr, y);
}

void launch_trap(double* y, bool after_barrier) {
  if (after_barrier)
    launch_kernel<kernel_trap_after_barrier>("kernel_trap_after_barrier", dim3(1), dim3(32), 0, nullptr, y);
  else
    launch_kernel<kernel_trap>("kernel_trap", dim3(1), dim3(32), 0, nullptr, y);
}

cudaError_t upload_scale_block(const ScaleBlock& block) {
  return cudaMemcpyToSymbol(scale_block, &block, sizeof block);
}

void launch_scaled_index(double* out, int64_t n) {
  const dim3 grid(static_cast<uint32_t>((n + 127) / 128));
  launch_kernel<kernel_scaled_index>("kernel_scaled_index", grid, dim3(128), 0, nullptr, out, n);
}

void launch_count_and_hold(uint32_t blocks, int32_t* count, int32_t* active, int32_t* most) {
  launch_kernel<kernel_count_and_hold>("kernel_count_and_hold", dim3(blocks), dim3(64), 0, nullptr, count, active,
                                       most);
}
