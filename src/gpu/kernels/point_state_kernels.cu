// Energy, erosion, regularization and damping kernels (point_state_kernels.h).
#include "gpu/kernels/point_state_kernels.h"

#include "gpu/kernels/element_point_sum.h"
#include "gpu/kernels/kernel_launch.h"

namespace {

__device__ inline uint64_t thread_index() { return static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x; }

__device__ inline bool is_nan(double x) { return x != x; }

__global__ void kernel_compute_energy(const int32_t* fail, const int32_t* rigid, const double* stress,
                                      const double* deps, const double* volume, float* energy, uint32_t points,
                                      uint64_t n, StressWorkEnd end) {
  const uint64_t i = thread_index();
  if (i >= n) return;
  const uint64_t e = i / points;
  if (rigid[e] != 0 || fail[e] != 0) return;
  double w = 0.0;
  for (int c = 0; c < 6; ++c) {
    const double s = stress[6 * i + c], d = deps[6 * i + c];
    if (is_nan(s) || is_nan(d)) return;
    w += s * d;
  }
  w = stress_work_half(w, stress_work_square(stress + 6 * i, deps + 6 * i), deps + 6 * i, volume[i], end);
  energy[i] = static_cast<float>(energy[i] + w);
}

template <uint32_t B>
__global__ void kernel_compute_energy_parallel(const int32_t* fail, const int32_t* rigid, const double* stress,
                                               const double* deps, const double* volume, float* energy,
                                               uint32_t points, uint64_t components, StressWorkEnd end) {
  __shared__ double buffer_sh[B];
  __shared__ int32_t nan_sh[B];
  const uint64_t g = thread_index();
  const uint32_t t = threadIdx.x;
  const uint32_t c = t % 6;
  const uint64_t i = g / 6;
  const bool active = g < components && rigid[i / points] == 0 && fail[i / points] == 0;
  double product = 0.0;
  int32_t nan = 0;
  if (active) {
    const double s = stress[g], d = deps[g];
    nan = is_nan(s) || is_nan(d) ? 1 : 0;
    product = s * d;
  }
  buffer_sh[t] = product;
  nan_sh[t] = nan;
  __syncthreads();
  if (active && c < 3) {
    buffer_sh[t] += buffer_sh[t + 3];
    nan_sh[t] |= nan_sh[t + 3];
  }
  __syncthreads();
  if (active && c == 0) {
    buffer_sh[t] += buffer_sh[t + 1] + buffer_sh[t + 2];
    nan_sh[t] |= nan_sh[t + 1] | nan_sh[t + 2];
  }
  __syncthreads();
  if (!active || c != 0 || nan_sh[t] != 0) return;
  const double w =
      stress_work_half(buffer_sh[t], stress_work_square(stress + 6 * i, deps + 6 * i), deps + 6 * i, volume[i], end);
  energy[i] = static_cast<float>(energy[i] + w);
}

template <uint32_t B, uint32_t P>
__global__ void kernel_sum_energy_sh(const float* energy, float* elem_energy, uint64_t n) {
  __shared__ float sum_sh[B];
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * B + threadIdx.x;
  const uint32_t t = threadIdx.x;
  const uint32_t l = t % P;
  const bool live = i < n;
  sum_sh[t] = live ? energy[i] : 0.0f;
  __syncthreads();
  element_sum::element_point_sum<P>(sum_sh + (t - l), l, live);
  if (live && l == 0) elem_energy[i / P] = sum_sh[t];
}

__device__ void zero_element_stresses(double* stress, uint64_t e, uint32_t points) {
  if (stress == nullptr) return;
  for (uint64_t k = 6 * e * points; k < 6 * (e + 1) * points; ++k) stress[k] = 0.0;
}

__global__ void kernel_strain_erosion(int32_t* fail, const double* strain, const double* deps, double eg, double ev,
                                      bool check_increment, uint32_t points, uint64_t elements, double* stress) {
  const uint64_t e = thread_index();
  if (e >= elements) return;
  if (fail[e] > 0) {
    if (fail[e] == 1) zero_element_stresses(stress, e, points);
    return;
  }
  int32_t code = 0;
  if (eg != 0.0) {
    for (uint32_t k = 0; k < points && code == 0; ++k) {
      const double* x = strain + 6 * (e * points + k);
      const double m = (x[0] + x[1] + x[2]) / 3.0;
      const double q = 2.0 / 3.0 *
                       ((x[0] - m) * (x[0] - m) + (x[1] - m) * (x[1] - m) + (x[2] - m) * (x[2] - m) +
                        0.5 * (x[3] * x[3] + x[4] * x[4] + x[5] * x[5]));
      if (q >= eg * eg) code = 2;
      else if (is_nan(q)) code = 5;
    }
  }
  if (code == 0 && ev != 0.0) {
    for (uint32_t k = 0; k < points && code == 0; ++k) {
      const double* x = strain + 6 * (e * points + k);
      if (fabs(x[0] + x[1] + x[2]) > ev) code = 3;
    }
  }
  if (code == 0 && check_increment) {
    for (uint32_t k = 0; k < points && code == 0; ++k)
      for (int c = 0; c < 6; ++c) {
        const double d = deps[6 * (e * points + k) + c];
        if (is_nan(d) || fabs(d) > 1.0) code = 8;
      }
  }
  if (code != 0) {
    fail[e] = code;
    zero_element_stresses(stress, e, points);
  }
}

template <uint32_t B>
__global__ void kernel_regularization(const int32_t* fail, const double* strain, float* value, double scale,
                                      double cap, uint32_t points, uint64_t threads) {
  __shared__ double eps_sh[B];
  const uint64_t g = thread_index();
  const uint32_t t = threadIdx.x;
  const uint32_t lane = t % 16;
  const uint64_t e = g / 16;
  const bool active = g < threads && fail[e] <= 0;
  const uint32_t q = lane < 8 ? lane : lane + 48;
  const double* x = strain + 6 * (e * points + q);
  const uint32_t base = t - lane;
  double a[6] = {}, b[6] = {};
  for (int k = 0; k < 6; ++k) {
    eps_sh[t] = active ? x[k] : 0.0;
    __syncthreads();
    for (uint32_t stride = 4; stride > 0; stride /= 2) {
      if (active && lane % 8 < stride) eps_sh[t] += eps_sh[t + stride];
      __syncthreads();
    }
    a[k] = eps_sh[base];
    b[k] = eps_sh[base + 8];
    __syncthreads();
  }
  if (!active || lane != 0) return;
  double d = 0.0, s = 0.0;
  for (int k = 0; k < 6; ++k) {
    const double w = k < 3 ? 1.0 : 2.0;
    d += w * (a[k] - b[k]) * (a[k] - b[k]);
    s += w * (a[k] + b[k]) * (a[k] + b[k]);
  }
  const float r = static_cast<float>(scale * 0.125 * sqrt(d) / fmax(1e-6, sqrt(s)));
  value[e] = static_cast<float>(fmin(cap, static_cast<double>(r)));
}

__global__ void kernel_stiffness_damping_add(const int32_t* fail, const int32_t* rigid, const float* data,
                                             const double* deps, const double* volume, float* work, float* q,
                                             double* stress, double dt, uint32_t points, uint64_t n) {
  const uint64_t i = thread_index();
  if (i >= n) return;
  const uint64_t e = i / points;
  if (fail[e] > 0 || rigid[e] != 0) return;
  const double beta = data[2 * e], tau = data[2 * e + 1];
  if (beta == 0.0) return;
  const double decay = tau != 0.0 ? exp(-dt / tau) : 0.0;
  const double c = beta * (1.0 - decay) / dt;
  double sum = 0.0;
  for (int k = 0; k < 6; ++k) {
    const double d = deps[6 * i + k];
    const double increment = k < 3 ? c * d : 0.5 * c * d;
    const float qk = static_cast<float>(decay * q[6 * i + k] + increment);
    q[6 * i + k] = qk;
    stress[6 * i + k] += qk;
    sum += qk * d;
  }
  work[i] = static_cast<float>(volume[i] * sum);
}

__global__ void kernel_stiffness_damping_remove(const int32_t* fail, const int32_t* rigid, const float* q,
                                                double* stress, uint32_t points, uint64_t n) {
  const uint64_t i = thread_index();
  if (i >= n) return;
  const uint64_t e = i / points;
  if (fail[e] > 0 || rigid[e] != 0) return;
  for (int k = 0; k < 6; ++k) stress[6 * i + k] -= q[6 * i + k];
}

}  // namespace

