// The emulated device runtime: the device setting of the environment, memory
// limits of a device, the cross-device check, error injection, work deferred
// on streams, events and the calling thread's last error.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/device_kernels.h"
#include "platform/emulated_devices.h"

namespace {

using device_emulation::DeviceSetting;
using device_emulation::EmulatedDevice;

// Drives the emulated device runtime through its device API calls and checks both the codes
// returned and the state left behind. The first tests take a setting from text to a count and
// size, then to configured devices; the others start from the EmulatedDevices fixture and, where
// needed, set up devices of their own. An error stays with the calling thread until
// cudaGetLastError reads it, so a closing read keeps a provoked error from the next test. Injected
// errors, deferred streams and event times are switched through device_emulation.
TEST(DeviceSetting, NoneSomeOrAStopForAMalformedValue) {
  struct Case {
    const char* text;
    bool valid;
    int32_t count;
    uint64_t megabytes;
    const char* why;
  };
  // The rows stand on both sides of the limits: 16 devices pass and 17 do not, and a count of 0
  // passes alone but not with a size.
  const Case cases[] = {
      {nullptr, true, 0, 8192, "unset: no device, runs stay on the host"},
      {"", true, 0, 8192, "set but empty: the same"},
      {"0", true, 0, 8192, "no device"},
      {"3:512", true, 3, 512, "three devices of 512 MB"},
      {"2", true, 2, 8192, "two devices of the default size"},
      {"16", true, 16, 8192, "the most devices"},
      {"x", false, 0, 0, "not a number"},
      {"2:", false, 0, 0, "no size after the colon"},
      {"-1", false, 0, 0, "negative"},
      {"0:64", false, 0, 0, "a size for no device"},
      {"17", false, 0, 0, "more devices than the emulation offers"},
      {"3:0", false, 0, 0, "devices without memory"},
      {"2:64x", false, 0, 0, "text after the size"},
      {" 2", false, 0, 0, "a blank before the count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const DeviceSetting s = device_emulation::parse_device_setting(c.text);
    EXPECT_EQ(s.valid, c.valid);
    // For a refused value only valid is checked; the zeros in those rows are not compared.
    if (!c.valid) continue;
    EXPECT_EQ(s.count, c.count);
    EXPECT_EQ(s.megabytes, c.megabytes);
  }
}

TEST(DeviceSetting, TheDevicesOfASettingAreCapability86AndAllPeered) {
  device_emulation::configure_devices(device_emulation::devices_of_setting({true, 3, 512}));
  int count = 0;
  ASSERT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
  EXPECT_EQ(count, 3);
  cudaDeviceProp p{};
  ASSERT_EQ(cudaGetDeviceProperties(&p, 2), cudaSuccess);
  // Megabytes of 2^20 bytes: 512 become 536870912.
  EXPECT_EQ(p.totalGlobalMem, uint64_t{512} << 20);
  EXPECT_EQ(p.major * 10 + p.minor, 86);
  EXPECT_EQ(p.pciBusID, 3);
  int can = 0;
  ASSERT_EQ(cudaDeviceCanAccessPeer(&can, 2, 0), cudaSuccess);
  EXPECT_EQ(can, 1);
  // This test has no fixture to take its devices away, so it configures an empty list itself; the
  // count query then fails and still writes 0.
  device_emulation::configure_devices({});
  EXPECT_EQ(cudaGetDeviceCount(&count), cudaErrorNoDevice);
  EXPECT_EQ(count, 0);
  cudaGetLastError();
}

TEST(DeviceSettingDeathTest, AMalformedValueStopsNamingTheVariableAndTheValue) {
  for (const char* text : {"x", "2:", "-1", "0:64"}) {
    SCOPED_TRACE(text);
    // The statement runs in a child process, so the variable is not changed for the other tests. A
    // value that passes the check ends with exit code 0 and fails the expectation. The text goes
    // into a regular expression, so a new value with characters such as + or * needs escaping.
    EXPECT_EXIT(
        {
          ::setenv("KESTOVA_EMULATED_GPUS", text, 1);
          device_emulation::check_device_setting();
          std::exit(0);
        },
        testing::ExitedWithCode(1), std::string("KESTOVA_EMULATED_GPUS=") + text + " is not a device setting");
  }
}

class DeviceRuntime : public EmulatedDevices {};

TEST_F(DeviceRuntime, AnAllocationPastTheFreeMemoryFailsAsOutOfMemory) {
  use_devices(1, 64);
  void* a = nullptr;
  void* b = nullptr;
  // 40 of 64 MB leaves 24, so the request for 30 fails and takes nothing; once a is freed, the
  // same request fits.
  ASSERT_EQ(cudaMalloc(&a, 40 << 20), cudaSuccess);
  EXPECT_EQ(cudaMalloc(&b, 30 << 20), cudaErrorMemoryAllocation);
  EXPECT_EQ(cudaGetLastError(), cudaErrorMemoryAllocation);
  EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "read once, the last error is cleared";
  size_t free_bytes = 0, total = 0;
  ASSERT_EQ(cudaMemGetInfo(&free_bytes, &total), cudaSuccess);
  EXPECT_EQ(total, size_t{64} << 20);
  EXPECT_EQ(free_bytes, size_t{24} << 20);
  EXPECT_EQ(device_emulation::device_of(static_cast<char*>(a) + 100), 0);
  ASSERT_EQ(cudaFree(a), cudaSuccess);
  EXPECT_EQ(cudaMalloc(&b, 30 << 20), cudaSuccess);
  EXPECT_EQ(cudaFree(a), cudaErrorInvalidDevicePointer) << "a block freed twice";
  cudaFree(b);
}

TEST_F(DeviceRuntime, TheCrossDeviceCheckCatchesACopyAndAKernelWithoutPeerAccess) {
  use_devices(2);
  ASSERT_EQ(cudaSetDevice(1), cudaSuccess);
  // Allocated while device 1 is current; the rest runs with device 0 current, so the copies and
  // launches below cross devices.
  double* on_device_1 = device_copy(std::vector<double>(32, 1.0));
  ASSERT_EQ(cudaSetDevice(0), cudaSuccess);
  std::vector<double> host(32);
  EXPECT_EQ(cudaMemcpy(host.data(), on_device_1, 256, cudaMemcpyDeviceToHost), cudaSuccess)
      << "without the check a copy reaches every device, as with unified addressing";
  device_emulation::set_cross_device_check(true);
  EXPECT_EQ(cudaMemcpy(host.data(), on_device_1, 256, cudaMemcpyDeviceToHost), cudaErrorPeerAccessNotEnabled);
  launch_axpy(32, 1.0, on_device_1, on_device_1, 32);
  // The launch returns no code, so its failure shows only here, and as the newer error it stands
  // in place of the refused copy's.
  EXPECT_EQ(cudaGetLastError(), cudaErrorIllegalAddress);
  EXPECT_EQ(cudaMemcpyPeer(host.data(), 0, on_device_1, 1, 256), cudaSuccess) << "peer copies name both devices";
  // Gives the current device, 0, access to the memory of device 1, in this direction only. The
  // copy and the launch refused before now pass.
  ASSERT_EQ(cudaDeviceEnablePeerAccess(1, 0), cudaSuccess);
  EXPECT_EQ(cudaDeviceEnablePeerAccess(1, 0), cudaErrorPeerAccessAlreadyEnabled);
  EXPECT_EQ(cudaGetLastError(), cudaErrorPeerAccessAlreadyEnabled);
  EXPECT_EQ(cudaMemcpy(host.data(), on_device_1, 256, cudaMemcpyDeviceToHost), cudaSuccess);
  launch_axpy(32, 1.0, on_device_1, on_device_1, 32);
  EXPECT_EQ(cudaGetLastError(), cudaSuccess);
  cudaGetLastError();
}

TEST_F(DeviceRuntime, DevicesWithoutPeersAndDeviceRecordsOfTheirOwn) {
  EmulatedDevice lone;
  lone.peer_with_all = false;
  lone.max_grid_x = 10;
  lone.kernel_timeout = 1;
  lone.clock_khz = 1234000;
  lone.name = "Watchdog device";
  device_emulation::configure_devices({lone, EmulatedDevice{}});
  ASSERT_EQ(cudaSetDevice(0), cudaSuccess);
  int value = 0;
  EXPECT_EQ(cudaDeviceCanAccessPeer(&value, 0, 1), cudaSuccess);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(cudaDeviceEnablePeerAccess(1, 0), cudaErrorPeerAccessUnsupported);
  ASSERT_EQ(cudaDeviceGetAttribute(&value, cudaDevAttrKernelExecTimeout, 0), cudaSuccess);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(cudaDeviceGetAttribute(&value, cudaDevAttrClockRate, 0), cudaSuccess);
  EXPECT_EQ(value, 1234000);
  cudaDeviceProp p{};
  ASSERT_EQ(cudaGetDeviceProperties(&p, 0), cudaSuccess);
  EXPECT_STREQ(p.name, "Watchdog device");
  double* y = device_copy(std::vector<double>(64 * 11, 0.0));
  launch_axpy(64, 1.0, y, y, 64 * 11);
  EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidConfiguration) << "11 blocks on a grid limit of 10";
  // 10 values fit one block, so the grid limit is kept and only the 1025 threads, one past 1024,
  // can be refused.
  launch_axpy(1025, 1.0, y, y, 10);
  EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidConfiguration) << "more threads than a block may have";
  EXPECT_EQ(cudaSetDevice(2), cudaErrorInvalidDevice);
  cudaFree(y);
  cudaGetLastError();
}

