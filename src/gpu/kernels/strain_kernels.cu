// Strain kernels of the element families (strain_kernels.h).
#include "gpu/kernels/strain_kernels.h"

#include "gpu/kernels/element_point_sum.h"
#include "gpu/kernels/kernel_launch.h"
#include "maths/tensor_kernels.h"

namespace polar {

__device__ inline uint64_t global_index() { return static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x; }

// F = R U with the host's routine: U and U^-1 as polynomials of E = F^T F -
// I in its eigenvalues, which holds for repeated eigenvalues too.
__global__ void kernel_polar(const int32_t* fail, const int32_t* rigid, const double* defgrad, double* rotation,
                             double* stretch, double* stretch_inv, uint32_t points, uint64_t n) {
  const uint64_t i = global_index();
  if (i >= n) return;
  const uint64_t e = i / points;
  if (rigid[e] != 0 || fail[e] > 0) return;
  double f[9];
  for (uint32_t c = 0; c < 9; ++c) f[c] = defgrad[c * n + i];
  double r[9], u[6], ui[6];
  tensor_kernels::polar_decomposition(f, r, u, ui);
  for (int c = 0; c < 6; ++c) {
    stretch[6 * i + c] = u[c];
    stretch_inv[6 * i + c] = ui[c];
  }
  for (int c = 0; c < 9; ++c) rotation[9 * i + c] = r[c];
}

}  // namespace polar

namespace {

__device__ inline uint64_t thread_index() { return static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x; }

// Component c of the increment from D = U - U_old and M = (U^-1 + U^-1_old)/2.
__device__ inline double increment_component(int c, const double (&d)[6], const double (&m)[6]) {
  const double d11 = d[0], d22 = d[1], d33 = d[2], d12 = d[3], d23 = d[4], d13 = d[5];
  const double m11 = m[0], m22 = m[1], m33 = m[2], m12 = m[3], m23 = m[4], m13 = m[5];
  switch (c) {
    case 0: return d11 * m11 + d12 * m12 + d13 * m13;
    case 1: return d12 * m12 + d22 * m22 + d23 * m23;
    case 2: return d13 * m13 + d23 * m23 + d33 * m33;
    case 3: return d11 * m12 + d12 * m22 + d13 * m23 + d12 * m11 + d22 * m12 + d23 * m13;
    case 4: return d12 * m13 + d22 * m23 + d23 * m33 + d13 * m12 + d23 * m22 + d33 * m23;
    default: return d11 * m13 + d12 * m23 + d13 * m33 + d13 * m11 + d23 * m12 + d33 * m13;
  }
}

__global__ void kernel_compute_deps(int32_t* fail, const int32_t* rigid, const double* u, const double* u_old,
                                    const double* ui, const double* ui_old, double* deps, uint32_t points,
                                    uint64_t n) {
  const uint64_t i = thread_index();
  const uint64_t e = i / points;
  const bool skip = i >= n || rigid[e] != 0 || fail[e] > 0;
  __syncthreads();  // every point reads the flag before any sets it
  if (skip) return;
  double d[6], m[6];
  for (int c = 0; c < 6; ++c) {
    d[c] = u[6 * i + c] - u_old[6 * i + c];
    m[c] = 0.5 * (ui[6 * i + c] + ui_old[6 * i + c]);
  }
  for (int c = 0; c < 6; ++c) {
    const double v = increment_component(c, d, m);
    if (fabs(v) > 100.0) fail[e] = 8;
    deps[6 * i + c] = v;
  }
}

constexpr uint32_t component_block = 480;

__global__ void kernel_compute_deps_sh(int32_t* fail, const int32_t* rigid, const double* u, const double* u_old,
                                       const double* ui, const double* ui_old, double* deps, uint32_t points,
                                       uint64_t components) {
  __shared__ double diff_sh[component_block];
  __shared__ double inv_sh[component_block];
  const uint64_t g = thread_index();
  const uint32_t t = threadIdx.x;
  const uint64_t i = g / 6;
  const uint64_t e = i / points;
  const bool skip = g >= components || rigid[e] != 0 || fail[e] > 0;
  if (!skip) {
    diff_sh[t] = u[g] - u_old[g];
    inv_sh[t] = 0.5 * (ui[g] + ui_old[g]);
  }
  __syncthreads();
  if (skip) return;
  const uint32_t first = t - t % 6;
  double d[6], m[6];
  for (int c = 0; c < 6; ++c) {
    d[c] = diff_sh[first + c];
    m[c] = inv_sh[first + c];
  }
  const double v = increment_component(static_cast<int>(t % 6), d, m);
  if (fabs(v) > 100.0) fail[e] = 8;
  deps[g] = v;
}

__global__ void kernel_tetq_volumetric_average(const int32_t* fail, const int32_t* rigid, const double* volume,
                                               const double* volume0, double* deps, uint64_t n) {
  constexpr uint32_t P = 4;
  __shared__ double volume_sh[256];
  __shared__ double theta_sh[256];
  const uint64_t i = thread_index();
  const uint32_t t = threadIdx.x;
  const uint32_t l = t % P;
  const bool live = i < n;
  const uint64_t e = i / P;
  const bool active = live && rigid[e] == 0 && fail[e] <= 0;
  const bool kept = active && !(volume[i] < 0.5 * volume0[i]);
  double* d = deps + 6 * i;
  const double own = active ? d[0] + d[1] + d[2] : 0.0;
  volume_sh[t] = active ? volume[i] : 0.0;
  theta_sh[t] = kept ? own * volume[i] : 0.0;
  __syncthreads();
  element_sum::element_point_sum<P>(volume_sh + (t - l), l, live);
  element_sum::element_point_sum<P>(theta_sh + (t - l), l, live);
  if (!kept) return;
  const double c = (theta_sh[t - l] / volume_sh[t - l] - own) / 3.0;
  d[0] += c;
  d[1] += c;
  d[2] += c;
}

}  // namespace

