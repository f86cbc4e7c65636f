// What the benchmarks of device code share: one emulated device with room
// for a million points, and device copies of host vectors.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/device_emulation.h"

namespace device_bench {

// A device copy of `values` (never freed: a benchmark process ends).
template <typename T>
T* device_copy(const std::vector<T>& values) {
  void* block = nullptr;
  cudaMalloc(&block, values.size() * sizeof(T));
  cudaMemcpy(block, values.data(), values.size() * sizeof(T), cudaMemcpyHostToDevice);
  return static_cast<T*>(block);
}

// One emulated device of 4 GB as the current device; with `threads` > 0,
// that many host threads run its kernels.
inline void use_device(int32_t threads = 0) {
  device_emulation::EmulatedDevice device;
  device.memory_bytes = uint64_t{4096} << 20;
  device_emulation::configure_devices({device});
  cudaSetDevice(0);
  if (threads > 0) device_emulation::set_kernel_thread_budget(threads);
}

}  // namespace device_bench
