// Dilatation and stress transform kernels (dilatation_kernels.h).
#include "gpu/kernels/dilatation_kernels.h"

#include "gpu/kernels/element_point_sum.h"
#include "gpu/kernels/kernel_launch.h"

namespace avg_dilatation {

template <uint32_t B, uint32_t P>
__global__ void kernel_avg_dilatation(int32_t* fail, const int32_t* rigid, const double* volume0,
                                      const double* volume, double* strain, double* deps, uint64_t n) {
  __shared__ double v0[B];
  __shared__ double v[B];
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * B + threadIdx.x;
  const uint32_t t = threadIdx.x;
  const uint32_t l = t % P;
  const bool live = i < n;
  const uint64_t e = i / P;
  const bool active = live && rigid[e] == 0 && fail[e] <= 0;
  v0[t] = active ? volume0[i] : 0.0;
  v[t] = active ? volume[i] : 0.0;
  __syncthreads();
  element_sum::element_point_sum<P>(v0 + (t - l), l, live);
  element_sum::element_point_sum<P>(v + (t - l), l, live);
  if (!active) return;
  double* eps = strain + 6 * i;
  double* d = deps + 6 * i;
  double s[6];
  for (int k = 0; k < 6; ++k) s[k] = eps[k] + d[k];
  const double ratio = v[t - l] / v0[t - l];
  if (!(ratio > 0.0)) {
    // No logarithm of a collapsed element: it fails with the strains it has.
    for (int k = 0; k < 6; ++k) eps[k] = s[k];
    fail[e] = 5;
    return;
  }
  const double c = (log(ratio) - (s[0] + s[1] + s[2])) / 3.0;
  for (int k = 0; k < 3; ++k) {
    d[k] += c;
    eps[k] = s[k] + c;
  }
  for (int k = 3; k < 6; ++k) eps[k] = s[k];
}

}  // namespace avg_dilatation

namespace iforces {

__global__ void kernel_transform_tensor(const int32_t* fail, const int32_t* rigid, const double* stress,
                                        const double* rotation, double* out, const double* bulk_q,
                                        uint32_t points, uint64_t n) {
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (i >= n) return;
  const uint64_t e = i / points;
  if (rigid[e] != 0 || fail[e] > 0) return;
  const double* r = rotation + 9 * i;
  const double* s = stress + 6 * i;
  // Rows of R (column order storage) and S as a symmetric matrix.
  const double row[3][3] = {{r[0], r[3], r[6]}, {r[1], r[4], r[7]}, {r[2], r[5], r[8]}};
  const double m[3][3] = {{s[0], s[3], s[5]}, {s[3], s[1], s[4]}, {s[5], s[4], s[2]}};
  auto product = [&](int a, int b) {
    double sum = 0.0;
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y) sum += row[a][x] * m[x][y] * row[b][y];
    return sum;
  };
  const double s11 = product(0, 0), s22 = product(1, 1);
  double* o = out + 6 * i;
  o[0] = s11;
  o[1] = s22;
  o[2] = (s[0] + s[1] + s[2]) - s11 - s22;
  o[3] = product(0, 1);
  o[4] = product(1, 2);
  o[5] = product(2, 0);
  if (bulk_q != nullptr)
    for (int k = 0; k < 3; ++k) o[k] -= bulk_q[i];
}

__global__ void kernel_stress_avg_pressure(const int32_t* rigid, const double* volume, double* out, uint64_t n) {
  constexpr uint32_t B = 256, P = 8;
  __shared__ double pv[B];
  __shared__ double v[B];
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * B + threadIdx.x;
  const uint32_t t = threadIdx.x;
  const uint32_t l = t % P;
  const bool live = i < n;
  const bool active = live && rigid[i / P] == 0;
  double* o = out + 6 * i;
  const double p = active ? (o[0] + o[1] + o[2]) / 3.0 : 0.0;
  pv[t] = active ? volume[i] * p : 0.0;
  v[t] = active ? volume[i] : 0.0;
  __syncthreads();
  element_sum::element_point_sum<P>(pv + (t - l), l, live);
  element_sum::element_point_sum<P>(v + (t - l), l, live);
  if (!active) return;
  const double mean = pv[t - l] / v[t - l];
  for (int k = 0; k < 3; ++k) o[k] += mean - p;
}

}  // namespace iforces

KESTOVA_BARRIER_KERNEL(avg_dilatation::kernel_avg_dilatation<256u, 8u>);
KESTOVA_BARRIER_KERNEL(avg_dilatation::kernel_avg_dilatation<192u, 6u>);
KESTOVA_BARRIER_KERNEL(iforces::kernel_stress_avg_pressure);

void launch_avg_dilatation(int32_t* elem_fail, const int32_t* elem_rigid, const double* ip_volume0,
                           const double* ip_volume, double* strain, double* strain_inc, uint64_t ip_count,
                           int32_t family, cudaStream_t stream) {
  if (ip_count == 0) return;
  if (family == 2)
    launch_checked<avg_dilatation::kernel_avg_dilatation<256u, 8u>>(
        "kernel_compute_average_dilatation", __FILE__, __LINE__, blocks_for(ip_count, 256), 256, stream, elem_fail,
        elem_rigid, ip_volume0, ip_volume, strain, strain_inc, ip_count);
  else if (family == 7)
    launch_checked<avg_dilatation::kernel_avg_dilatation<192u, 6u>>(
        "kernel_compute_average_dilatation", __FILE__, __LINE__, blocks_for(ip_count, 192), 192, stream, elem_fail,
        elem_rigid, ip_volume0, ip_volume, strain, strain_inc, ip_count);
}

void launch_transform_stress(const int32_t* elem_fail, const int32_t* elem_rigid, const double* stress,
                             const double* rotation, double* stress_work, const double* ip_volume,
                             uint32_t ips_per_element, uint64_t ip_count, int32_t family, cudaStream_t stream,
                             const double* bulk_q) {
  if (ip_count == 0) return;
  launch_checked<iforces::kernel_transform_tensor>("kernel_transform_tensor", __FILE__, __LINE__,
                                                   blocks_for(ip_count, 256), 256, stream, elem_fail, elem_rigid,
                                                   stress, rotation, stress_work, bulk_q, ips_per_element,
                                                   ip_count);
  if (family == 2)
    launch_checked<iforces::kernel_stress_avg_pressure>("kernel_stress_avg_pressure", __FILE__, __LINE__,
                                                        blocks_for(ip_count, 256), 256, stream, elem_rigid,
                                                        ip_volume, stress_work, ip_count);
}