TEST_F(DeviceRuntime, AnInjectedErrorComesFromTheNthCallOrLaunch) {
  // Calls are counted from here on: the second fails, and the third succeeds because the injection
  // is used up.
  device_emulation::inject_error("cudaMalloc", 2, cudaErrorMemoryAllocation);
  void* a = nullptr;
  void* b = nullptr;
  EXPECT_EQ(cudaMalloc(&a, 8), cudaSuccess);
  EXPECT_EQ(cudaMalloc(&b, 8), cudaErrorMemoryAllocation);
  EXPECT_EQ(cudaMalloc(&b, 8), cudaSuccess) << "once only";
  double* y = device_copy(std::vector<double>(32, 2.0));
  device_emulation::inject_error("kernel_axpy", 1, cudaErrorLaunchFailure);
  launch_axpy(32, 1.0, y, y, 32);
  EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure);
  // A launch that ran would have left 1.0 * 2.0 + 2.0 = 4.0.
  EXPECT_EQ(host_copy(y, 1)[0], 2.0) << "the failed launch ran nothing";
  // Here the count runs over launches rather than a named kernel: the first passes and the second
  // fails.
  device_emulation::inject_error("launch", 2, cudaErrorIllegalAddress);
  launch_axpy(32, 1.0, y, y, 32);
  EXPECT_EQ(cudaGetLastError(), cudaSuccess);
  launch_axpy(32, 1.0, y, y, 32);
  EXPECT_EQ(cudaGetLastError(), cudaErrorIllegalAddress);
  cudaFree(a);
  cudaFree(b);
  cudaFree(y);
}

