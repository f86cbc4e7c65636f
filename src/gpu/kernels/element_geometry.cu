// Geometry kernels of the element families (element_geometry.h).
#include "gpu/kernels/element_geometry.h"

#include "gpu/kernels/element_point_sum.h"
#include "gpu/kernels/kernel_launch.h"

namespace geometry {

struct PointWeights {
  double w[64];
};

constexpr uint32_t block = 256;

__device__ inline uint64_t global_index() { return static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x; }

// K natural coordinates: 3 (hexahedra, linear prism) or 4.
template <uint32_t K>
__global__ void kernel_dx_dxi(const int32_t* rigid, double* jacobian, const double* table, const int32_t* nodes,
                              const double* coords, uint64_t n, uint32_t nodes_per_element, uint32_t points) {
  const uint64_t i = global_index();
  if (i >= n) return;
  const uint64_t e = i / points;
  const uint32_t l = static_cast<uint32_t>(i % points);
  if (rigid[e] != 0) return;
  double s[K][3] = {};
  const int32_t* element = nodes + e * nodes_per_element;
  for (uint32_t m = 0; m < nodes_per_element; ++m) {
    const double* x = coords + 3 * static_cast<int64_t>(element[m] - 1);
    const double* d = table + (static_cast<uint64_t>(m) * points + l) * K;
    for (uint32_t a = 0; a < K; ++a)
      for (uint32_t b = 0; b < 3; ++b) s[a][b] += x[b] * d[a];
  }
  for (uint32_t a = 0; a < K; ++a)
    for (uint32_t b = 0; b < 3; ++b) jacobian[(3 * a + b) * n + i] = s[a][b];
}

enum Layout : uint32_t { natural = 0, simplex = 1, prism = 2 };

// The 3 x 3 Jacobian in column order (j[b + 3a] = dx_b/dxi_a) from the
// stored sums.
template <uint32_t L>
__device__ inline void jacobian_matrix(const double* jacobian, uint64_t n, uint64_t i, double (&j)[9]) {
  if (L == natural) {
    for (uint32_t c = 0; c < 9; ++c) j[c] = jacobian[c * n + i];
  } else {
    double s0[3];
    for (uint32_t b = 0; b < 3; ++b) s0[b] = jacobian[b * n + i];
    for (uint32_t a = 0; a < 3; ++a)
      for (uint32_t b = 0; b < 3; ++b) {
        const double v = jacobian[(3 * (a + 1) + b) * n + i];
        j[b + 3 * a] = L == prism && a == 2 ? v : v - s0[b];
      }
  }
}

// The inverse by the adjugate, as the host forms it.
__device__ inline double invert(const double (&a)[9], double (&b)[9]) {
  const double a11 = a[0], a21 = a[1], a31 = a[2];
  const double a12 = a[3], a22 = a[4], a32 = a[5];
  const double a13 = a[6], a23 = a[7], a33 = a[8];
  const double c11 = a22 * a33 - a23 * a32;
  const double c12 = a23 * a31 - a21 * a33;
  const double c13 = a21 * a32 - a22 * a31;
  const double c21 = a13 * a32 - a12 * a33;
  const double c22 = a11 * a33 - a13 * a31;
  const double c23 = a12 * a31 - a11 * a32;
  const double c31 = a12 * a23 - a13 * a22;
  const double c32 = a13 * a21 - a11 * a23;
  const double c33 = a11 * a22 - a12 * a21;
  const double d = a11 * c11 + a12 * c12 + a13 * c13;
  const double rd = 1.0 / d;
  b[0] = c11 * rd;
  b[1] = c12 * rd;
  b[2] = c13 * rd;
  b[3] = c21 * rd;
  b[4] = c22 * rd;
  b[5] = c23 * rd;
  b[6] = c31 * rd;
  b[7] = c32 * rd;
  b[8] = c33 * rd;
  return d;
}

template <uint32_t L>
__device__ inline void store_inverse(const double (&b)[9], double* out, uint64_t n, uint64_t i) {
  if (L == natural) {
    for (uint32_t c = 0; c < 9; ++c) out[c * n + i] = b[c];
  } else {
    for (uint32_t j = 0; j < 3; ++j) {
      const double g2 = b[3 * j], g3 = b[1 + 3 * j], g4 = b[2 + 3 * j];
      out[(4 * j + 1) * n + i] = g2;
      out[(4 * j + 2) * n + i] = g3;
      out[(4 * j + 3) * n + i] = g4;
      out[(4 * j) * n + i] = L == simplex ? -(g2 + g3 + g4) : -(g2 + g3);
    }
  }
}

template <uint32_t L>
__device__ inline void zero_inverse(double* out, uint64_t n, uint64_t i) {
  for (uint32_t c = 0; c < (L == natural ? 9u : 12u); ++c) out[c * n + i] = 0.0;
}

}  // namespace geometry

