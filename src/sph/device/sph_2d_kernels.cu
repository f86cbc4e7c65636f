// The momentum sums of the two-dimensional SPH module: the classic sums in
// the x-y plane over the 9 cells of the home cell's layer, with a density
// diffusion in the density rate. This unit keeps its own copy of the
// step's grid block, uploaded by its launch.
#include <cstdint>

#include "gpu/cuda_checks.h"
#include "gpu/kernels/vector_operations.h"
#include "sph/device/sph_fluid_kernels.h"
#include "sph/device/sph_kernel_launch.h"
#include "sph/device/sph_pair_sums.h"

namespace {

KESTOVA_DEVICE_CONSTANT(SphGridParams, dp_params);

__global__ void kernel_sph2D_momentum(SphKernelArrays a, float dt) {
  sph_momentum_sums<2, SphMomentumKind::planar>(a, dp_params, dt);
}

}  // namespace

void launch_sph2D_momentum(const SphKernelArrays& a, const SphGridParams& grid_params, float dt) {
  check_cuda(cudaMemcpyToSymbol(dp_params, &grid_params, sizeof(SphGridParams)), __FILE__, __LINE__);
  launch_set_mem_float(a.reduce_buffer, 0.0f, a.n_particles);
  sph_launch<kernel_sph2D_momentum>("kernel_sph2D_momentum", 2, a.n_particles, __FILE__, __LINE__, a, dt);
}
