// The momentum sums of the surface-tension and multifluid formulations:
// the classic pressure and artificial-viscosity terms without laminar
// viscosity, plus a cohesion pull out to four smoothing lengths (surface
// tension, strength the first set's viscosity) or a repulsion between
// fluids of different reference density (multifluid). This unit keeps its
// own copy of the step's grid block, uploaded by each launch.
#include <cstdint>

#include "gpu/cuda_checks.h"
#include "gpu/kernels/vector_operations.h"
#include "sph/device/sph_fluid_kernels.h"
#include "sph/device/sph_kernel_launch.h"
#include "sph/device/sph_pair_sums.h"

namespace {

KESTOVA_DEVICE_CONSTANT(SphGridParams, dp_params);

template <uint32_t D>
__global__ void kernel_sph_momentumST(SphKernelArrays a, float dt) {
  sph_momentum_sums<D, SphMomentumKind::surface_tension>(a, dp_params, dt);
}

template <uint32_t D>
__global__ void kernel_sph_momentum_multifluid(SphKernelArrays a, float dt) {
  sph_momentum_sums<D, SphMomentumKind::multifluid>(a, dp_params, dt);
}

template <auto K1, auto K2, auto K3>
void launch_variant(const char* label, const SphKernelArrays& a, const SphGridParams& grid_params, float dt,
                    int32_t dimension, int32_t line) {
  check_cuda(cudaMemcpyToSymbol(dp_params, &grid_params, sizeof(SphGridParams)), __FILE__, line);
  // The dissipated energy of particles the kernel skips reads 0.
  launch_set_mem_float(a.reduce_buffer, 0.0f, a.n_particles);
  sph_launch_by_dimension<K1, K2, K3>(label, dimension, a.n_particles, __FILE__, line, a, dt);
}

}  // namespace

void launch_sph_momentumST(const SphKernelArrays& a, const SphGridParams& grid_params, float dt,
                           int32_t dimension) {
  launch_variant<kernel_sph_momentumST<1>, kernel_sph_momentumST<2>, kernel_sph_momentumST<3>>(
      "kernel_sph_momentumST", a, grid_params, dt, dimension, __LINE__);
}

void launch_sph_momentum_multifluid(const SphKernelArrays& a, const SphGridParams& grid_params, float dt,
                                    int32_t dimension) {
  launch_variant<kernel_sph_momentum_multifluid<1>, kernel_sph_momentum_multifluid<2>,
                 kernel_sph_momentum_multifluid<3>>("kernel_sph_momentum_multifluid", a, grid_params, dt,
                                                    dimension, __LINE__);
}
