// ALE-SPH: the rates of an artificial-viscosity scheme with density
// diffusion (kernel_sph_riemann), a predictor to the middle of the step and
// a corrector from the start of the step, each from the rates of the state
// before it. The density follows its continuity equation, rho = rho_start
// + h rho_rate, and the particle volume is m / rho; the velocity takes the
// rate kernel's acceleration plus the host force over the mass. The
// corrector's step estimate of a removed particle, and an estimate that is
// not a number or not positive, stand for no limit (1e15). This unit keeps
// its own copy of the step's grid block, uploaded by each launch.
#include <cstdint>

#include "gpu/cuda_checks.h"
#include "gpu/kernels/vector_operations.h"
#include "sph/device/sph_fluid_kernels.h"
#include "sph/device/sph_ghost_mirror.h"
#include "sph/device/sph_kernel_launch.h"
#include "sph/device/sph_pair_sums.h"

namespace {

KESTOVA_DEVICE_CONSTANT(SphGridParams, dp_params);

template <uint32_t D>
__global__ void kernel_sph_riemann(SphKernelArrays a, float dt) {
  sph_momentum_sums<D, SphMomentumKind::ale>(a, dp_params, dt);
}

// Density, volume, velocity, energy and position from the start values
// over the interval h (positions with the velocity v_move); pressure by the
// linear law of the first set with its cut-off, sound speed c0.
template <uint32_t D>
__device__ inline void sph_ale_advance(const SphKernelArrays& a, uint32_t i, float h, const SphVec4& v_move) {
  const SphGridParams& g = dp_params;
  const SphVec4 f = a.force[i];
  const SphVec4 fe = a.external_force[i];
  const SphVec4 v0 = a.vel_old[i];
  const SphVec4 x0 = a.pos_old[i];
  const float m = v0.w;
  const float rho = a.rho_old[i] + h * a.density_rate[i];
  a.rho[i] = rho;
  a.ale_volume[i] = m / rho;
  // The two-dimensional instance leaves out the z acceleration.
  const float az = D == 2 ? 0.0f : f.z + fe.z / m;
  a.vel[i] = {v0.x + h * (f.x + fe.x / m), v0.y + h * (f.y + fe.y / m), v0.z + h * az, v0.w};
  a.energy[i] = a.energy_old[i] + h * a.energy_rate[i];
  a.pos[i] = {x0.x + h * v_move.x, x0.y + h * v_move.y, x0.z + h * v_move.z, x0.w};
  a.pressure[i] = fmaxf(g.pressure_cutoff, g.ref_sound_speed * g.ref_sound_speed * (rho - g.rho0));
  a.sound_speed[i] = g.ref_sound_speed;
}

template <uint32_t D>
__global__ void kernel_sph_integration_riemann1(SphKernelArrays a, SphStepClock clock) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || sph_is_removed(a.state[i])) return;
  a.pos_old[i] = a.pos[i];
  a.vel_old[i] = a.vel[i];
  a.rho_old[i] = a.rho[i];
  a.ale_volume_old[i] = a.ale_volume[i];
  a.energy_old[i] = a.energy[i];
  sph_ale_advance<D>(a, i, 0.5f * clock.dt_prev, a.vel_old[i]);
}

template <uint32_t D>
__global__ void kernel_sph_integration_riemann2(SphKernelArrays a, SphStepClock clock) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles) return;
  if (sph_is_removed(a.state[i])) {
    a.reduce_buffer[i] = sph_no_step_limit;
    return;
  }
  const SphGridParams& g = dp_params;
  const SphVec4 v_half = a.vel[i];
  sph_ale_advance<D>(a, i, 0.5f * (clock.dt + clock.dt_prev), v_half);
  const SphVec4 v = a.vel[i];
  if (sph_is_nan(v.x) || sph_is_nan(v.y) || sph_is_nan(v.z) || sph_is_nan(a.rho[i]) || sph_is_nan(a.energy[i]))
    __trap();
  const float h = a.pos[i].w;
  const float div = -a.density_rate[i] / a.rho_old[i];
  float estimate = 0.3f * h /
                   (g.ref_sound_speed * (1.0f + 1.2f * g.visc_alpha) + h * div + 1.2f * g.visc_beta * h * fabsf(div));
  if (sph_is_nan(estimate) || estimate < sph_smallest_step || estimate > sph_no_step_limit)
    estimate = sph_no_step_limit;
  a.reduce_buffer[i] = estimate;
}

// After either half: the parent's mirrored velocities and its densities,
// energies, pressure and sound speed (positions and volumes are the
// ghost's own).
__global__ void kernel_sph_ghost_symmetry_riemann(SphKernelArrays a, int32_t plane) { sph_mirror_half_step(a, plane); }

void upload_grid(const SphGridParams& grid_params, int32_t line) {
  check_cuda(cudaMemcpyToSymbol(dp_params, &grid_params, sizeof(SphGridParams)), __FILE__, line);
}

template <auto K2, auto K3>
void launch_ale_half(const char* label, const char* ghost_label, const SphKernelArrays& a,
                     const SphStepClock& clock, int32_t dimension, int32_t symmetry_plane, int32_t line) {
  if (dimension == 2) {
    sph_launch<K2>(label, 2, a.n_particles, __FILE__, line, a, clock);
  } else if (dimension == 3) {
    sph_launch<K3>(label, 3, a.n_particles, __FILE__, line, a, clock);
  } else {
    sph_launch_skipped(label);
    return;
  }
  if (symmetry_plane > 0)
    sph_launch<kernel_sph_ghost_symmetry_riemann>(ghost_label, 0, a.n_particles, __FILE__, line, a, symmetry_plane);
}

}  // namespace

void launch_sph_riemann(const SphKernelArrays& a, const SphGridParams& grid_params, float dt, int32_t dimension) {
  upload_grid(grid_params, __LINE__);
  launch_set_mem_float(a.reduce_buffer, 0.0f, a.n_particles);
  sph_launch_by_dimension<kernel_sph_riemann<1>, kernel_sph_riemann<2>, kernel_sph_riemann<3>>(
      "kernel_sph_riemann", dimension, a.n_particles, __FILE__, __LINE__, a, dt);
}

void launch_sph_integration_riemann1(const SphKernelArrays& a, const SphGridParams& grid_params,
                                     const SphStepClock& clock, int32_t dimension, int32_t symmetry_plane) {
  upload_grid(grid_params, __LINE__);
  launch_ale_half<kernel_sph_integration_riemann1<2>, kernel_sph_integration_riemann1<3>>(
      "kernel_sph_integration", "kernel_sph_ghost_symmetry", a, clock, dimension, symmetry_plane,
      __LINE__);
}

void launch_sph_integration_riemann2(const SphKernelArrays& a, const SphGridParams& grid_params,
                                     const SphStepClock& clock, int32_t dimension, int32_t symmetry_plane) {
  upload_grid(grid_params, __LINE__);
  launch_ale_half<kernel_sph_integration_riemann2<2>, kernel_sph_integration_riemann2<3>>(
      "kernel_sph_integration", "kernel_sph_ghost_symmetry", a, clock, dimension, symmetry_plane,
      __LINE__);
}