TEST_F(DeviceRuntime, DeferredStreamWorkWaitsForItsStreamAnEventOrTheDefaultStream) {
  device_emulation::set_deferred_streams(true);
  cudaStream_t stream = nullptr, other = nullptr;
  ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  ASSERT_EQ(cudaStreamCreateWithFlags(&other, cudaStreamNonBlocking), cudaSuccess);
  double* y = device_copy(std::vector<double>(4, 0.0));
  std::vector<double> source{1.0, 2.0, 3.0, 4.0};
  std::vector<double> seen(4, -1.0);

  // A copy from pageable memory has taken its data when the call returns.
  ASSERT_EQ(cudaMemcpyAsync(y, source.data(), 32, cudaMemcpyHostToDevice, stream), cudaSuccess);
  source[0] = 99.0;
  ASSERT_EQ(cudaMemcpyAsync(seen.data(), y, 32, cudaMemcpyDeviceToHost, stream), cudaSuccess);
  EXPECT_EQ(seen[0], -1.0) << "nothing ran yet";
  EXPECT_EQ(cudaStreamQuery(stream), cudaErrorNotReady);
  ASSERT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
  // 1.0 shows two things: the copy to the device kept the value from before source[0] changed, and
  // the stream ran its two copies in order.
  EXPECT_EQ(seen[0], 1.0);

  // An event recorded on the stream: waiting for it runs the stream's work.
  cudaEvent_t event = nullptr;
  ASSERT_EQ(cudaEventCreate(&event), cudaSuccess);
  ASSERT_EQ(cudaMemsetAsync(y, 0, 32, stream), cudaSuccess);
  ASSERT_EQ(cudaEventRecord(event, stream), cudaSuccess);
  EXPECT_EQ(cudaEventQuery(event), cudaErrorNotReady);
  // The wait on the other stream runs the work before the event at once, so the event is complete
  // without a synchronize call. y is now zero.
  ASSERT_EQ(cudaStreamWaitEvent(other, event, 0), cudaSuccess);
  EXPECT_EQ(cudaEventQuery(event), cudaSuccess);

  // An operation of the default stream waits for the blocking streams,
  // not for the non-blocking ones.
  ASSERT_EQ(cudaMemsetAsync(y, 0, 8, other), cudaSuccess);
  ASSERT_EQ(cudaMemcpyAsync(y, source.data(), 32, cudaMemcpyHostToDevice, stream), cudaSuccess);
  // y was zero before, so 99.0 can come only from the queued copy. The 8-byte memset on other
  // still waits; cudaDeviceSynchronize runs it afterwards, which turns y[0] back to 0.0.
  EXPECT_EQ(host_copy(y, 1)[0], 99.0) << "the blocking stream's copy ran before the default stream's";
  EXPECT_EQ(cudaStreamQuery(other), cudaErrorNotReady);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_EQ(host_copy(y, 1)[0], 0.0);

  cudaStreamDestroy(stream);
  cudaStreamDestroy(other);
  cudaEventDestroy(event);
  cudaFree(y);
}

