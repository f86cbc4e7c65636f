// The emulated kernel launcher: kernels with block shared memory, barriers
// in loops, early returns, warp barriers and 864-thread blocks give the bits
// of a serial reference on any grid and any team of host threads; a barrier
// in a kernel not declared for it, and barriers that never open, stop the
// launch naming the kernel; constant blocks are per device, also when two
// devices upload theirs at once; the kernels of several launches share one
// budget of host threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <barrier>
#include <random>
#include <thread>

#include "platform/device_kernels.h"
#include "platform/emulated_devices.h"
#include "platform/full_teams.h"

namespace {

// Runs small kernels on emulated devices and compares what they leave in device memory with
// results worked out on the host, or expects the launch to fail. A launch returns nothing, so its
// failure shows in cudaGetLastError, and reading that also clears it for the next launch.
// serial_warp_scan builds the reference into this pair: running sums per warp and one total per
// block. Inputs travel through device_copy and host_copy, and the fixture puts back the OpenMP
// thread count that the tests change.
struct ScanResult {
  std::vector<double> scan;
  std::vector<double> block_totals;
};

// The kernel's arithmetic, one thread after the other, in the same order.
ScanResult serial_warp_scan(const std::vector<double>& x, int64_t threads) {
  const int64_t n = static_cast<int64_t>(x.size());
  // Rounds up, so a part block at the end counts: 2597 values in blocks of 864 make 4 blocks, the
  // last with 5 live threads.
  const int64_t blocks = (n + threads - 1) / threads;
  ScanResult r{std::vector<double>(n), std::vector<double>(blocks)};
  for (int64_t b = 0; b < blocks; ++b) {
    std::vector<double> values(threads);
    for (int64_t t = 0; t < threads; ++t) values[t] = b * threads + t < n ? x[b * threads + t] : 0.0;
    for (int64_t w = 0; w < threads; w += 32) {
      // The offsets 1, 2, 4, 8 and 16 double the reach of a lane's sum: lane 3 holds x2 + x3 after
      // the first round and x0 to x3 after the second. Floating-point sums depend on their
      // grouping, so a plain left-to-right loop could differ in the last bits.
      for (int offset = 1; offset < 32; offset *= 2) {
        // The addends are gathered before a lane is changed, because each lane must add a value
        // from the round before.
        std::vector<double> add(32);
        for (int lane = 0; lane < 32; ++lane) add[lane] = lane >= offset ? values[w + lane - offset] : 0.0;
        for (int lane = 0; lane < 32; ++lane) values[w + lane] += add[lane];
      }
    }
    const int64_t live = std::min(n - b * threads, threads);
    const int64_t warps = (live + 31) / 32;
    // Room for 32 warp totals, so threads may be at most 1024.
    std::vector<double> totals(32);
    for (int64_t t = 0; t < live; ++t) {
      r.scan[b * threads + t] = values[t];
      // A warp's total stands in its last live lane: with 5 live threads that is lane 4.
      if (t % 32 == 31 || t == live - 1) totals[t / 32] = values[t];
    }
    // Neighbours are added at doubling strides until totals[0] holds the block's sum. With 3
    // warps, total 0 takes total 1 and then total 2; with one warp the loop does not run.
    for (int64_t stride = 1; stride < warps; stride *= 2)
      for (int64_t t = 0; t + stride < warps; t += 2 * stride) totals[t] += totals[t + stride];
    r.block_totals[b] = totals[0];
  }
  return r;
}

std::vector<double> random_values(int64_t n) {
  std::mt19937_64 generator(12345);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> x(n);
  for (double& v : x) v = value(generator);
  return x;
}

// Compares bit patterns, so 0.0 and -0.0 differ and a NaN can equal itself, unlike with ==. The
// sizes come first to keep memcmp within both arrays.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

class DeviceKernels : public EmulatedDevices {
 protected:
  void TearDown() override {
    omp_set_num_threads(threads_);
    EmulatedDevices::TearDown();
  }
  // Read when the fixture is constructed, before the test body sets a team size, so TearDown
  // restores the earlier count.
  int threads_ = omp_get_max_threads();
};

TEST_F(DeviceKernels, WarpScanEqualsTheSerialReferenceBitForBitOnEveryGridAndTeam) {
  struct Case {
    dim3 block;
    int64_t n;
    const char* why;
  };
  const Case cases[] = {
      {dim3(864), 1, "one live thread: the other 863 return before the block barrier"},
      {dim3(864), 864, "one full block of 27 warps"},
      {dim3(864), 3 * 864 + 5, "three full blocks and one of 5 threads"},
      {dim3(32, 27), 2000, "the same 864 threads as a 2D block"},
      {dim3(256), 10000, "many blocks of 8 warps"},
      {dim3(32), 33, "one-warp blocks: the tree loop runs no round"},
  };
  const FullTeams full_teams;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<double> x = random_values(c.n);
    const int64_t threads = int64_t{c.block.x} * c.block.y;
    const ScanResult expected = serial_warp_scan(x, threads);
    const double* dx = device_copy(x);
    double* scan = device_copy(std::vector<double>(c.n, 0.0));
    double* totals = device_copy(std::vector<double>(expected.block_totals.size(), 0.0));
    for (int team : {1, 2}) {
      SCOPED_TRACE(team);
      omp_set_num_threads(team);
      launch_warp_scan(c.block, dx, scan, totals, c.n);
      ASSERT_EQ(cudaGetLastError(), cudaSuccess);
      EXPECT_TRUE(same_bits(host_copy(scan, c.n), expected.scan));
      EXPECT_TRUE(same_bits(host_copy(totals, expected.block_totals.size()), expected.block_totals));
    }
    cudaFree(const_cast<double*>(dx));
    cudaFree(scan);
    cudaFree(totals);
  }
}

