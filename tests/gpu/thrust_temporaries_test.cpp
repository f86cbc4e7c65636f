// Thrust's temporaries come from the component's CachedAllocator: a second
// sort of the same size allocates no device memory, and temporaries that the
// device cannot give make a failed job (out of memory), not an unreported
// end.
#include <algorithm>
#include <numeric>
#include <random>

#include "gpu/gpu_test_support.h"
#include "gpu/thread_worker.h"
#include "gpu/thrust_on_device.h"

namespace {

using namespace gpu_test;

// Sorts and sums device arrays through Thrust with a CachedAllocator supplying the temporaries.
// One test repeats a sort and compares the device bytes in use after each round, the other runs
// the sort as a worker's job on a device too small for it and expects the process to end with an
// error report.
class ThrustTemporaries : public GpuTest {};
class ThrustTemporariesDeathTest : public GpuTest {};

TEST_F(ThrustTemporaries, ASecondSortReusesTheCachedBlocks) {
  const int64_t n = 20000;
  std::vector<int32_t> keys(n);
  std::mt19937 generator(7);
  // 20000 keys from 0 to 999 must contain duplicates, so the order check accepts equal neighbours.
  for (int32_t& k : keys) k = static_cast<int32_t>(generator() % 1000);
  std::vector<double> values(n);
  std::iota(values.begin(), values.end(), 0.0);
  int32_t* dk = nullptr;
  double* dv = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&dk), n * 4), cudaSuccess);
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&dv), n * 8), cudaSuccess);
  CachedAllocator cache;
  std::vector<uint64_t> after_sort;
  for (int round = 0; round < 2; ++round) {
    // Loads the unsorted data again, so the second round repeats the first one's work and differs
    // only in finding a filled cache.
    cudaMemcpy(dk, keys.data(), n * 4, cudaMemcpyHostToDevice);
    cudaMemcpy(dv, values.data(), n * 8, cudaMemcpyHostToDevice);
    sort_by_key_on_device(cache, nullptr, dk, dv, n);
    // Taken while the cache still holds its free blocks: a temporary that bypassed or outgrew them
    // in round two would raise the number.
    after_sort.push_back(device_emulation::allocated_bytes(0));
  }
  EXPECT_EQ(cache.blocks_in_use(), 0u);
  EXPECT_GT(cache.free_block_count(), 0u) << "the sort took its temporaries from the cache";
  EXPECT_EQ(after_sort[1], after_sort[0]) << "the second sort allocated no device memory";
  std::vector<int32_t> sorted(n);
  cudaMemcpy(sorted.data(), dk, n * 4, cudaMemcpyDeviceToHost);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
  // The values are the integers 0 to 19999, whose sum 199990000 and all partial sums are exact in
  // a double. The order after the sort therefore cannot disturb the equality.
  EXPECT_EQ(sum_on_device(cache, nullptr, dv, n), n * (n - 1) / 2.0);
  cudaFree(dk);
  cudaFree(dv);
}

TEST_F(ThrustTemporariesDeathTest, TemporariesTheDeviceCannotGiveAreAFailedJob) {
  EXPECT_EXIT(
      {
        use_devices(1, 1);
        ThreadWorker worker(0);
        const int64_t n = 60000;  // 720 kB of keys and values; temporaries beyond the 1 MB device
        int32_t* keys = nullptr;
        double* values = nullptr;
        worker.execute([&] { return cudaMalloc(reinterpret_cast<void**>(&keys), n * 4); });
        worker.execute([&] { return cudaMalloc(reinterpret_cast<void**>(&values), n * 8); });
        CachedAllocator cache;
        worker.execute([&] {
          // The two arrays fit, so the failure arises inside this call and has to reach the worker
          // as a failed job.
          sort_by_key_on_device(cache, nullptr, keys, values, n);
          return cudaSuccess;
        });
      },
      testing::ExitedWithCode(1), "CUDA error in file .* : out of device memory");
}

}  // namespace
