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

// The cubic B-spline with support 2 h: its value and gradient coefficients
// by dimension (3/(2 pi), 15/(7 pi), 1 over h^D).
template <uint32_t D>
struct SphSpline;
template <>
struct SphSpline<3> {
  static constexpr float w = 0.47746482f, grad = 0.47746482f;
};
template <>
struct SphSpline<2> {
  static constexpr float w = 0.68209261f, grad = 0.68208998f;
};
template <>
struct SphSpline<1> {
  static constexpr float w = 1.0f, grad = 1.0f;
};

template <uint32_t D>
__device__ inline float sph_power(float h) {
  return D == 3 ? h * h * h : (D == 2 ? h * h : h);
}

// The pair of particles i (the thread's) and j.
struct SphPair {
  float dx, dy, dz;  // x_i - x_j
  float r;
  float h;           // mean smoothing length
  float w;           // kernel value
  float gx, gy, gz;  // kernel gradient with respect to x_i
};

// Kernel value and gradient of a pair at distance r < 2h.
template <uint32_t D>
__device__ inline void sph_spline(SphPair& pair) {
  const float q = pair.r / pair.h;
  const float hd = sph_power<D>(pair.h);
  const float sw = SphSpline<D>::w / hd, sg = SphSpline<D>::grad / hd;
  float factor = 0.0f;
  if (q <= 1.0f) {
    pair.w = sw * (2.0f / 3.0f - q * q + 0.5f * q * q * q);
    factor = sg * (1.5f * q - 2.0f) / (pair.h * pair.h);
  } else {
    const float t = 2.0f - q;
    pair.w = sw * t * t * t / 6.0f;
    factor = -sg * t * t / (2.0f * pair.h) / pair.r;
  }
  pair.gx = factor * pair.dx;
  pair.gy = factor * pair.dy;
  pair.gz = factor * pair.dz;
}

// The three coordinates of a home coordinate and its two neighbours on an
// axis, reduced modulo the axis count; an axis of one or two cells would
// name a cell twice, and the repeats are marked so that no neighbour is
// counted twice.
__device__ inline void sph_axis_cells(int32_t home, uint32_t count, uint32_t cells[3], bool repeat[3]) {
  for (int32_t d = 0; d < 3; ++d) {
    cells[d] = (static_cast<uint32_t>(home) + static_cast<uint32_t>(d - 1)) % count;
    repeat[d] = false;
    for (int32_t e = 0; e < d; ++e)
      if (cells[e] == cells[d]) repeat[d] = true;
  }
}

// Visits every neighbour j of sorted position i in the 27 cells around its
// home cell (z outermost, x innermost; ascending sorted positions within a
// cell) that is not i, not removed, closer than 2 h and farther than 1e-15.
template <uint32_t D, typename Visit>
__device__ inline void sph_for_each_neighbour(const SphKernelArrays& a, uint32_t i, const SphVec4& pi, Visit visit) {
  const SphGridParams& g = dp_params;
  uint32_t cx[3], cy[3], cz[3];
  bool rx[3], ry[3], rz[3];
  sph_axis_cells(sph_cell_coordinate(pi.x, g.grid_origin[0], g.cell_size[0]), g.grid_cells[0], cx, rx);
  sph_axis_cells(sph_cell_coordinate(pi.y, g.grid_origin[1], g.cell_size[1]), g.grid_cells[1], cy, ry);
  sph_axis_cells(sph_cell_coordinate(pi.z, g.grid_origin[2], g.cell_size[2]), g.grid_cells[2], cz, rz);
  for (int32_t oz = 0; oz < 3; ++oz) {
    if (rz[oz]) continue;
    for (int32_t oy = 0; oy < 3; ++oy) {
      if (ry[oy]) continue;
      for (int32_t ox = 0; ox < 3; ++ox) {
        if (rx[ox]) continue;
        const uint32_t cell = (cz[oz] * g.grid_cells[1] + cy[oy]) * g.grid_cells[0] + cx[ox];
        const uint32_t start = a.cell_start[cell];
        if (start == 0xffffffffu) continue;
        const uint32_t end = a.cell_end[cell];
        if (start >= end) continue;
        for (uint32_t j = start; j < end; ++j) {
          if (j == i || sph_is_removed(a.sorted_state[j])) continue;
          const SphVec4 pj = a.sorted_pos[j];
          SphPair pair;
          pair.dx = pi.x - pj.x;
          pair.dy = pi.y - pj.y;
          pair.dz = pi.z - pj.z;
          pair.r = sqrtf(pair.dx * pair.dx + pair.dy * pair.dy + pair.dz * pair.dz);
          pair.h = 0.5f * (pi.w + pj.w);
          if (!(pair.r < 2.0f * pair.h) || !(pair.r > 1e-15f)) continue;
          sph_spline<D>(pair);
          visit(j, pair);
        }
      }
    }
  }
}

template <uint32_t D>
__global__ void kernel_sph_density(SphKernelArrays a) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || a.sorted_state[i] != sph_state_active) return;
  const SphVec4 pi = a.sorted_pos[i];
  const SphVec4 vi = a.sorted_vel[i];
  float rate = 0.0f;
  sph_for_each_neighbour<D>(a, i, pi, [&](uint32_t j, const SphPair& pair) {
    const SphVec4 vj = a.sorted_vel[j];
    const float rho_j = a.sorted_rho[j];
    const float vg = (vi.x - vj.x) * pair.gx + (vi.y - vj.y) * pair.gy + (vi.z - vj.z) * pair.gz;
    rate += rho_j * ((vj.w / rho_j) * vg);
  });
  a.density_rate[a.particle_index[i]] = rate;
}

