// Cost of the emulated kernel launcher and of the cache of device blocks:
// an empty kernel of 1 and of 1,000 blocks (256 threads each, as a plain
// loop), a barrier kernel of 256-thread blocks run as fibers (a pairwise sum
// with eight barriers), and a loop that takes and returns the same 1 MB
// block from a CachedAllocator. On one emulated device.
//
//   make bench        (never part of make test)
#include <benchmark/benchmark.h>

#include <vector>

#include "gpu/cached_allocator.h"
#include "platform/device_api.h"
#include "platform/device_emulation.h"

void launch_bench_empty(uint32_t blocks);
void launch_bench_block_sum(uint32_t blocks, const double* x, double* sums);

namespace {

void use_one_device() {
  device_emulation::configure_devices(device_emulation::devices_of_setting({true, 1, 1024}));
  cudaSetDevice(0);
}

void BM_EmptyKernel(benchmark::State& state) {
  use_one_device();
  const uint32_t blocks = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) launch_bench_empty(blocks);
  state.counters["blocks"] = blocks;
}
BENCHMARK(BM_EmptyKernel)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_BarrierKernelAsFibers(benchmark::State& state) {
  use_one_device();
  const uint32_t blocks = static_cast<uint32_t>(state.range(0));
  void* x = nullptr;
  void* sums = nullptr;
  cudaMalloc(&x, blocks * 256 * sizeof(double));
  cudaMalloc(&sums, blocks * sizeof(double));
  cudaMemset(x, 0, blocks * 256 * sizeof(double));
  for (auto _ : state) launch_bench_block_sum(blocks, static_cast<double*>(x), static_cast<double*>(sums));
  state.SetItemsProcessed(state.iterations() * blocks * 256);
  state.counters["blocks"] = blocks;
  cudaFree(x);
  cudaFree(sums);
}
BENCHMARK(BM_BarrierKernelAsFibers)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_CachedAllocatorReuse(benchmark::State& state) {
  use_one_device();
  CachedAllocator cache;
  for (auto _ : state) {
    char* block = cache.allocate(1 << 20);
    benchmark::DoNotOptimize(block);
    cache.deallocate(block, 1 << 20);
  }
}
BENCHMARK(BM_CachedAllocatorReuse);

}  // namespace

BENCHMARK_MAIN();
