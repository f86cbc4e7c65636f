// The particle motion kernels (particle_motion.h).
#include "gpu/kernels/kernel_launch.h"
#include "gpu/kernels/particle_motion.h"

namespace particles {

inline constexpr uint32_t flow_block = 256;
inline constexpr uint32_t update_block = 320;
inline constexpr uint32_t momentum_block = 256;

__device__ inline bool is_gas(const ParticleGridParams& g, uint64_t k) {
  return particle_class_of(g, k) <= 1u;
}

__global__ void kernel_flow(const uint32_t* inactive, float* flow_kinetic, float* flow_spread,
                            Vec4* flow_vel, const Vec4* sorted_positions,
                            const Vec4* sorted_velocities, const uint32_t* index,
                            const uint32_t* cell_start, const uint32_t* cell_end,
                            ParticleGridParams g, uint64_t n) {
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (i >= n) return;
  const uint32_t k = index[i];
  if (!is_gas(g, k) || inactive[k] != 0) return;
  const Vec4 p = sorted_positions[i];
  const int32_t c[3] = {particle_cell_coordinate(g, p.x, 0), particle_cell_coordinate(g, p.y, 1),
                        particle_cell_coordinate(g, p.z, 2)};
  const int32_t dims[3] = {static_cast<int32_t>(g.grid_dims[0]),
                           static_cast<int32_t>(g.grid_dims[1]),
                           static_cast<int32_t>(g.grid_dims[2])};
  float mass = 0.0f, count = 0.0f, squares = 0.0f;
  float mv[3] = {0.0f, 0.0f, 0.0f}, sv[3] = {0.0f, 0.0f, 0.0f};
  for (int32_t dz = -2; dz <= 2; ++dz) {
    const int32_t z = c[2] + dz;
    if (z < 0 || z >= dims[2]) continue;
    for (int32_t dy = -2; dy <= 2; ++dy) {
      const int32_t y = c[1] + dy;
      if (y < 0 || y >= dims[1]) continue;
      for (int32_t dx = -2; dx <= 2; ++dx) {
        const int32_t x = c[0] + dx;
        if (x < 0 || x >= dims[0]) continue;
        const uint32_t cell =
            (static_cast<uint32_t>(z) * g.grid_dims[1] + static_cast<uint32_t>(y)) *
                g.grid_dims[0] +
            static_cast<uint32_t>(x);
        const uint32_t s = cell_start[cell], e = cell_end[cell];
        if (s == 4294967295u || s >= e) continue;
        for (uint32_t j = s; j < e; ++j) {
          if (j == i) continue;
          const uint32_t q = index[j];
          if (!is_gas(g, q) || inactive[q] != 0) continue;
          const Vec4 v = sorted_velocities[j];
          mass += v.w;
          mv[0] += v.w * v.x;
          mv[1] += v.w * v.y;
          mv[2] += v.w * v.z;
          sv[0] += v.x;
          sv[1] += v.y;
          sv[2] += v.z;
          squares += v.x * v.x + v.y * v.y + v.z * v.z;
          count += 1.0f;
        }
      }
    }
  }
  if (!(mass > 0.0f)) return;
  const float u[3] = {mv[0] / mass, mv[1] / mass, mv[2] / mass};
  const float u2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  flow_vel[k] = Vec4{u[0], u[1], u[2], 0.0f};
  flow_kinetic[k] = 0.5f * sorted_velocities[i].w * u2;
  flow_spread[k] =
      squares / count + u2 - (2.0f / count) * (sv[0] * u[0] + sv[1] * u[1] + sv[2] * u[2]);
}

// One axis crossing at a reflecting face: mirrored with restitution eps,
// the lost normal energy returned.
__device__ inline double reflect(double face, double eps, double m, double& x, double& v) {
  const double work = 0.5 * m * (1.0 - eps * eps) * v * v;
  x = (1.0 + eps) * face - eps * x;
  v = -eps * v;
  return work;
}

__global__ void kernel_update_coord(ParticleMoveArrays a, ParticleGridParams g, double time_step,
                                    double mid_step, uint64_t n) {
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (i >= n) return;
  a.face_work[i] = 0.0;
  if (a.inactive[i] != 0) return;
  Vec4 p = a.positions[i];
  Vec4 v = a.velocities[i];
  const double m = v.w;
  const bool moving = a.moving[i] != 0;
  if (moving && m > 0.0 && a.force != nullptr) {
    const float* f = a.force + 4 * i;
    v.x = static_cast<float>(v.x + mid_step * f[0] / m);
    v.y = static_cast<float>(v.y + mid_step * f[1] / m);
    v.z = static_cast<float>(v.z + mid_step * f[2] / m);
  }
  p.x = static_cast<float>(p.x + time_step * v.x);
  p.y = static_cast<float>(p.y + time_step * v.y);
  p.z = static_cast<float>(p.z + time_step * v.z);
  double x[3] = {p.x, p.y, p.z}, u[3] = {v.x, v.y, v.z};
  const bool soil = i >= g.class_start[2] && i < g.class_start[3];
  const double eps = i >= g.class_start[3] ? 0.0 : 1.0;
  const double sprung = soil && moving ? double{p.w} : 0.0;
  bool held[3] = {false, false, false};
  double work = 0.0;
  uint32_t left = 0;
  for (int32_t c = 0; c < 3; ++c) {
    const double lo = g.box_lo[c], hi = g.box_hi[c];
    int32_t code = 0;
    double face = 0.0, depth = 0.0;
    if (x[c] < lo) {
      code = g.wall_code[c];
      face = lo;
      depth = lo - x[c];
    } else if (x[c] > hi) {
      code = g.wall_code[3 + c];
      face = hi;
      depth = x[c] - hi;
    } else {
      continue;
    }
    held[c] = code == 1 && depth <= sprung;
    if (held[c]) continue;
    if (code != 1)
      left = 1;
    else
      work += reflect(face, eps, m, x[c], u[c]);
  }
  for (int32_t c = 0; c < 3; ++c)
    if (!held[c]) x[c] = fmin(fmax(x[c], double{g.box_lo[c]}), double{g.box_hi[c]});
  a.positions[i] =
      Vec4{static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]), p.w};
  a.velocities[i] =
      Vec4{static_cast<float>(u[0]), static_cast<float>(u[1]), static_cast<float>(u[2]), v.w};
  a.inactive[i] = left;
  a.face_work[i] = work;
}