KESTOVA_DEVICE_CONSTANT(geometry::PointWeights, const_element_wq);

namespace geometry {

// Every family but tetq: the point's own collapse branch.
template <uint32_t L>
__global__ void kernel_inverse(int32_t* fail, const int32_t* rigid, const double* jacobian, double* inverse,
                               double* volume, const double* volume0, uint64_t n, uint32_t points, int32_t family,
                               bool time_zero) {
  const uint64_t i = global_index();
  const uint64_t e = i / points;
  const bool skip = i >= n || rigid[e] != 0 || fail[e] > 0;
  // Every point reads its element's flag before any point of the launch
  // sets it: a point collapsing must not make its element's other points
  // skip their own work.
  __syncthreads();
  if (skip) return;
  const PointWeights& weights = const_element_wq;
  double j[9], b[9];
  jacobian_matrix<L>(jacobian, n, i, j);
  const double det = invert(j, b);
  const double v = det * weights.w[i % points];
  if (family == 1 || family == 5) {
    if (det <= 0.0) {
      fail[e] = 5;
      if (family == 5) zero_inverse<L>(inverse, n, i);
      return;
    }
  } else if (v <= 0.0) {
    if (family != 6 || !time_zero) fail[e] = 5;
    volume[i] = 1e-12 * volume0[i];
    zero_inverse<L>(inverse, n, i);
    return;
  }
  volume[i] = v;
  store_inverse<L>(b, inverse, n, i);
}

// tetq: points below 0.001 of their initial volume take that floor; the
// element's points are then rescaled so that it keeps its raw volume.
__global__ void kernel_inverse_tetq(int32_t* fail, const int32_t* rigid, const double* jacobian, double* inverse,
                                    double* volume, const double* volume0, uint64_t n) {
  constexpr uint32_t P = 4;
  __shared__ double raw[block];
  __shared__ double added[block];
  const uint64_t i = global_index();
  const uint32_t t = threadIdx.x;
  const uint32_t l = t % P;
  const bool live = i < n;
  const uint64_t e = i / P;
  const bool active = live && rigid[e] == 0 && fail[e] <= 0;
  double v = 0.0, add = 0.0;
  if (active) {
    const PointWeights& weights = const_element_wq;
    double j[9], b[9];
    jacobian_matrix<simplex>(jacobian, n, i, j);
    v = invert(j, b) * weights.w[l];
    const double floor = 0.001 * volume0[i];
    if (v <= floor) {
      add = floor - v;
      volume[i] = floor;
      zero_inverse<simplex>(inverse, n, i);
    } else {
      volume[i] = v;
      store_inverse<simplex>(b, inverse, n, i);
    }
  }
  raw[t] = v;
  added[t] = add;
  __syncthreads();
  element_sum::element_point_sum<P>(raw + (t - l), l, live);
  element_sum::element_point_sum<P>(added + (t - l), l, live);
  if (!active) return;
  const double raw_sum = raw[t - l];
  const double added_sum = added[t - l];
  const double kept = raw_sum + added_sum;
  if (added_sum != 0.0 && kept > 0.0) volume[i] *= raw_sum / kept;
  if (added_sum != 0.0 || raw_sum < 0.0) fail[e] = 5;
}

// F = A B (A the Jacobian sums, B the reference inverse; K = 3 or 4
// natural coordinates), then times F0 while active.
template <uint32_t K>
__global__ void kernel_f_matrix(const int32_t* fail, const int32_t* rigid, const double* jacobian,
                                const double* inverse, const double* inverse0, const double* defgrad0,
                                double* defgrad, uint64_t n, uint32_t points, int32_t family, bool f0_active) {
  const uint64_t i = global_index();
  if (i >= n) return;
  const uint64_t e = i / points;
  double f[9];
  bool identity = rigid[e] != 0;
  if (!identity && fail[e] > 0) {
    // The element failed: tetl and hexc keep their F; a collapsed point
    // (zero gradients) of tetc takes I, of the other families but tetq F0.
    if (family == 1 || family == 6) return;
    if (family != 3) {
      bool zero = true;
      for (uint32_t c = 0; c < 3 * K; ++c) zero = zero && inverse[c * n + i] == 0.0;
      if (zero) {
        for (uint32_t c = 0; c < 9; ++c) defgrad[c * n + i] = family != 5 && f0_active ? defgrad0[c * n + i]
                                                              : c % 4 == 0                ? 1.0
                                                                                          : 0.0;
        return;
      }
    }
  }
  if (identity) {
    for (uint32_t c = 0; c < 9; ++c) defgrad[c * n + i] = c % 4 == 0 ? 1.0 : 0.0;
    return;
  }
  for (uint32_t col = 0; col < 3; ++col)
    for (uint32_t r = 0; r < 3; ++r) {
      double sum = 0.0;
      if (K == 3) {
        for (uint32_t c = 0; c < 3; ++c) sum += jacobian[(r + 3 * c) * n + i] * inverse0[(c + 3 * col) * n + i];
      } else {
        for (uint32_t m = 0; m < 4; ++m) sum += jacobian[(3 * m + r) * n + i] * inverse0[(4 * col + m) * n + i];
      }
      f[r + 3 * col] = sum;
    }
  if (f0_active) {
    double g[9];
    for (uint32_t col = 0; col < 3; ++col)
      for (uint32_t r = 0; r < 3; ++r)
        g[r + 3 * col] = f[r] * defgrad0[(3 * col) * n + i] + f[r + 3] * defgrad0[(1 + 3 * col) * n + i] +
                         f[r + 6] * defgrad0[(2 + 3 * col) * n + i];
    for (uint32_t c = 0; c < 9; ++c) f[c] = g[c];
  }
  for (uint32_t c = 0; c < 9; ++c) defgrad[c * n + i] = f[c];
}

// Cubic hexahedra: the element's largest point value by a tree over its 64
// points, a barrier after every step.
__global__ void kernel_elem_size(const int32_t* fail, const int32_t* rigid, const double* inverse, double* size,
                                 const double* size_data, uint64_t n) {
  constexpr uint32_t P = 64;
  __shared__ double largest[192];
  const uint64_t i = global_index();
  const uint32_t t = threadIdx.x;
  const uint32_t l = t % P;
  const uint64_t e = i / P;
  const bool live = i < n && rigid[e] == 0 && fail[e] <= 0;
  double value = 1e-20;
  if (live) {
    const double* d = size_data + 4 * e;
    for (uint32_t a = 0; a < 3; ++a) {
      double g = 0.0;
      for (uint32_t b = 0; b < 3; ++b) {
        const double x = inverse[(3 * b + a) * n + i];
        g += x * x;
      }
      value = fmax(value, g / ((d[a] + 1.0) * d[3]));
    }
  }
  largest[t] = value;
  __syncthreads();
  for (uint32_t stride = P / 2; stride > 0; stride /= 2) {
    if (l < stride) largest[t] = fmax(largest[t], largest[t + stride]);
    __syncthreads();
  }
  if (live && l == 0) size[e] = 1.4 / sqrt(largest[t]);
}

}  // namespace geometry