KESTOVA_BARRIER_KERNEL(kernel_compute_energy_parallel<192u>);
KESTOVA_BARRIER_KERNEL(kernel_compute_energy_parallel<384u>);
KESTOVA_BARRIER_KERNEL(kernel_sum_energy_sh<192u, 1u>);
KESTOVA_BARRIER_KERNEL(kernel_sum_energy_sh<192u, 8u>);
KESTOVA_BARRIER_KERNEL(kernel_sum_energy_sh<160u, 4u>);
KESTOVA_BARRIER_KERNEL(kernel_sum_energy_sh<189u, 27u>);
KESTOVA_BARRIER_KERNEL(kernel_sum_energy_sh<320u, 10u>);
KESTOVA_BARRIER_KERNEL(kernel_sum_energy_sh<192u, 64u>);
KESTOVA_BARRIER_KERNEL(kernel_sum_energy_sh<348u, 6u>);
KESTOVA_BARRIER_KERNEL(kernel_sum_energy_sh<288u, 9u>);
KESTOVA_BARRIER_KERNEL(kernel_sum_energy_sh<224u, 28u>);
KESTOVA_BARRIER_KERNEL(kernel_regularization<128u>);
KESTOVA_BARRIER_KERNEL(kernel_regularization<256u>);
KESTOVA_BARRIER_KERNEL(kernel_regularization<512u>);

