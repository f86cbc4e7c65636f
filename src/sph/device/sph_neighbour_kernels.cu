// The neighbour grid of the SPH fluid (bounding-box split, cell numbers,
// reorder into cell order with the cell tables) and the classic interaction
// sums over it (density rate; momentum with artificial and laminar
// viscosity, energy rate, dissipation and XSPH; the symplectic
// acceleration). The grid block dp_params is uploaded by the hash launch
// of each step and read by every kernel here that needs the grid.
#include <cstdint>

#include "gpu/kernels/vector_operations.h"
#include "sph/device/sph_fluid_kernels.h"
#include "sph/device/sph_kernel_launch.h"
#include "sph/device/sph_pair_sums.h"

KESTOVA_DEVICE_CONSTANT(SphGridParams, dp_params);

namespace {

__global__ void kernel_sph_split_pos(SphKernelArrays a, float cx, float cy, float cz) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles) return;
  // Only active particles widen the box; the others sit at its centre.
  if (a.state[i] == sph_state_active) {
    const SphVec4 p = a.pos[i];
    a.split_x[i] = p.x;
    a.split_y[i] = p.y;
    a.split_z[i] = p.z;
  } else {
    a.split_x[i] = cx;
    a.split_y[i] = cy;
    a.split_z[i] = cz;
  }
}

__global__ void kernel_sph_calculate_hash(SphKernelArrays a) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles) return;
  const SphGridParams& g = dp_params;
  const SphVec4 p = a.pos[i];
  const int32_t cx = sph_cell_coordinate(p.x, g.grid_origin[0], g.cell_size[0]);
  const int32_t cy = sph_cell_coordinate(p.y, g.grid_origin[1], g.cell_size[1]);
  const int32_t cz = sph_cell_coordinate(p.z, g.grid_origin[2], g.cell_size[2]);
  a.hash[i] = sph_cell_index(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), static_cast<uint32_t>(cz), g);
  a.particle_index[i] = i;
}

// One thread per sorted position s: a cell starts where the key differs
// from the previous position's (the block's keys and the one before the
// block are shared), and every per-particle value is gathered into cell
// order.
template <uint32_t B>
__global__ void kernel_sph_reorder_data_and_find_cell_start(SphKernelArrays a) {
  __shared__ uint32_t keys[B + 1];
  const uint32_t s = sph_thread_index();
  const uint32_t t = threadIdx.x;
  const uint32_t n = a.n_particles;
  uint32_t key = 0;
  if (s < n) {
    key = a.hash[s];
    keys[t + 1] = key;
    if (t == 0 && s > 0) keys[0] = a.hash[s - 1];
  }
  __syncthreads();
  if (s >= n) return;
  if (s == 0 || key != keys[t]) {
    a.cell_start[key] = s;
    if (s > 0) a.cell_end[keys[t]] = s;
  }
  if (s == n - 1) a.cell_end[key] = s + 1;
  const uint32_t k = a.particle_index[s];
  a.sorted_pos[s] = a.pos[k];
  a.sorted_vel[s] = a.vel[k];
  a.sorted_rho[s] = a.rho[k];
  a.sorted_pressure[s] = a.pressure[k];
  a.sorted_energy[s] = a.energy[k];
  a.sorted_sound_speed[s] = a.sound_speed[k];
  a.sorted_state[s] = a.state[k];
  a.sorted_material[s] = a.material_index[k];
  if (a.sorted_stress_a != nullptr) {
    a.sorted_stress_a[s] = a.stress_a[k];
    a.sorted_stress_b[s] = a.stress_b[k];
  }
}
}  // namespace
KESTOVA_BARRIER_KERNEL(kernel_sph_reorder_data_and_find_cell_start<sph_block_size>);
namespace {

__global__ void kernel_sph_sort_density(SphKernelArrays a) {
  const uint32_t s = sph_thread_index();
  if (s >= a.n_particles) return;
  const uint32_t k = a.particle_index[s];
  a.sorted_rho[s] = a.rho[k];
  a.sorted_pressure[s] = a.pressure[k];
  a.sorted_sound_speed[s] = a.sound_speed[k];
}

template <uint32_t D>
__global__ void kernel_sph_density(SphKernelArrays a) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || a.sorted_state[i] != sph_state_active) return;
  const SphVec4 pi = a.sorted_pos[i];
  const SphVec4 vi = a.sorted_vel[i];
  float rate = 0.0f;
  sph_for_each_neighbour<D>(a, dp_params, i, pi, [&](uint32_t j, const SphPair& pair) {
    const SphVec4 vj = a.sorted_vel[j];
    const float rho_j = a.sorted_rho[j];
    const float vg = (vi.x - vj.x) * pair.gx + (vi.y - vj.y) * pair.gy + (vi.z - vj.z) * pair.gz;
    rate += rho_j * ((vj.w / rho_j) * vg);
  });
  a.density_rate[a.particle_index[i]] = rate;
}