KESTOVA_BARRIER_KERNEL(geometry::kernel_inverse<geometry::natural>);
KESTOVA_BARRIER_KERNEL(geometry::kernel_inverse<geometry::simplex>);
KESTOVA_BARRIER_KERNEL(geometry::kernel_inverse<geometry::prism>);
KESTOVA_BARRIER_KERNEL(geometry::kernel_inverse_tetq);
KESTOVA_BARRIER_KERNEL(geometry::kernel_elem_size);

namespace {

bool width_nine(int32_t family) { return family == 2 || family == 4 || family == 6 || family == 7; }

}  // namespace

void launch_dx_dxi(const int32_t* elem_fail, const int32_t* elem_rigid, double* jacobian, const double* shape_table,
                   const int32_t* elem_nodes, const double* node_coords, uint64_t element_count,
                   uint32_t nodes_per_element, uint32_t ips_per_element, int32_t family, cudaStream_t stream) {
  (void)elem_fail;
  const uint64_t n = element_count * ips_per_element;
  if (n == 0 || family < 1 || family > 9) return;
  const uint64_t grid = blocks_for(n, geometry::block);
  if (width_nine(family))
    launch_checked<geometry::kernel_dx_dxi<3>>("kernel_compute_dx_dxi", __FILE__, __LINE__, grid, geometry::block,
                                               stream, elem_rigid, jacobian, shape_table, elem_nodes, node_coords, n,
                                               nodes_per_element, ips_per_element);
  else
    launch_checked<geometry::kernel_dx_dxi<4>>("kernel_compute_dx_dxi", __FILE__, __LINE__, grid, geometry::block,
                                               stream, elem_rigid, jacobian, shape_table, elem_nodes, node_coords, n,
                                               nodes_per_element, ips_per_element);
}

