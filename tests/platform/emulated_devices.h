// Test helpers of the emulated device runtime: a fixture that gives each
// test its own devices (and forgets them after), and device arrays filled
// from and read back into host vectors.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/device_api.h"
#include "platform/device_emulation.h"

class EmulatedDevices : public testing::Test {
 protected:
  // `count` devices of `megabytes` each (capability 8.6, all peered).
  void use_devices(int count, uint64_t megabytes = 256) {
    device_emulation::configure_devices(
        device_emulation::devices_of_setting({true, count, megabytes}));
    ASSERT_EQ(cudaSetDevice(0), cudaSuccess);
  }
  void SetUp() override { use_devices(1); }
  void TearDown() override {
    device_emulation::configure_devices({});
    cudaGetLastError();
  }

  template <typename T>
  T* device_copy(const std::vector<T>& host) {
    void* block = nullptr;
    EXPECT_EQ(cudaMalloc(&block, host.size() * sizeof(T)), cudaSuccess);
    EXPECT_EQ(cudaMemcpy(block, host.data(), host.size() * sizeof(T), cudaMemcpyHostToDevice), cudaSuccess);
    return static_cast<T*>(block);
  }
  template <typename T>
  std::vector<T> host_copy(const T* device, size_t count) {
    std::vector<T> host(count);
    EXPECT_EQ(cudaMemcpy(host.data(), device, count * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
    return host;
  }
};
