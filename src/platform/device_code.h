// The one header of device code (kernel files, .cu): the kernel language
// and the launch helper. Under nvcc these are the device's own; in the
// host-emulated build (every .cu file compiles as C++) they come from
// kernel_emulation.h, which runs the grids on host threads.
//
// What a kernel file writes, the same in both builds:
//   __global__ void kernel_sum(const double* x, double* out, int64_t n) {...}
//   KESTOVA_BARRIER_KERNEL(kernel_sum);   // at global scope: it calls __syncthreads
//   KESTOVA_DEVICE_CONSTANT(ConstBlock, const_block);   // read as `const ConstBlock& c = const_block;`
//   launch_kernel<kernel_sum>("kernel_sum", grid, block, 0, stream, x, out, n);
//   check_kernel_launch("kernel_sum", __FILE__, __LINE__);   // gpu/cuda_checks.h
#pragma once

#include "platform/device_api.h"

#if defined(__CUDACC__)

#include <cstddef>
#include <type_traits>

#define KESTOVA_BARRIER_KERNEL(...) static_assert(true)
#define KESTOVA_DEVICE_CONSTANT(type, name) __constant__ std::type_identity_t<type> name
#define KESTOVA_DYNAMIC_SHARED(type, name) extern __shared__ type name[]

template <auto Kernel, typename... Args>
inline void launch_kernel(const char*, dim3 grid, dim3 block, size_t shared_bytes, cudaStream_t stream,
                          Args... args) {
  Kernel<<<grid, block, shared_bytes, stream>>>(args...);
}

#else

#include "platform/kernel_emulation.h"

#endif
