// Renormalized Classic SPH: the renormalization matrix L = -sum V_j x_ij (x)
// grad W_ij of every particle, its smallest eigenvalue (the free-surface
// indicator: below 0.1 the matrix becomes the identity), its inverse, the
// density gradient corrected by it, and the rates with a density diffusion
// built on those gradients. Artificial viscosity acts on receding pairs
// too; no XSPH, no dissipated energy. This unit keeps its own copy of the
// step's grid block, uploaded by the matrix launch of each step.
//
// The water entry lab's twins (Lab) take the gradient of the Wendland C2
// kernel, keep the accumulated matrix whatever the number of neighbours,
// and in two dimensions work in the x-z plane.
#include <cmath>
#include <cstdint>

#include "gpu/cuda_checks.h"
#include "gpu/kernels/vector_operations.h"
#include "sph/device/sph_fluid_kernels.h"
#include "sph/device/sph_kernel_launch.h"
#include "sph/device/sph_pair_sums.h"

namespace {

KESTOVA_DEVICE_CONSTANT(SphGridParams, dp_params);

// The kernel gradient of a pair: the cubic B-spline's, or for the water
// entry lab the Wendland C2 kernel's, sigma (q - 2)^3 x_ij with sigma =
// 105 / (128 pi h^5) (35 / (32 pi h^4) in two dimensions), 0 at q = 0.
template <uint32_t D, bool Lab>
__device__ inline void sph_renormalized_gradient(const SphPair& pair, float& gx, float& gy, float& gz) {
  if (!Lab) {
    gx = pair.gx;
    gy = pair.gy;
    gz = pair.gz;
    return;
  }
  const double h = pair.h;
  const float sigma = D == 2 ? static_cast<float>(35.0 / (32.0 * 3.14159265358979323846 * h * h * h * h))
                             : static_cast<float>(105.0 / (128.0 * 3.14159265358979323846 * h * h * h * h * h));
  const float q = pair.r / pair.h;
  const float f = q > 0.0f && q <= 2.0f ? sigma * powf(q - 2.0f, 3.0f) : 0.0f;
  gx = f * pair.dx;
  gy = f * pair.dy;
  gz = f * pair.dz;
}

__device__ inline void sph_store_identity(const SphKernelArrays& a, uint32_t i) {
  float* d = a.renorm_diag + 3 * i;
  float* u = a.renorm_upper + 3 * i;
  d[0] = d[1] = d[2] = 1.0f;
  u[0] = u[1] = u[2] = 0.0f;
}

template <uint32_t D, bool Lab>
__global__ void kernel_sph_renormalized(SphKernelArrays a) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles) return;
  const SphVec4 pi = a.sorted_pos[i];
  float l[6] = {};  // xx yy zz xy yz xz
  uint32_t pairs = 0;
  SphNeighbourRule rule;
  rule.spline = !Lab;
  sph_for_each_neighbour<D>(
      a, dp_params, i, pi,
      [&](uint32_t j, const SphPair& pair) {
        const float vol = a.sorted_vel[j].w / a.sorted_rho[j];
        float gx, gy, gz;
        sph_renormalized_gradient<D, Lab>(pair, gx, gy, gz);
        gx *= vol;
        gy *= vol;
        gz *= vol;
        l[0] -= pair.dx * gx;
        l[1] -= pair.dy * gy;
        l[2] -= pair.dz * gz;
        l[3] -= pair.dx * gy;
        l[4] -= pair.dy * gz;
        l[5] -= pair.dx * gz;
        ++pairs;
      },
      rule);
  if (!Lab && pairs <= 5) {
    sph_store_identity(a, i);
    return;
  }
  if (D == 2 && !Lab) {
    // Two-dimensional problems lie in the x-y plane.
    l[2] = 1.0f;
    l[4] = l[5] = 0.0f;
  }
  if (D == 2 && Lab) {
    // The water entry lab's two-dimensional basin lies in the x-z plane.
    l[1] = 1.0f;
    l[3] = l[4] = 0.0f;
  }
  for (int32_t c = 0; c < 3; ++c) {
    a.renorm_diag[3 * i + c] = l[c];
    a.renorm_upper[3 * i + c] = l[3 + c];
  }
}