TEST_F(DeviceKernels, PlainAndDynamicSharedKernelsGiveTheSerialResults) {
  const FullTeams full_teams;
  omp_set_num_threads(2);
  const int64_t n = 1000;
  const std::vector<double> x = random_values(n);
  std::vector<double> y(n, 0.5);
  double* dx = device_copy(x);
  double* dy = device_copy(y);
  launch_axpy(128, 3.0, dx, dy, n);
  ASSERT_EQ(cudaGetLastError(), cudaSuccess);
  for (int64_t i = 0; i < n; ++i) y[i] = 3.0 * x[i] + y[i];
  EXPECT_TRUE(same_bits(host_copy(dy, n), y));

  launch_block_reverse(96, dx, dy, n);
  ASSERT_EQ(cudaGetLastError(), cudaSuccess);
  const std::vector<double> reversed = host_copy(dy, n);
  for (int64_t b = 0; b < n; b += 96) {
    // 1000 = 10 * 96 + 40, so the last block reverses only 40 values: place 960 takes x[999].
    const int64_t live = std::min<int64_t>(96, n - b);
    for (int64_t t = 0; t < live; ++t) ASSERT_EQ(reversed[b + t], x[b + live - 1 - t]) << b + t;
  }
  cudaFree(dx);
  cudaFree(dy);
}

TEST_F(DeviceKernels, ABarrierOutsideFibersOrOneThatNeverOpensStopsTheLaunchNamingTheKernel) {
  double* y = device_copy(std::vector<double>(32, 0.0));
  testing::internal::CaptureStderr();
  launch_undeclared_barrier(y);
  EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("kernel kernel_undeclared_barrier reached a barrier"),
            std::string::npos);
  testing::internal::CaptureStderr();
  launch_mismatched_barriers(y);
  EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("threads of kernel kernel_mismatched_barriers wait"),
            std::string::npos);
  // The launcher goes on serving launches.
  launch_axpy(32, 1.0, y, y, 32);
  EXPECT_EQ(cudaGetLastError(), cudaSuccess);
  cudaFree(y);
}