template <uint32_t D>
__global__ void kernel_sph_momentum(SphKernelArrays a, float dt) {
  sph_momentum_sums<D, SphMomentumKind::classic>(a, dp_params, dt);
}

template <uint32_t D>
__global__ void kernel_sph_acceleration(SphKernelArrays a, float dt) {
  sph_momentum_sums<D, SphMomentumKind::switched>(a, dp_params, dt);
}


// The dissipated energy of particles the kernel skips reads 0.
void clear_reduce_buffer(const SphKernelArrays& a) { launch_set_mem_float(a.reduce_buffer, 0.0f, a.n_particles); }

}  // namespace

void launch_sph_split_pos(const SphKernelArrays& a, float centre_x, float centre_y, float centre_z) {
  sph_launch<kernel_sph_split_pos>("kernel_sph_split_pos", 0, a.n_particles, __FILE__, __LINE__, a, centre_x,
                                   centre_y, centre_z);
}

void launch_sph_calculate_hash(const SphKernelArrays& a, const SphGridParams& grid_params) {
  check_cuda(cudaMemcpyToSymbol(dp_params, &grid_params, sizeof(SphGridParams)), __FILE__, __LINE__);
  sph_launch<kernel_sph_calculate_hash>("kernel_sph_calculate_hash", 0, a.n_particles, __FILE__, __LINE__, a);
}

void launch_sph_reorder_and_cell_start(const SphKernelArrays& a) {
  check_cuda(cudaMemset(a.cell_start, 0, sizeof(uint32_t) * a.n_cells), __FILE__, __LINE__);
  check_cuda(cudaMemset(a.cell_end, 0, sizeof(uint32_t) * a.n_cells), __FILE__, __LINE__);
  sph_launch<kernel_sph_reorder_data_and_find_cell_start<sph_block_size>>(
      "kernel_sph_reorder_data_and_find_cell_start", 0, a.n_particles, __FILE__, __LINE__, a);
}

void launch_sph_sort_density(const SphKernelArrays& a) {
  sph_launch<kernel_sph_sort_density>("kernel_sph_sort_density", 0, a.n_particles, __FILE__, __LINE__, a);
}

void launch_sph_density(const SphKernelArrays& a, int32_t dimension) {
  sph_launch_by_dimension<kernel_sph_density<1>, kernel_sph_density<2>, kernel_sph_density<3>>(
      "kernel_sph_density", dimension, a.n_particles, __FILE__, __LINE__, a);
}

void launch_sph_momentum(const SphKernelArrays& a, float dt, int32_t dimension) {
  clear_reduce_buffer(a);
  sph_launch_by_dimension<kernel_sph_momentum<1>, kernel_sph_momentum<2>, kernel_sph_momentum<3>>(
      "kernel_sph_momentum", dimension, a.n_particles, __FILE__, __LINE__, a, dt);
}

void launch_sph_acceleration(const SphKernelArrays& a, float dt, int32_t dimension) {
  clear_reduce_buffer(a);
  sph_launch_by_dimension<kernel_sph_acceleration<1>, kernel_sph_acceleration<2>, kernel_sph_acceleration<3>>(
      "kernel_sph_acceleration", dimension, a.n_particles, __FILE__, __LINE__, a, dt);
}