TEST_F(DeviceRuntime, EventsStampTheClockAndTestsSetTheirTimes) {
  cudaEvent_t start = nullptr, end = nullptr;
  ASSERT_EQ(cudaEventCreate(&start), cudaSuccess);
  ASSERT_EQ(cudaEventCreate(&end), cudaSuccess);
  float ms = -1.0f;
  EXPECT_EQ(cudaEventElapsedTime(&ms, start, end), cudaErrorInvalidResourceHandle) << "never recorded";
  ASSERT_EQ(cudaEventRecord(start), cudaSuccess);
  ASSERT_EQ(cudaEventRecord(end), cudaSuccess);
  ASSERT_EQ(cudaEventElapsedTime(&ms, start, end), cudaSuccess);
  EXPECT_GE(ms, 0.0f);
  device_emulation::set_event_time(start, 10.0);
  // Event times are in seconds and the elapsed time in milliseconds: 0.0015 s gives 1.5 ms.
  device_emulation::set_event_time(end, 10.0015);
  ASSERT_EQ(cudaEventElapsedTime(&ms, start, end), cudaSuccess);
  EXPECT_NEAR(ms, 1.5f, 1e-3f);
  cudaEventDestroy(start);
  cudaEventDestroy(end);
  cudaGetLastError();
}

TEST_F(DeviceRuntime, HostMemoryIsRegisteredOnce) {
  std::vector<double> host(100);
  EXPECT_EQ(cudaHostRegister(host.data(), 800, cudaHostRegisterPortable), cudaSuccess);
  // A refused second registration leaves the first in place, so one unregister is enough and the
  // next one fails.
  EXPECT_EQ(cudaHostRegister(host.data(), 800, cudaHostRegisterPortable), cudaErrorHostMemoryAlreadyRegistered);
  EXPECT_EQ(cudaHostUnregister(host.data()), cudaSuccess);
  EXPECT_EQ(cudaHostUnregister(host.data()), cudaErrorHostMemoryNotRegistered);
  cudaGetLastError();
}

}  // namespace