KESTOVA_BARRIER_KERNEL(kernel_compute_deps);
KESTOVA_BARRIER_KERNEL(kernel_compute_deps_sh);
KESTOVA_BARRIER_KERNEL(kernel_tetq_volumetric_average);

void launch_polar(const int32_t* elem_fail, const int32_t* elem_rigid, const double* defgrad, double* rotation,
                  double* stretch, double* stretch_inv, uint32_t ips_per_element, uint64_t ip_count,
                  cudaStream_t stream) {
  if (ip_count == 0) return;
  launch_checked<polar::kernel_polar>("kernel_polar", __FILE__, __LINE__, blocks_for(ip_count, 256), 256, stream,
                                      elem_fail, elem_rigid, defgrad, rotation, stretch, stretch_inv,
                                      ips_per_element, ip_count);
}

void launch_compute_deps(int32_t* elem_fail, const int32_t* elem_rigid, const double* stretch,
                         const double* stretch_old, const double* stretch_inv, const double* stretch_inv_old,
                         double* strain_inc, uint32_t ips_per_element, uint64_t ip_count, cudaStream_t stream) {
  if (ip_count == 0) return;
  const uint64_t limit = static_cast<uint64_t>(device_grid_limit());
  if (ip_count < limit * component_block / 6) {
    launch_checked<kernel_compute_deps_sh>("kernel_compute_deps_sh", __FILE__, __LINE__,
                                           blocks_for(6 * ip_count, component_block), component_block, stream,
                                           elem_fail, elem_rigid, stretch, stretch_old, stretch_inv,
                                           stretch_inv_old, strain_inc, ips_per_element, 6 * ip_count);
  } else {
    launch_checked<kernel_compute_deps>("kernel_compute_deps", __FILE__, __LINE__, blocks_for(ip_count, 256), 256,
                                        stream, elem_fail, elem_rigid, stretch, stretch_old, stretch_inv,
                                        stretch_inv_old, strain_inc, ips_per_element, ip_count);
  }
}

void launch_tetq_volumetric_average(const int32_t* elem_fail, const int32_t* elem_rigid, const double* ip_volume,
                                    const double* ip_volume0, double* strain_inc, uint64_t ip_count,
                                    cudaStream_t stream) {
  if (ip_count == 0) return;
  launch_checked<kernel_tetq_volumetric_average>("kernel_tetq_volumetric_average", __FILE__, __LINE__,
                                                 blocks_for(ip_count, 256), 256, stream, elem_fail, elem_rigid,
                                                 ip_volume, ip_volume0, strain_inc, ip_count);
}
