// The Godunov SPH scheme: every pair of neighbours exchanges the solution of
// a one-dimensional Riemann problem along the line between them. The
// gradients of velocity and density (kernel_sph_gradient) give limited
// left and right states at the pair's midpoint; the acoustic solver,
// sampled at the pair's mean speed, gives the interface velocity and
// pressure that make the density, acceleration and energy rates. Wendland
// C2 kernel; blocks of 128. This unit keeps its own copy of the step's
// grid block, uploaded by each launch.
#include <cstdint>

#include "gpu/cuda_checks.h"
#include "gpu/kernels/vector_operations.h"
#include "sph/device/sph_fluid_kernels.h"
#include "sph/device/sph_godunov.h"
#include "sph/device/sph_kernel_launch.h"
#include "sph/device/sph_pair_sums.h"

namespace {

KESTOVA_DEVICE_CONSTANT(SphGridParams, dp_params);

constexpr uint32_t godunov_block = 128;

// The gradient factor of the Wendland C2 kernel with support 2 h: grad W =
// factor * x_ij, factor = -C q (1 - q/2)^3 / r, C = 105 / (16 pi h^4) in
// three dimensions (also taken in one), 35 / (4 pi h^3) in two.
template <uint32_t D>
__device__ inline float sph_wendland_gradient(float r, float h) {
  const float q = r / h;
  const float c = D == 2 ? 2.78521156f / (h * h * h) : 2.08890867f / (h * h * h * h);
  const float t = 1.0f - 0.5f * q;
  return -c * q * t * t * t / r;
}

struct SphVec3f {
  float x, y, z;
};
__device__ inline float sph_dot(const SphVec3f& a, float x, float y, float z) { return a.x * x + a.y * y + a.z * z; }

template <uint32_t D>
__global__ void kernel_sph_gradient(SphKernelArrays a) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || a.sorted_state[i] != sph_state_active) return;
  const SphVec4 pi = a.sorted_pos[i];
  const SphVec4 vi = a.sorted_vel[i];
  const float rho_i = a.sorted_rho[i];
  float gv[4][3] = {};
  SphNeighbourRule rule;
  rule.spline = false;
  sph_for_each_neighbour<D>(
      a, dp_params, i, pi,
      [&](uint32_t j, const SphPair& pair) {
        const SphVec4 vj = a.sorted_vel[j];
        const float rho_j = a.sorted_rho[j];
        const float f = (vj.w / rho_j) * sph_wendland_gradient<D>(pair.r, pair.h);
        const float g[3] = {f * pair.dx, f * pair.dy, f * pair.dz};
        const float jump[4] = {vj.x - vi.x, vj.y - vi.y, vj.z - vi.z, rho_j - rho_i};
        for (int32_t q = 0; q < 4; ++q)
          for (int32_t c = 0; c < 3; ++c) gv[q][c] += jump[q] * g[c];
      },
      rule);
  float* out[4] = {a.grad_vx, a.grad_vy, a.grad_vz, a.grad_rho};
  for (int32_t q = 0; q < 4; ++q)
    for (int32_t c = 0; c < 3; ++c) out[q][3 * i + c] = gv[q][c];
}