__global__ void kernel_eigen_symmetric_matrix(SphKernelArrays a) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles) return;
  const float* dg = a.renorm_diag + 3 * i;
  const float* up = a.renorm_upper + 3 * i;
  const float pa = dg[0], pb = dg[1], pc = dg[2], pd = up[0], pe = up[1], pf = up[2];
  const float i1 = pa + pb + pc;
  const float i2 = pa * pb + pa * pc + pb * pc - pd * pd - pe * pe - pf * pf;
  const float i3 = pa * pb * pc + 2.0f * pd * pe * pf - pa * pe * pe - pb * pf * pf - pc * pd * pd;
  const float p = fminf(0.0f, i2 / 3.0f - i1 * i1 / 9.0f);
  const float s = i3 / 2.0f - i1 * i2 / 6.0f + i1 * i1 * i1 / 27.0f;
  float lambda_min = i1 / 3.0f;
  if (p < -1e-20f) {
    const float phi = acosf(fminf(1.0f, fmaxf(-1.0f, s / sqrtf(-p * p * p))));
    const float t = phi / 3.0f;
    const float c = 2.0f * sqrtf(-p) * cosf(t);
    const float sn = 2.0f * sqrtf(-p) * sinf(t) * 0.8660254f;
    lambda_min = fminf(i1 / 3.0f + c, fminf(i1 / 3.0f - 0.5f * c - sn, i1 / 3.0f - 0.5f * c + sn));
  }
  // Not a number compares false: a matrix that is none is no correction.
  if (!(lambda_min >= 0.1f)) {
    sph_store_identity(a, i);
    lambda_min = 1.0f;
  }
  a.free_surface[a.particle_index[i]] = lambda_min;
}

template <uint32_t D, bool Lab>
__global__ void kernel_inverse_symmetric_matrix(SphKernelArrays a) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles) return;
  float* dg = a.renorm_diag + 3 * i;
  float* up = a.renorm_upper + 3 * i;
  if (D == 2 && Lab) {
    // The x-z plane.
    const float det = dg[0] * dg[2] - up[2] * up[2];
    if (det > 1e-15f) {
      const float xx = dg[2] / det, zz = dg[0] / det, xz = -up[2] / det;
      dg[0] = xx;
      dg[1] = 0.0f;
      dg[2] = zz;
      up[0] = up[1] = 0.0f;
      up[2] = xz;
    } else {
      dg[0] = dg[2] = 1.0f;
      dg[1] = 0.0f;
      up[0] = up[1] = up[2] = 0.0f;
    }
    return;
  }
  if (D == 2) {
    const float det = dg[0] * dg[1] - up[0] * up[0];
    const float inv = 1.0f / det;
    if (inv > 1e-6f) {
      const float xx = dg[1] * inv, yy = dg[0] * inv, xy = -up[0] * inv;
      dg[0] = xx;
      dg[1] = yy;
      dg[2] = 0.0f;
      up[0] = xy;
    } else {
      dg[0] = dg[1] = 1.0f;
      dg[2] = 0.0f;
      up[0] = 0.0f;
    }
    up[1] = up[2] = 0.0f;
    return;
  }
  const float pa = dg[0], pb = dg[1], pc = dg[2], pd = up[0], pe = up[1], pf = up[2];
  const float c11 = pb * pc - pe * pe, c22 = pa * pc - pf * pf, c33 = pa * pb - pd * pd;
  const float c12 = pe * pf - pc * pd, c23 = pd * pf - pa * pe, c13 = pd * pe - pb * pf;
  const float det = pa * c11 + pd * c12 + pf * c13;
  const float inv = 1.0f / det;
  float m = 0.0f;
  for (float v : {pa, pb, pc, pd, pe, pf}) m = fmaxf(m, fabsf(v));
  if (inv > 0.05f * m * m * m * m) {
    dg[0] = c11 * inv;
    dg[1] = c22 * inv;
    dg[2] = c33 * inv;
    up[0] = c12 * inv;
    up[1] = c23 * inv;
    up[2] = c13 * inv;
  } else {
    sph_store_identity(a, i);
  }
}