void launch_inverse(int32_t* elem_fail, const int32_t* elem_rigid, const double* jacobian, double* jacobian_inv,
                    double* ip_volume, const double* ip_volume0, const double* host_weights,
                    uint32_t ips_per_element, uint64_t ip_count, int32_t family, bool time_zero,
                    cudaStream_t stream) {
  if (ip_count == 0 || family < 1 || family > 9) return;
  check_cuda(cudaMemcpyToSymbolAsync(const_element_wq, host_weights, ips_per_element * sizeof(double), 0,
                                     cudaMemcpyHostToDevice, stream),
             __FILE__, __LINE__);
  const uint64_t grid = blocks_for(ip_count, geometry::block);
  if (family == 3) {
    launch_checked<geometry::kernel_inverse_tetq>("kernel_asym_tet", __FILE__, __LINE__, grid, geometry::block,
                                                  stream, elem_fail, elem_rigid, jacobian, jacobian_inv, ip_volume,
                                                  ip_volume0, ip_count);
  } else if (width_nine(family)) {
    launch_checked<geometry::kernel_inverse<geometry::natural>>(
        "kernel_asym_hex", __FILE__, __LINE__, grid, geometry::block, stream, elem_fail, elem_rigid, jacobian,
        jacobian_inv, ip_volume, ip_volume0, ip_count, ips_per_element, family, time_zero);
  } else if (family == 1 || family == 5) {
    launch_checked<geometry::kernel_inverse<geometry::simplex>>(
        "kernel_asym_tet", __FILE__, __LINE__, grid, geometry::block, stream, elem_fail, elem_rigid, jacobian,
        jacobian_inv, ip_volume, ip_volume0, ip_count, ips_per_element, family, time_zero);
  } else {
    launch_checked<geometry::kernel_inverse<geometry::prism>>(
        "kernel_asym_prism", __FILE__, __LINE__, grid, geometry::block, stream, elem_fail, elem_rigid, jacobian,
        jacobian_inv, ip_volume, ip_volume0, ip_count, ips_per_element, family, time_zero);
  }
}

void launch_f_matrix(const int32_t* elem_fail, const int32_t* elem_rigid, const double* jacobian,
                     const double* jacobian_inv, const double* jacobian0_inv, const double* defgrad0,
                     double* defgrad, uint32_t ips_per_element, uint64_t ip_count, bool defgrad0_active,
                     int32_t family, cudaStream_t stream) {
  if (ip_count == 0 || family < 1 || family > 9) return;
  const uint64_t grid = blocks_for(ip_count, geometry::block);
  if (width_nine(family))
    launch_checked<geometry::kernel_f_matrix<3>>("kernel_f_matrix", __FILE__, __LINE__, grid, geometry::block,
                                                 stream, elem_fail, elem_rigid, jacobian, jacobian_inv,
                                                 jacobian0_inv, defgrad0, defgrad, ip_count, ips_per_element, family,
                                                 defgrad0_active);
  else
    launch_checked<geometry::kernel_f_matrix<4>>("kernel_f_matrix", __FILE__, __LINE__, grid, geometry::block,
                                                 stream, elem_fail, elem_rigid, jacobian, jacobian_inv,
                                                 jacobian0_inv, defgrad0, defgrad, ip_count, ips_per_element, family,
                                                 defgrad0_active);
}

void launch_elem_size(const int32_t* elem_fail, const int32_t* elem_rigid, const double* jacobian_inv,
                      double* elem_size, const double* size_data, uint32_t ips_per_element, uint64_t ip_count,
                      int32_t family, cudaStream_t stream) {
  if (family != 6 || ip_count == 0 || ips_per_element != 64) return;
  launch_checked<geometry::kernel_elem_size>("kernel_elem_size", __FILE__, __LINE__, blocks_for(ip_count, 192), 192,
                                             stream, elem_fail, elem_rigid, jacobian_inv, elem_size, size_data,
                                             ip_count);
}
