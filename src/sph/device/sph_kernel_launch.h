// The one launch helper of the SPH fluid kernels (device code files only):
// ceil(n / block) blocks (256 threads unless the kernel asks otherwise) on the default stream, the launch checked under
// its label, then the wait for the device checked, so that a device fault
// raised by the kernel ends the run there.
#pragma once

#include <cstdint>

#include "gpu/cuda_checks.h"
#include "platform/device_code.h"
#include "sph/device/sph_fluid_kernels.h"

template <auto Kernel, uint32_t Block = sph_block_size, typename... Args>
void sph_launch(const char* label, uint32_t instance, uint32_t n, const char* file, int32_t line, Args... args) {
  const uint32_t grid = (n + Block - 1) / Block;
  if (sph_launch_journal != nullptr) sph_launch_journal->push_back({label, instance, true, grid, Block});
  if (grid == 0) return;
  launch_kernel<Kernel>(label, dim3(grid), dim3(Block), 0, nullptr, args...);
  check_kernel_launch(label, file, line);
  check_cuda(cudaDeviceSynchronize(), file, line);
}

// A launch whose dimension has no instance: nothing starts.
inline void sph_launch_skipped(const char* label) {
  if (sph_launch_journal != nullptr) sph_launch_journal->push_back({label, 0, false, 0, 0});
}

// The instance of a kernel family by the module's dimension: 1 and 2 their
// own, any other value 3; file names the calling unit in the checks.
template <auto K1, auto K2, auto K3, uint32_t Block = sph_block_size, typename... Args>
void sph_launch_by_dimension(const char* label, int32_t dimension, uint32_t n, const char* file, int32_t line,
                             Args... args) {
  if (dimension == 1)
    sph_launch<K1, Block>(label, 1, n, file, line, args...);
  else if (dimension == 2)
    sph_launch<K2, Block>(label, 2, n, file, line, args...);
  else
    sph_launch<K3, Block>(label, 3, n, file, line, args...);
}