void launch_compute_energy(const int32_t* elem_fail, const int32_t* elem_rigid, const double* stress,
                           const double* strain_inc, const double* ip_volume, float* ip_energy,
                           uint32_t ips_per_element, uint64_t ip_count, StressWorkEnd end, cudaStream_t stream) {
  if (ip_count == 0) return;
  const uint64_t limit = static_cast<uint64_t>(device_grid_limit());
  if (ip_count < limit * 192 / 6)
    launch_checked<kernel_compute_energy_parallel<192u>>("kernel_compute_energy_parallel", __FILE__, __LINE__,
                                                         blocks_for(6 * ip_count, 192), 192, stream, elem_fail,
                                                         elem_rigid, stress, strain_inc, ip_volume, ip_energy,
                                                         ips_per_element, 6 * ip_count, end);
  else if (ip_count < limit * 384 / 6)
    launch_checked<kernel_compute_energy_parallel<384u>>("kernel_compute_energy_parallel", __FILE__, __LINE__,
                                                         blocks_for(6 * ip_count, 384), 384, stream, elem_fail,
                                                         elem_rigid, stress, strain_inc, ip_volume, ip_energy,
                                                         ips_per_element, 6 * ip_count, end);
  else
    launch_checked<kernel_compute_energy>("kernel_compute_energy", __FILE__, __LINE__, blocks_for(ip_count, 192),
                                          192, stream, elem_fail, elem_rigid, stress, strain_inc, ip_volume,
                                          ip_energy, ips_per_element, ip_count, end);
}

namespace {

template <uint32_t B, uint32_t P>
void sum_energy(const float* energy, float* elem_energy, uint64_t n, cudaStream_t stream) {
  launch_checked<kernel_sum_energy_sh<B, P>>("kernel_sum_energy", __FILE__, __LINE__, blocks_for(n, B), B, stream,
                                             energy, elem_energy, n);
}

}  // namespace

