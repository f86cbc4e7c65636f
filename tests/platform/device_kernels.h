// Kernels of the launcher's tests (device_kernels.cu) and their launches,
// on the default stream of the calling thread's current device. Arrays are
// device memory.
#pragma once

#include <cstdint>

#include "platform/device_api.h"

// Per warp, the inclusive scan of x (scan); per block, the sum of its warps'
// totals by a pairwise tree (block_totals). Threads past n return after
// the warp scan. The block's threads (a multiple of 32) may be 2D.
void launch_warp_scan(dim3 block, const double* x, double* scan, double* block_totals, int64_t n);

// y = a x + y, one thread per value, no barrier.
void launch_axpy(uint32_t block, double a, const double* x, double* y, int64_t n);

// Each block reverses its part of x into y through dynamic shared memory.
void launch_block_reverse(uint32_t block, const double* x, double* y, int64_t n);

// A kernel that calls __syncthreads without being declared barrier-using.
void launch_undeclared_barrier(double* y);

// A barrier-using kernel whose first thread waits at a warp barrier while
// the rest of its warp waits at the block barrier.
void launch_mismatched_barriers(double* y);

// A kernel whose thread 5 raises a device fault (__trap), in a plain loop
// or, after a block barrier, among fibers.
void launch_trap(double* y, bool after_barrier);

// The constant block of the scaled-index kernel: out[i] = factor i + offset.
struct ScaleBlock {
  double factor;
  double offset;
};
cudaError_t upload_scale_block(const ScaleBlock& block);
void launch_scaled_index(double* out, int64_t n);

// Counts every thread in count; the first thread of each block also counts
// the host threads inside the kernel at once (most: the largest count seen)
// and holds for a moment.
void launch_count_and_hold(uint32_t blocks, int32_t* count, int32_t* active, int32_t* most);
