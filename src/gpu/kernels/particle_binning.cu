// The particle binning kernels (particle_binning.h).
#include "gpu/kernels/kernel_launch.h"
#include "gpu/kernels/particle_binning.h"

namespace particles {

KESTOVA_DEVICE_CONSTANT(ParticleGridParams, dp_params);

inline constexpr uint32_t hash_block = 320;
inline constexpr uint32_t reorder_block = 512;

__global__ void kernel_calculate_hash(uint32_t* hash, uint32_t* index, const Vec4* positions,
                                      const uint32_t* inactive, uint64_t n) {
  const uint64_t t = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (t >= n) return;
  const ParticleGridParams& g = dp_params;
  const Vec4 p = positions[t];
  hash[t] = inactive[t] != 0 ? particle_overflow_cell(g) : particle_cell_hash(g, p.x, p.y, p.z);
  index[t] = static_cast<uint32_t>(t);
}

// Each thread compares its hash with its sorted predecessor's, shared in a
// block array one longer than the block; the first of a run writes the
// run's start and the previous run's end.
template <uint32_t Block>
__global__ void kernel_reorder_cell_start(uint32_t* cell_start, uint32_t* cell_end,
                                          Vec4* sorted_positions, Vec4* sorted_velocities,
                                          const uint32_t* hash, const uint32_t* index,
                                          const Vec4* positions, const Vec4* velocities,
                                          uint64_t n) {
  __shared__ uint32_t shared_hash[Block + 1];
  const uint32_t t = threadIdx.x;
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * blockDim.x + t;
  if (i < n) {
    shared_hash[t + 1] = hash[i];
    if (t == 0 && i > 0) shared_hash[0] = hash[i - 1];
  }
  __syncthreads();
  if (i >= n) return;
  const uint32_t k = shared_hash[t + 1];
  if (i == 0 || k != shared_hash[t]) {
    cell_start[k] = static_cast<uint32_t>(i);
    if (i > 0) cell_end[shared_hash[t]] = static_cast<uint32_t>(i);
  }
  if (i == n - 1) cell_end[k] = static_cast<uint32_t>(n);
  const uint32_t from = index[i];
  sorted_positions[i] = positions[from];
  sorted_velocities[i] = velocities[from];
}

}  // namespace particles

KESTOVA_BARRIER_KERNEL(particles::kernel_reorder_cell_start<512u>);

void launch_calculate_hash(uint32_t* hash, uint32_t* index, const particles::Vec4* positions,
                           const uint32_t* inactive, const particles::ParticleGridParams& grid,
                           uint64_t n, cudaStream_t stream) {
  check_cuda(cudaMemcpyToSymbolAsync(particles::dp_params, &grid, sizeof grid, 0,
                                     cudaMemcpyHostToDevice, stream),
             __FILE__, __LINE__);
  if (n == 0) return;
  launch_checked<particles::kernel_calculate_hash>(
      "kernel_calculate_hash", __FILE__, __LINE__, blocks_for(n, particles::hash_block),
      particles::hash_block, stream, hash, index, positions, inactive, n);
}

void launch_reorder_cell_start(uint32_t* cell_start, uint32_t* cell_end,
                               particles::Vec4* sorted_positions,
                               particles::Vec4* sorted_velocities, const uint32_t* hash,
                               const uint32_t* index, const particles::Vec4* positions,
                               const particles::Vec4* velocities, uint64_t n, uint64_t,
                               cudaStream_t stream) {
  if (n == 0) return;
  launch_checked<particles::kernel_reorder_cell_start<particles::reorder_block>>(
      "kernel_reorder_cell_start", __FILE__, __LINE__, blocks_for(n, particles::reorder_block),
      particles::reorder_block, stream, cell_start, cell_end, sorted_positions, sorted_velocities,
      hash, index, positions, velocities, n);
}
