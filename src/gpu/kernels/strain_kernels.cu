// Strain kernels of the element families (strain_kernels.h).
#include "gpu/kernels/strain_kernels.h"

#include "gpu/kernels/element_point_sum.h"
#include "gpu/kernels/kernel_launch.h"

namespace polar {

__device__ inline uint64_t global_index() { return static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x; }

// One eigenvector candidate of the symmetric A for eigenvalue lambda, from
// the cofactors of A - lambda I; `excluded` a pivot (1..3) not to use, 0 for
// none. Returns the pivot used, 0 when every cofactor is at most 1e-20.
__device__ inline int pivot_vector(const double (&a)[6], double lambda, int excluded, double (&h)[3]) {
  const double a12 = a[3], a23 = a[4], a13 = a[5];
  const double b11 = a[0] - lambda, b22 = a[1] - lambda, b33 = a[2] - lambda;
  const double k[3] = {b22 * b33 - a23 * a23, b11 * b33 - a13 * a13, b11 * b22 - a12 * a12};
  double largest = 0.0;
  for (int p = 0; p < 3; ++p)
    if (p + 1 != excluded) largest = fmax(largest, fabs(k[p]));
  if (!(largest > 1e-20)) return 0;
  int pivot = 0;
  for (int p = 3; p >= 1; --p)
    if (p != excluded && fabs(k[p - 1]) == largest) pivot = p;
  if (pivot == 1) {
    h[0] = 1.0;
    h[1] = (a23 * a13 - a12 * b33) / k[0];
    h[2] = (a12 * a23 - a13 * b22) / k[0];
  } else if (pivot == 2) {
    h[0] = (a23 * a13 - a12 * b33) / k[1];
    h[1] = 1.0;
    h[2] = (a12 * a13 - a23 * b11) / k[1];
  } else {
    h[0] = (a12 * a23 - a13 * b22) / k[2];
    h[1] = (a12 * a13 - a23 * b11) / k[2];
    h[2] = 1.0;
  }
  return pivot;
}

__device__ inline void normalise(double (&v)[3]) {
  const double s = rsqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (double& x : v) x *= s;
}

// F = R U by the eigen-decomposition of C = F^T F (A = C - I).
__global__ void kernel_polar(const int32_t* fail, const int32_t* rigid, const double* defgrad, double* rotation,
                             double* stretch, double* stretch_inv, uint32_t points, uint64_t n) {
  const uint64_t i = global_index();
  if (i >= n) return;
  const uint64_t e = i / points;
  if (rigid[e] != 0 || fail[e] > 0) return;
  double f[9];
  for (uint32_t c = 0; c < 9; ++c) f[c] = defgrad[c * n + i];
  const double* c1 = f;
  const double* c2 = f + 3;
  const double* c3 = f + 6;
  const double a[6] = {c1[0] * c1[0] + c1[1] * c1[1] + c1[2] * c1[2] - 1.0,
                       c2[0] * c2[0] + c2[1] * c2[1] + c2[2] * c2[2] - 1.0,
                       c3[0] * c3[0] + c3[1] * c3[1] + c3[2] * c3[2] - 1.0,
                       c1[0] * c2[0] + c1[1] * c2[1] + c1[2] * c2[2],
                       c2[0] * c3[0] + c2[1] * c3[1] + c2[2] * c3[2],
                       c3[0] * c1[0] + c3[1] * c1[1] + c3[2] * c1[2]};
  const double a11 = a[0], a22 = a[1], a33 = a[2], a12 = a[3], a23 = a[4], a13 = a[5];
  const double i1 = a11 + a22 + a33;
  const double i2 = a11 * a22 + a22 * a33 + a11 * a33 - a12 * a12 - a23 * a23 - a13 * a13;
  const double i3 = a11 * a22 * a33 + 2.0 * a12 * a23 * a13 - a11 * a23 * a23 - a22 * a13 * a13 - a33 * a12 * a12;
  const double q = fmin(0.0, i2 / 3.0 - i1 * i1 / 9.0);
  const double r = i3 / 2.0 - i1 * i2 / 6.0 + i1 * i1 * i1 / 27.0;
  double t1 = 0.0, t2 = 0.0;
  if (q < -1e-50) {
    const double c = fmin(1.0, fmax(-1.0, r / sqrt(-q * -q * -q)));
    const double theta = acos(c) / 3.0;
    t1 = 2.0 * sqrt(-q) * cos(theta);
    t2 = 2.0 * sqrt(-q) * sin(theta) * 0.8660254037844386;
  }
  const double lambda[3] = {i1 / 3.0 + t1, i1 / 3.0 - t1 / 2.0 - t2, i1 / 3.0 - t1 / 2.0 + t2};
  double u[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
  if (!(lambda[0] == lambda[1] && lambda[1] == lambda[2])) {
    int pivot = pivot_vector(a, lambda[0], 0, u[0]);
    if (pivot == 0) {
      u[0][0] = 1.0;
      u[0][1] = u[0][2] = 0.0;
      pivot = 1;
    }
    normalise(u[0]);
    double w[3];
    if (pivot_vector(a, lambda[1], pivot, w) == 0) {
      const double x = u[0][0], y = u[0][1], z = u[0][2];
      if (fabs(x) >= fabs(y) && fabs(x) >= fabs(z)) {
        w[0] = -y;
        w[1] = x;
        w[2] = 0.0;
      } else {
        w[0] = 0.0;
        w[1] = z;
        w[2] = -y;
      }
    }
    const double d = w[0] * u[0][0] + w[1] * u[0][1] + w[2] * u[0][2];
    for (int k = 0; k < 3; ++k) u[1][k] = w[k] - d * u[0][k];
    normalise(u[1]);
    u[2][0] = u[0][1] * u[1][2] - u[0][2] * u[1][1];
    u[2][1] = u[0][2] * u[1][0] - u[0][0] * u[1][2];
    u[2][2] = u[0][0] * u[1][1] - u[0][1] * u[1][0];
  }
  double s[3], si[3];
  for (int k = 0; k < 3; ++k) {
    si[k] = rsqrt(1.0 + lambda[k]);
    s[k] = 1.0 / si[k];
  }
  constexpr int row[6] = {0, 1, 2, 0, 1, 0};
  constexpr int col[6] = {0, 1, 2, 1, 2, 2};
  for (int c = 0; c < 6; ++c) {
    double su = 0.0, sv = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double p = u[k][row[c]] * u[k][col[c]];
      su += s[k] * p;
      sv += si[k] * p;
    }
    stretch[6 * i + c] = su;
    stretch_inv[6 * i + c] = sv;
  }
  // R = sum_k (1/s_k) (F u_k) u_k^T, column order.
  double rr[9] = {};
  for (int k = 0; k < 3; ++k) {
    double fu[3];
    for (int x = 0; x < 3; ++x) fu[x] = f[x] * u[k][0] + f[x + 3] * u[k][1] + f[x + 6] * u[k][2];
    for (int cc = 0; cc < 3; ++cc)
      for (int x = 0; x < 3; ++x) rr[x + 3 * cc] += si[k] * fu[x] * u[k][cc];
  }
  for (int c = 0; c < 9; ++c) rotation[9 * i + c] = rr[c];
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