__global__ void kernel_energy_momentum(const uint32_t* inactive, const Vec4* velocities,
                                       float* momentum, uint64_t n) {
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (i >= n || inactive[i] != 0) return;
  const Vec4 v = velocities[i];
  momentum[i] = v.w * v.x;
  momentum[n + i] = v.w * v.y;
  momentum[2 * n + i] = v.w * v.z;
}

}  // namespace particles

void launch_flow(const uint32_t* inactive, const uint32_t* cell_start, const uint32_t* cell_end,
                 const particles::Vec4* sorted_positions, const particles::Vec4* sorted_velocities,
                 const uint32_t* index, particles::Vec4* flow_vel, float* flow_spread,
                 float* flow_kinetic, const particles::ParticleGridParams& grid, uint64_t n,
                 cudaStream_t stream) {
  if (n == 0) return;
  launch_checked<particles::kernel_flow>(
      "kernel_flow", __FILE__, __LINE__, blocks_for(n, particles::flow_block),
      particles::flow_block, stream, inactive, flow_kinetic, flow_spread, flow_vel,
      sorted_positions, sorted_velocities, index, cell_start, cell_end, grid, n);
}

void launch_update_coord(const ParticleMoveArrays& a, const particles::ParticleGridParams& grid,
                         double time_step, double mid_step, uint64_t n, cudaStream_t stream) {
  if (n == 0) return;
  launch_checked<particles::kernel_update_coord>(
      "kernel_update_coord", __FILE__, __LINE__, blocks_for(n, particles::update_block),
      particles::update_block, stream, a, grid, time_step, mid_step, n);
}

void launch_energy_momentum(const uint32_t* inactive, const particles::Vec4* velocities,
                            float* momentum, uint64_t n, cudaStream_t stream) {
  if (n == 0) return;
  check_cuda(cudaMemsetAsync(momentum, 0, 3 * n * sizeof(float), stream), __FILE__, __LINE__);
  launch_checked<particles::kernel_energy_momentum>(
      "kernel_energy_momentum", __FILE__, __LINE__, blocks_for(n, particles::momentum_block),
      particles::momentum_block, stream, inactive, velocities, momentum, n);
}