void launch_sum_energy(const float* ip_energy, float* elem_energy, uint32_t ips_per_element,
                       uint64_t element_count, int32_t family, cudaStream_t stream) {
  const uint64_t n = element_count * ips_per_element;
  if (n == 0) return;
  switch (family) {
    case 1: sum_energy<192u, 1u>(ip_energy, elem_energy, n, stream); break;
    case 2: sum_energy<192u, 8u>(ip_energy, elem_energy, n, stream); break;
    case 3: sum_energy<160u, 4u>(ip_energy, elem_energy, n, stream); break;
    case 4: sum_energy<189u, 27u>(ip_energy, elem_energy, n, stream); break;
    case 5: sum_energy<320u, 10u>(ip_energy, elem_energy, n, stream); break;
    case 6: sum_energy<192u, 64u>(ip_energy, elem_energy, n, stream); break;
    case 7: sum_energy<348u, 6u>(ip_energy, elem_energy, n, stream); break;
    case 8: sum_energy<288u, 9u>(ip_energy, elem_energy, n, stream); break;
    case 9: sum_energy<224u, 28u>(ip_energy, elem_energy, n, stream); break;
    default: return;
  }
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
}

void launch_strain_erosion(int32_t* elem_fail, const double* strain, const double* strain_inc,
                           double geometric_limit, double volume_limit, bool check_increment,
                           uint32_t ips_per_element, uint64_t element_count, cudaStream_t stream, double* stress) {
  if (element_count == 0 || (geometric_limit == 0.0 && volume_limit == 0.0 && !check_increment)) return;
  launch_checked<kernel_strain_erosion>("kernel_strain_erosion", __FILE__, __LINE__, blocks_for(element_count, 320),
                                        320, stream, elem_fail, strain, strain_inc, geometric_limit, volume_limit,
                                        check_increment, ips_per_element, element_count, stress);
}

void launch_regularization(const int32_t* elem_fail, const double* strain, float* elem_value, double scale,
                           double cap, uint32_t ips_per_element, uint64_t element_count, int32_t family,
                           cudaStream_t stream) {
  if (family != 6 || element_count == 0) return;
  const uint64_t threads = 16 * element_count;
  const uint64_t limit = static_cast<uint64_t>(device_grid_limit());
  if (threads < 128 * limit)
    launch_checked<kernel_regularization<128u>>("kernel_regularization", __FILE__, __LINE__,
                                                blocks_for(threads, 128), 128, stream, elem_fail, strain, elem_value,
                                                scale, cap, ips_per_element, threads);
  else if (threads < 256 * limit)
    launch_checked<kernel_regularization<256u>>("kernel_regularization", __FILE__, __LINE__,
                                                blocks_for(threads, 256), 256, stream, elem_fail, strain, elem_value,
                                                scale, cap, ips_per_element, threads);
  else
    launch_checked<kernel_regularization<512u>>("kernel_regularization", __FILE__, __LINE__,
                                                blocks_for(threads, 512), 512, stream, elem_fail, strain, elem_value,
                                                scale, cap, ips_per_element, threads);
}

void launch_stiffness_damping_add(const int32_t* elem_fail, const int32_t* elem_rigid, const float* damping_elem,
                                  const double* strain_inc, const double* ip_volume, float* damping_work,
                                  float* damping_stress, double* stress, double time_step,
                                  uint32_t ips_per_element, uint64_t ip_count) {
  if (ip_count == 0) return;
  launch_checked<kernel_stiffness_damping_add>("kernel_stiffness_damping_add", __FILE__, __LINE__,
                                               blocks_for(ip_count, 192), 192, nullptr, elem_fail, elem_rigid,
                                               damping_elem, strain_inc, ip_volume, damping_work, damping_stress,
                                               stress, time_step, ips_per_element, ip_count);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
}

void launch_stiffness_damping_remove(const int32_t* elem_fail, const int32_t* elem_rigid,
                                     const float* damping_stress, double* stress, uint32_t ips_per_element,
                                     uint64_t ip_count) {
  if (ip_count == 0) return;
  launch_checked<kernel_stiffness_damping_remove>("kernel_stiffness_damping_remove", __FILE__, __LINE__,
                                                  blocks_for(ip_count, 192), 192, nullptr, elem_fail, elem_rigid,
                                                  damping_stress, stress, ips_per_element, ip_count);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
}