template <uint32_t D, bool Lab>
__global__ void kernel_sph_density_grad_renormalized(SphKernelArrays a) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || a.sorted_state[i] != sph_state_active) return;
  const SphVec4 pi = a.sorted_pos[i];
  const float rho_i = a.sorted_rho[i];
  const float* dg = a.renorm_diag + 3 * i;
  const float* up = a.renorm_upper + 3 * i;
  float grad[3] = {};
  SphNeighbourRule rule;
  rule.spline = !Lab;
  sph_for_each_neighbour<D>(
      a, dp_params, i, pi,
      [&](uint32_t j, const SphPair& pair) {
        const float rho_j = a.sorted_rho[j];
        const float w = (rho_j - rho_i) * a.sorted_vel[j].w / rho_j;
        float px, py, pz;
        sph_renormalized_gradient<D, Lab>(pair, px, py, pz);
        grad[0] += w * (dg[0] * px + up[0] * py + up[2] * pz);
        grad[1] += w * (up[0] * px + dg[1] * py + up[1] * pz);
        grad[2] += w * (up[2] * px + up[1] * py + dg[2] * pz);
      },
      rule);
  for (int32_t c = 0; c < 3; ++c) a.density_gradient[3 * i + c] = grad[c];
}

template <uint32_t D, bool Lab>
__global__ void kernel_sph_momentum_renormalized(SphKernelArrays a, float /*dt*/) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || a.sorted_state[i] != sph_state_active) return;
  const SphGridParams& g = dp_params;
  const SphVec4 pi = a.sorted_pos[i];
  const SphVec4 vi = a.sorted_vel[i];
  const float rho_i = a.sorted_rho[i];
  const float p_i = a.sorted_pressure[i];
  const float c_i = a.sorted_sound_speed[i];
  const float* grad_i = a.density_gradient + 3 * i;
  float ax = 0.0f, ay = 0.0f, az = 0.0f, rho_rate = 0.0f, e_rate = 0.0f;
  SphNeighbourRule rule;
  rule.spline = !Lab;
  sph_for_each_neighbour<D>(a, g, i, pi, [&](uint32_t j, const SphPair& pair) {
    const SphVec4 vj = a.sorted_vel[j];
    const float rho_j = a.sorted_rho[j];
    const float p_j = a.sorted_pressure[j];
    const float* grad_j = a.density_gradient + 3 * j;
    const float vx = vi.x - vj.x, vy = vi.y - vj.y, vz = vi.z - vj.z;
    const float vol = vj.w / rho_j;
    float gx, gy, gz;
    sph_renormalized_gradient<D, Lab>(pair, gx, gy, gz);
    gx *= vol;
    gy *= vol;
    gz *= vol;
    const float eps = pair.r * pair.r + 0.01f * pair.h * pair.h;
    // Approaching and receding pairs alike.
    const float mu_ij = pair.h * (pair.dx * vx + pair.dy * vy + pair.dz * vz) / eps;
    const float c_bar = 0.5f * (c_i + a.sorted_sound_speed[j]);
    const float pi_ij = (g.visc_beta * mu_ij * mu_ij - g.visc_alpha * c_bar * mu_ij) * 2.0f / (rho_i + rho_j);
    const float jump = 2.0f * (rho_i - rho_j) / eps;
    const float psi_x = jump * pair.dx - (grad_i[0] + grad_j[0]);
    const float psi_y = jump * pair.dy - (grad_i[1] + grad_j[1]);
    const float psi_z = jump * pair.dz - (grad_i[2] + grad_j[2]);
    const float vg = vx * gx + vy * gy + vz * gz;
    const float pressure_term = (p_i + p_j) / rho_i;
    const float viscous_term = rho_j * pi_ij;
    ax += -pressure_term * gx - viscous_term * gx;
    ay += -pressure_term * gy - viscous_term * gy;
    az += -pressure_term * gz - viscous_term * gz;
    rho_rate += rho_i * vg + 0.1f * pair.h * c_bar * (psi_x * gx + psi_y * gy + psi_z * gz);
    e_rate += (p_i / rho_i) * vg + 0.5f * rho_j * pi_ij * vg;
  }, rule);
  const uint32_t k = a.particle_index[i];
  const float m = vi.w;
  a.density_rate[k] = rho_rate;
  a.force[k] = {m * ax, m * ay, m * az, m * rho_rate};
  a.energy_rate[k] = e_rate;
  if (a.ghost[k] == 0) a.reduce_buffer[k] = 0.0f;
  a.xsph_sum[k] = {0.0f, 0.0f, 0.0f, 0.0f};
}


