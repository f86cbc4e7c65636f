// Settings of the host-emulated devices (device_runtime.h): which devices
// there are, and the test modes that make the device side's hidden paths
// reachable on a machine without a GPU.
//
// KESTOVA_EMULATED_GPUS chooses the devices of a run: unset, empty or 0 for
// none (runs stay on the host), N for N devices of 8192 MB, N:MB for N
// devices of MB megabytes each; N from 1 to max_devices. Every device has
// compute capability 8.6 and reaches every other by peer access. A value of
// any other form stops the program at start-up, naming the variable and the
// value. Tests set full device records in C++ instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device_runtime.h"

namespace device_emulation {

struct EmulatedDevice {
  std::string name = "Kestova emulated device";
  uint64_t memory_bytes = uint64_t{8192} << 20;
  int32_t major = 8;
  int32_t minor = 6;
  int32_t multiprocessors = 16;
  int32_t clock_khz = 1500000;
  int32_t max_grid_x = 2147483647;
  int32_t max_threads_per_block = 1024;
  int32_t kernel_timeout = 0;  // 1: a display watchdog limits its kernels
  int32_t pci_bus = -1;        // -1: the device number plus one
  bool peer_with_all = true;   // else only the devices of `peers`
  std::vector<int32_t> peers;
};

// The value of KESTOVA_EMULATED_GPUS, read: `valid` false for a malformed
// text; `count` 0 for none.
struct DeviceSetting {
  bool valid = true;
  int32_t count = 0;
  uint64_t megabytes = 8192;
};
DeviceSetting parse_device_setting(const char* text);

// The devices that a setting stands for.
std::vector<EmulatedDevice> devices_of_setting(const DeviceSetting& setting);

// Called by the main program before anything else: a malformed
// KESTOVA_EMULATED_GPUS stops the program (exit code 1) with a message that
// names the variable and the value.
void check_device_setting();

// Replaces the devices. Forgets every allocation, stream, event, peer link,
// constant copy owner and injected error; the modes below go back to off.
// Until the first call the devices come from the environment.
void configure_devices(const std::vector<EmulatedDevice>& devices);

// Driver and runtime versions that the runtime reports (default 13000 each).
void set_versions(int32_t driver, int32_t runtime);

// Cross-device check: a copy or a kernel argument that touches a block of a
// device other than the caller's current one, without peer access from the
// current device to it, fails (cudaErrorPeerAccessNotEnabled for copies,
// cudaErrorIllegalAddress for kernels). Off by default: real devices reach
// such blocks through unified addressing in copies.
void set_cross_device_check(bool on);

// Deferred stream work: copies, sets, kernels and event records on a stream
// wait until the stream is synchronised, an event recorded on it is waited
// for, or an operation of the default stream (which waits for the blocking
// streams of its device) runs. Off by default: work runs when issued.
void set_deferred_streams(bool on);

// Error injection: the nth call from now (1 = the next) of the runtime
// function `function` ("cudaMalloc", "cudaMemcpyAsync" ...) returns `code`
// without doing anything. A kernel's name, or "launch" for any kernel,
// makes its nth launch fail with `code` (what the launch check reads).
void inject_error(const std::string& function, int64_t nth, cudaError_t code);
void clear_injected_errors();

// Sets the time stamp of a recorded event (seconds on an arbitrary origin),
// so that tests fix the elapsed times between events.
void set_event_time(cudaEvent_t event, double seconds);

// The device whose memory holds the address (-1: none), and the bytes
// allocated on a device.
int32_t device_of(const void* address);
uint64_t allocated_bytes(int32_t device);

// Host threads that kernels of all devices may use at once (the team of each
// launch shares this budget; default: OpenMP's thread count at start-up).
void set_kernel_thread_budget(int32_t threads);
int32_t kernel_thread_budget();

}  // namespace device_emulation
