// Test support of the device side: emulated devices, a private folder with
// the GPU log, and stand-ins of the host's services that record what the
// device side asked of them (in the process of a death test, into a file
// that the test reads afterwards).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "gpu/cuda_checks.h"
#include "gpu/gpu_services.h"
#include "gpu/tracked_memory.h"
#include "platform/device_emulation.h"

namespace gpu_test {

namespace fs = std::filesystem;

// Where the stand-in services write, and the thread that counts as main.
inline std::string service_file;
inline std::thread::id main_thread;
inline int32_t recorded_stop = 0;

// The last output: one line naming the thread that wrote it.
inline void fake_last_output() {
  std::ofstream(service_file, std::ios::app)
      << (std::this_thread::get_id() == main_thread ? "last output on the main thread\n"
                                                    : "last output on another thread\n");
}

// Installs the stand-in services (call in the death test's own process).
inline void use_fake_services() {
  main_thread = std::this_thread::get_id();
  gpu_host_services.record_worker_stop = [](int32_t code) {
    if (recorded_stop == 0) recorded_stop = code;
  };
  gpu_host_services.stop_after_worker_errors = [] {
    std::ofstream(service_file, std::ios::app) << "stop with " << recorded_stop << "\n";
    std::exit(recorded_stop);
  };
  gpu_host_services.write_results_on_gpu_error = fake_last_output;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GpuTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("kestova_gpu_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    gpu_log_path = (folder_ / "gpu.info").string();
    service_file = (folder_ / "services.txt").string();
    allocated_ = gpu_allocated_bytes.load();
    use_devices(1, 256);
  }
  void TearDown() override {
    device_emulation::configure_devices({});
    {
      // The devices' blocks went with them: a record left live by the test
      // would otherwise share its address with a later test's block.
      std::lock_guard<std::mutex> guard(tracked_memory_lock);
      for (TrackedAllocation& record : device_allocations) record.size = 0;
    }
    gpu_log_path.clear();
    gpu_allocated_bytes = allocated_;
    gpu_memory_counting_mode = false;
    fs::remove_all(folder_);
  }
  void use_devices(int count, uint64_t megabytes) {
    device_emulation::configure_devices(device_emulation::devices_of_setting({true, count, megabytes}));
    cudaSetDevice(0);
  }
  std::string log() const { return read_file(folder_ / "gpu.info"); }
  std::string services() const { return read_file(service_file); }

  fs::path folder_;
  uint64_t allocated_ = 0;
};

}  // namespace gpu_test
