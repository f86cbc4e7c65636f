// Device arrays for the kernel tests: a block of the current emulated device
// filled from a host vector and read back whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gpu/cuda_checks.h"
#include "platform/device_api.h"
#include "platform/device_emulation.h"

namespace kernel_test {

template <typename T>
class DeviceArray {
 public:
  explicit DeviceArray(const std::vector<T>& values) : count_(values.size()) {
    void* block = nullptr;
    check_cuda(cudaMalloc(&block, (count_ > 0 ? count_ : 1) * sizeof(T)), __FILE__, __LINE__);
    data_ = static_cast<T*>(block);
    if (count_ > 0)
      check_cuda(cudaMemcpy(data_, values.data(), count_ * sizeof(T), cudaMemcpyHostToDevice), __FILE__, __LINE__);
  }
  explicit DeviceArray(size_t count, T value = T{}) : DeviceArray(std::vector<T>(count, value)) {}
  ~DeviceArray() { cudaFree(data_); }
  DeviceArray(const DeviceArray&) = delete;
  DeviceArray& operator=(const DeviceArray&) = delete;

  T* get() const { return data_; }
  std::vector<T> read() const {
    std::vector<T> values(count_);
    if (count_ > 0)
      check_cuda(cudaMemcpy(values.data(), data_, count_ * sizeof(T), cudaMemcpyDeviceToHost), __FILE__, __LINE__);
    return values;
  }

 private:
  size_t count_;
  T* data_ = nullptr;
};

// One emulated device with the grid limit and memory given; the kernel
// thread budget of `threads` host threads.
inline void use_kernel_device(int32_t grid_limit = 2147483647, uint64_t megabytes = 512, int32_t threads = 2) {
  device_emulation::EmulatedDevice device;
  device.max_grid_x = grid_limit;
  device.memory_bytes = megabytes << 20;
  device_emulation::configure_devices({device});
  cudaSetDevice(0);
  device_emulation::set_kernel_thread_budget(threads);
}

}  // namespace kernel_test