template <bool Lab>
void launch_renormalized(const SphKernelArrays& a, const SphGridParams& grid_params, int32_t dimension) {
  check_cuda(cudaMemcpyToSymbol(dp_params, &grid_params, sizeof(SphGridParams)), __FILE__, __LINE__);
  sph_launch_by_dimension<kernel_sph_renormalized<1, Lab>, kernel_sph_renormalized<2, Lab>,
                          kernel_sph_renormalized<3, Lab>>("kernel_sph_renormalizated", dimension, a.n_particles,
                                                           __FILE__, __LINE__, a);
}

template <bool Lab>
void launch_inverse(const SphKernelArrays& a, int32_t dimension) {
  if (dimension == 2)
    sph_launch<kernel_inverse_symmetric_matrix<2, Lab>>("kernel_inverse_symmetric_matrix", 2, a.n_particles,
                                                        __FILE__, __LINE__, a);
  else if (dimension == 3)
    sph_launch<kernel_inverse_symmetric_matrix<3, Lab>>("kernel_inverse_symmetric_matrix", 3, a.n_particles,
                                                        __FILE__, __LINE__, a);
  else
    sph_launch_skipped("kernel_inverse_symmetric_matrix");
}

template <bool Lab>
void launch_density_grad(const SphKernelArrays& a, int32_t dimension) {
  sph_launch_by_dimension<kernel_sph_density_grad_renormalized<1, Lab>, kernel_sph_density_grad_renormalized<2, Lab>,
                          kernel_sph_density_grad_renormalized<3, Lab>>("kernelSPHDensityGradRenormalized",
                                                                        dimension, a.n_particles, __FILE__, __LINE__,
                                                                        a);
}

template <bool Lab>
void launch_momentum(const SphKernelArrays& a, float dt, int32_t dimension) {
  launch_set_mem_float(a.reduce_buffer, 0.0f, a.n_particles);
  sph_launch_by_dimension<kernel_sph_momentum_renormalized<1, Lab>, kernel_sph_momentum_renormalized<2, Lab>,
                          kernel_sph_momentum_renormalized<3, Lab>>("kernel_sph_momentum_renormalized", dimension,
                                                                    a.n_particles, __FILE__, __LINE__, a, dt);
}

}  // namespace

void launch_sph_renormalized(const SphKernelArrays& a, const SphGridParams& grid_params, int32_t dimension) {
  launch_renormalized<false>(a, grid_params, dimension);
}

void launch_eigen_symmetric_matrix(const SphKernelArrays& a) {
  sph_launch<kernel_eigen_symmetric_matrix>("kernel_eigen_symmetric_matrix", 0, a.n_particles, __FILE__, __LINE__, a);
}

void launch_inverse_symmetric_matrix(const SphKernelArrays& a, int32_t dimension) { launch_inverse<false>(a, dimension); }

void launch_sph_density_grad_renormalized(const SphKernelArrays& a, int32_t dimension) {
  launch_density_grad<false>(a, dimension);
}

void launch_sph_momentum_renormalized(const SphKernelArrays& a, float dt, int32_t dimension) {
  launch_momentum<false>(a, dt, dimension);
}

namespace wel {

void launch_sph_renormalized(const SphKernelArrays& a, const SphGridParams& grid_params, int32_t dimension) {
  launch_renormalized<true>(a, grid_params, dimension);
}
void launch_eigen_symmetric_matrix(const SphKernelArrays& a) { ::launch_eigen_symmetric_matrix(a); }
void launch_inverse_symmetric_matrix(const SphKernelArrays& a, int32_t dimension) { launch_inverse<true>(a, dimension); }
void launch_sph_density_grad_renormalized(const SphKernelArrays& a, int32_t dimension) {
  launch_density_grad<true>(a, dimension);
}
void launch_sph_momentum_renormalized(const SphKernelArrays& a, float dt, int32_t dimension) {
  launch_momentum<true>(a, dt, dimension);
}

}  // namespace wel