// The classic momentum sums (Switched: the symplectic acceleration, whose
// artificial viscosity is scaled by the pair's mean switch, with neither
// laminar viscosity nor density rate).
template <uint32_t D, bool Switched>
__device__ inline void sph_momentum_sums(const SphKernelArrays& a, float dt) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || a.sorted_state[i] != sph_state_active) return;
  const SphGridParams& g = dp_params;
  const SphVec4 pi = a.sorted_pos[i];
  const SphVec4 vi = a.sorted_vel[i];
  const float rho_i = a.sorted_rho[i];
  const float p_i = a.sorted_pressure[i];
  const float c_i = a.sorted_sound_speed[i];
  const float f_i = Switched ? a.viscosity_switch[i] : 0.0f;
  float ax = 0.0f, ay = 0.0f, az = 0.0f, rho_rate = 0.0f, e_rate = 0.0f, dissipation = 0.0f;
  float sx = 0.0f, sy = 0.0f, sz = 0.0f;
  sph_for_each_neighbour<D>(a, i, pi, [&](uint32_t j, const SphPair& pair) {
    const SphVec4 vj = a.sorted_vel[j];
    const float rho_j = a.sorted_rho[j];
    const float p_j = a.sorted_pressure[j];
    const float vx = vi.x - vj.x, vy = vi.y - vj.y, vz = vi.z - vj.z;
    const float vol = vj.w / rho_j;
    const float gx = vol * pair.gx, gy = vol * pair.gy, gz = vol * pair.gz;
    const float eps = pair.r * pair.r + 0.01f * pair.h * pair.h;
    const float xv = pair.dx * vx + pair.dy * vy + pair.dz * vz;
    const float mu_ij = pair.h * fminf(0.0f, xv) / eps;
    const float c_bar = 0.5f * (c_i + a.sorted_sound_speed[j]);
    float pi_ij = (g.visc_beta * mu_ij * mu_ij - g.visc_alpha * c_bar * mu_ij) * 2.0f / (rho_i + rho_j);
    if (Switched) pi_ij *= 0.5f * (f_i + a.viscosity_switch[j]);
    const float vg = vx * gx + vy * gy + vz * gz;
    const float pressure_term = (p_i + p_j) / rho_i;
    const float viscous_term = rho_j * pi_ij;
    ax += -pressure_term * gx - viscous_term * gx;
    ay += -pressure_term * gy - viscous_term * gy;
    az += -pressure_term * gz - viscous_term * gz;
    e_rate += (p_i / rho_i) * vg + 0.5f * rho_j * pi_ij * vg;
    dissipation += 0.5f * rho_j * pi_ij * vg;
    if (!Switched) {
      const float kappa = 2.0f * g.viscosity * (pair.dx * gx + pair.dy * gy + pair.dz * gz) / (rho_i * eps);
      ax += kappa * vx;
      ay += kappa * vy;
      az += kappa * vz;
      e_rate -= 0.5f * kappa * (vx * vx + vy * vy + vz * vz);
      rho_rate += rho_i * vg;
    }
    const float xsph = -2.0f * vj.w * pair.w / (rho_i + rho_j);
    sx += xsph * vx;
    sy += xsph * vy;
    sz += xsph * vz;
  });
  const uint32_t k = a.particle_index[i];
  const float m = vi.w;
  if (!Switched) a.density_rate[k] = rho_rate;
  a.force[k] = {m * ax, m * ay, m * az, Switched ? 0.0f : m * rho_rate};
  a.energy_rate[k] = e_rate;
  if (a.ghost[k] == 0) a.reduce_buffer[k] = m * dissipation * dt;
  a.xsph_sum[k] = {sx, sy, sz, 0.0f};
}

template <uint32_t D>
__global__ void kernel_sph_momentum(SphKernelArrays a, float dt) {
  sph_momentum_sums<D, false>(a, dt);
}

template <uint32_t D>
__global__ void kernel_sph_acceleration(SphKernelArrays a, float dt) {
  sph_momentum_sums<D, true>(a, dt);
}

template <auto K1, auto K2, auto K3, typename... Args>
void sph_launch_by_dimension(const char* label, int32_t dimension, uint32_t n, int32_t line, Args... args) {
  if (dimension == 1)
    sph_launch<K1>(label, 1, n, __FILE__, line, args...);
  else if (dimension == 2)
    sph_launch<K2>(label, 2, n, __FILE__, line, args...);
  else
    sph_launch<K3>(label, 3, n, __FILE__, line, args...);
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
      "kernel_sph_density", dimension, a.n_particles, __LINE__, a);
}

void launch_sph_momentum(const SphKernelArrays& a, float dt, int32_t dimension) {
  clear_reduce_buffer(a);
  sph_launch_by_dimension<kernel_sph_momentum<1>, kernel_sph_momentum<2>, kernel_sph_momentum<3>>(
      "kernel_sph_momentum", dimension, a.n_particles, __LINE__, a, dt);
}

void launch_sph_acceleration(const SphKernelArrays& a, float dt, int32_t dimension) {
  clear_reduce_buffer(a);
  sph_launch_by_dimension<kernel_sph_acceleration<1>, kernel_sph_acceleration<2>, kernel_sph_acceleration<3>>(
      "kernel_sph_acceleration", dimension, a.n_particles, __LINE__, a, dt);
}