TEST_F(DeviceKernels, ADeviceFaultFailsTheLaunchNamingTheKernel) {
  double* y = device_copy(std::vector<double>(32, 0.0));
  for (bool after_barrier : {false, true}) {
    SCOPED_TRACE(after_barrier);
    testing::internal::CaptureStderr();
    launch_trap(y, after_barrier);
    EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure);
    const std::string name = after_barrier ? "kernel_trap_after_barrier" : "kernel_trap";
    EXPECT_NE(testing::internal::GetCapturedStderr().find("kernel " + name + " raised a device fault (__trap)"),
              std::string::npos);
  }
  launch_axpy(32, 1.0, y, y, 32);
  EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "the launcher goes on serving launches";
  cudaFree(y);
}

TEST_F(DeviceKernels, TwoDevicesUploadingTheirConstantBlocksAtOnceEachReadTheirOwn) {
  use_devices(2);
  const int64_t n = 5000;
  std::vector<double> results[2];
  std::barrier both(2);
  // Each thread selects its own device, as the current device is a setting of the calling thread,
  // and writes only its own element of results, so no lock is needed.
  auto device_work = [&](int device) {
    cudaSetDevice(device);
    double* out = nullptr;
    cudaMalloc(reinterpret_cast<void**>(&out), n * sizeof(double));
    both.arrive_and_wait();
    for (int round = 0; round < 20; ++round) {
      upload_scale_block({device + 1.0, 100.0 * device + round});
      launch_scaled_index(out, n);
    }
    results[device].resize(n);
    cudaMemcpy(results[device].data(), out, n * sizeof(double), cudaMemcpyDeviceToHost);
    cudaFree(out);
  };
  std::thread first(device_work, 0), second(device_work, 1);
  first.join();
  second.join();
  // The last round, 19, is what remains in out: device 1 at i = 499 must read 2 * 499 + 100 + 19 =
  // 1117. The values are small whole numbers, so they compare exactly.
  for (int device : {0, 1})
    for (int64_t i = 0; i < n; i += 499)
      EXPECT_EQ(results[device][i], (device + 1.0) * i + 100.0 * device + 19) << device << " " << i;
}

TEST_F(DeviceKernels, LaunchesOfSeveralDevicesShareOneBudgetOfHostThreads) {
  use_devices(2);
  const FullTeams full_teams;
  const int32_t budget = device_emulation::kernel_thread_budget();
  device_emulation::set_kernel_thread_budget(2);
  // Host threads inside either kernel at once, counted in memory both reach.
  void* shared = nullptr;
  ASSERT_EQ(cudaMallocHost(&shared, 2 * sizeof(int32_t)), cudaSuccess);
  int32_t* active = static_cast<int32_t*>(shared);
  // active[0] counts the host threads inside now and active[1] keeps the largest count; both
  // launches get these same counters.
  active[0] = active[1] = 0;
  int32_t counts[2] = {};
  std::barrier both(2);
  auto device_work = [&](int device) {
    cudaSetDevice(device);
    // Set in each thread, as OpenMP keeps this count per thread. Two teams of 2 could put 4 host
    // threads in the kernels; the shared budget must hold them to 2.
    omp_set_num_threads(2);
    int32_t* count = device_copy(std::vector<int32_t>(1, 0));
    both.arrive_and_wait();
    launch_count_and_hold(16, count, active, active + 1);
    counts[device] = host_copy(count, 1)[0];
    cudaFree(count);
  };
  std::thread first(device_work, 0), second(device_work, 1);
  first.join();
  second.join();
  device_emulation::set_kernel_thread_budget(budget);
  EXPECT_EQ(counts[0], 16 * 64) << "every thread of every block ran";
  EXPECT_EQ(counts[1], 16 * 64);
  EXPECT_LE(active[1], 2) << "at most the budget's threads inside the kernels of both devices";
  // A largest count left at its start value of 0 would pass the upper bound too, so at least one
  // thread must show.
  EXPECT_GE(active[1], 1);
  cudaFreeHost(shared);
}

}  // namespace