template <uint32_t D>
__global__ void kernel_sph_momentum_godunov(SphKernelArrays a, float /*dt*/) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || a.sorted_state[i] != sph_state_active) return;
  const SphVec4 pi = a.sorted_pos[i];
  const SphVec4 vi = a.sorted_vel[i];
  const float rho_i = a.sorted_rho[i];
  const float c_i = a.sorted_sound_speed[i];
  const float rho0_i = sph_set_row(a.property_table, a.sorted_material[i])[sph_prop_rho0];
  const float* grads[4] = {a.grad_vx, a.grad_vy, a.grad_vz, a.grad_rho};
  float ax = 0.0f, ay = 0.0f, az = 0.0f, rho_rate = 0.0f, e_rate = 0.0f;
  SphNeighbourRule rule;
  rule.spline = false;
  sph_for_each_neighbour<D>(
      a, dp_params, i, pi,
      [&](uint32_t j, const SphPair& pair) {
        const SphVec4 vj = a.sorted_vel[j];
        const float rho_j = a.sorted_rho[j];
        const float c_j = a.sorted_sound_speed[j];
        const float rho0_j = sph_set_row(a.property_table, a.sorted_material[j])[sph_prop_rho0];
        const float x = pair.dx, y = pair.dy, z = pair.dz, r = pair.r;
        // The local frame: the normal towards j and two tangents.
        const SphVec3f e = {-x / r, -y / r, -z / r};
        const float s = sqrtf(x * x + y * y), t = sqrtf(y * y + z * z);
        const float ca = s == 0.0f ? 0.0f : -y / s, cb = s == 0.0f ? 1.0f : -x / s;
        const float cc = t == 0.0f ? 0.0f : -z / t, cd = t == 0.0f ? 1.0f : -y / t;
        const float zr = z / r, sr = s / r;
        const SphVec3f t1 = {zr * cc * cb - ca * cd, cb * cd + ca * zr * cc, sr * cc};
        const SphVec3f t2 = {ca * cc + cb * zr * cd, ca * zr * cd - cb * cc, sr * cd};
        // Limited states at the midpoint; both half distances are -x_ij / 2.
        const float phi_i[4] = {vi.x, vi.y, vi.z, rho_i};
        const float phi_j[4] = {vj.x, vj.y, vj.z, rho_j};
        float left[4], right[4];
        for (int32_t q = 0; q < 4; ++q) {
          const float* gi = grads[q] + 3 * i;
          const float* gj = grads[q] + 3 * j;
          const float ha = -0.5f * (gi[0] * x + gi[1] * y + gi[2] * z);
          const float hb = -0.5f * (gj[0] * x + gj[1] * y + gj[2] * z);
          const SphReconstruction rec = sph_reconstruct(ha, hb, phi_j[q] - phi_i[q]);
          left[q] = phi_i[q] + rec.left;
          right[q] = phi_j[q] - rec.right;
        }
        const float u_l = sph_dot(e, left[0], left[1], left[2]);
        const float u_r = sph_dot(e, right[0], right[1], right[2]);
        const float w = 0.5f * (u_l + u_r);
        const SphRiemannSample sample =
            sph_riemann_sample({left[3], u_l, c_i, rho0_i}, {right[3], u_r, c_j, rho0_j}, w);
        const float* side = sample.left ? left : right;
        const float a1 = sph_dot(t1, side[0], side[1], side[2]);
        const float a2 = sph_dot(t2, side[0], side[1], side[2]);
        const float vsx = sample.u * e.x + a1 * t1.x + a2 * t2.x;
        const float vsy = sample.u * e.y + a1 * t1.y + a2 * t2.y;
        const float vsz = sample.u * e.z + a1 * t1.z + a2 * t2.z;
        const float p_face = c_j * c_j * (sample.rho - rho0_i);
        const float f = (vj.w / rho_j) * sph_wendland_gradient<D>(r, pair.h);
        const float gx = f * x, gy = f * y, gz = f * z;
        const float dvg = (vsx - vi.x) * gx + (vsy - vi.y) * gy + (vsz - vi.z) * gz;
        rho_rate += -2.0f * rho_i * dvg;
        ax += -2.0f * p_face * gx / rho_i;
        ay += -2.0f * p_face * gy / rho_i;
        az += -2.0f * p_face * gz / rho_i;
        e_rate += -2.0f * p_face * dvg / rho_i;
      },
      rule);
  const uint32_t k = a.particle_index[i];
  const float m = vi.w;
  a.density_rate[k] = rho_rate;
  a.force[k] = {m * ax, m * ay, m * az, m * rho_rate};
  a.energy_rate[k] = e_rate;
  // The scheme books no dissipation of its own.
  if (a.ghost[k] == 0) a.reduce_buffer[k] = 0.0f;
  a.xsph_sum[k] = {0.0f, 0.0f, 0.0f, 0.0f};
}

template <auto K1, auto K2, auto K3, typename... Args>
void launch_godunov(const char* label, const SphKernelArrays& a, const SphGridParams& grid_params, int32_t dimension,
                    int32_t line, Args... args) {
  check_cuda(cudaMemcpyToSymbol(dp_params, &grid_params, sizeof(SphGridParams)), __FILE__, line);
  sph_launch_by_dimension<K1, K2, K3, godunov_block>(label, dimension, a.n_particles, __FILE__, line, a, args...);
}

}  // namespace

void launch_sph_gradient(const SphKernelArrays& a, const SphGridParams& grid_params, int32_t dimension) {
  launch_godunov<kernel_sph_gradient<1>, kernel_sph_gradient<2>, kernel_sph_gradient<3>>(
      "kernel_sph_gradient", a, grid_params, dimension, __LINE__);
}

void launch_sph_momentum_godunov(const SphKernelArrays& a, const SphGridParams& grid_params, float dt,
                                 int32_t dimension) {
  launch_set_mem_float(a.reduce_buffer, 0.0f, a.n_particles);
  launch_godunov<kernel_sph_momentum_godunov<1>, kernel_sph_momentum_godunov<2>, kernel_sph_momentum_godunov<3>>(
      "kernel_sph_momentum_godunov", a, grid_params, dimension, __LINE__, dt);
}
