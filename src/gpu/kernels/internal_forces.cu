// Internal force kernels and the node key index (internal_forces.h).
#include "gpu/kernels/internal_forces.h"

#include "gpu/kernels/element_point_sum.h"
#include "gpu/kernels/kernel_launch.h"

namespace iforces {

// Three components summed together by the element point sum.
template <typename T>
struct Vec3 {
  T x, y, z;
  __device__ Vec3& operator+=(const Vec3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
};

// One thread a point: B threads a block (B/P whole elements), P points, K
// slots a point, N nodes, C natural coordinates, T the node loop's
// precision.
template <typename T, uint32_t B, uint32_t P, uint32_t K, uint32_t N, uint32_t C>
__global__ void kernel_forces(const int32_t* fail, const int32_t* rigid, const int32_t*, const double* volume,
                              const double* stress, const double* grad, const double* table, double* slot_force,
                              const uint32_t* slot_pos, uint64_t, uint64_t, uint64_t, uint64_t n) {
  __shared__ Vec3<T> sum_sh[B];
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * B + threadIdx.x;
  const uint32_t t = threadIdx.x;
  const uint32_t l = t % P;
  const bool live = i < n;
  const uint64_t e = i / P;
  const bool rigid_element = live && rigid[e] != 0;
  const bool active = live && !rigid_element && fail[e] <= 0;
  // The point vectors f_b = V sigma grad xi_b, in double, then held in T.
  T f[C][3] = {};
  if (live && !rigid_element) {
    const double* s = stress + 6 * i;
    const double v = volume[i];
    for (uint32_t b = 0; b < C; ++b) {
      const double g1 = grad[b * n + i], g2 = grad[(C + b) * n + i], g3 = grad[(2 * C + b) * n + i];
      f[b][0] = static_cast<T>(v * (s[0] * g1 + s[3] * g2 + s[5] * g3));
      f[b][1] = static_cast<T>(v * (s[3] * g1 + s[1] * g2 + s[4] * g3));
      f[b][2] = static_cast<T>(v * (s[5] * g1 + s[4] * g2 + s[2] * g3));
    }
  }
  T own[K][3] = {};
  for (uint32_t j = 0; j < N; ++j) {
    Vec3<T> v{T(0), T(0), T(0)};
    if (live) {
      const double* w = table + (static_cast<uint64_t>(j) * P + l) * C;
      for (uint32_t b = 0; b < C; ++b) {
        const T wb = static_cast<T>(w[b]);
        v.x += wb * f[b][0];
        v.y += wb * f[b][1];
        v.z += wb * f[b][2];
      }
    }
    sum_sh[t] = v;
    __syncthreads();
    element_sum::element_point_sum<P>(sum_sh + (t - l), l, live);
    if (live && l == j / K) {
      const Vec3<T>& total = sum_sh[t - l];
      own[j % K][0] = -total.x;
      own[j % K][1] = -total.y;
      own[j % K][2] = -total.z;
    }
    // Point 0 writes the next round's value where the others read this one.
    __syncthreads();
  }
  if (!live) return;
  for (uint32_t k = 0; k < K; ++k) {
    const bool filled = active && K * l + k < N;
    double* out = slot_force + 3 * static_cast<uint64_t>(slot_pos[K * i + k]);
    for (int c = 0; c < 3; ++c) out[c] = filled ? static_cast<double>(own[k][c]) : 0.0;
  }
}

__global__ void kernel_sum_forces(const uint32_t* start, const uint32_t* end, const uint32_t* key,
                                  const double* slot_force, double* node_forces, uint64_t nodes) {
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (i >= nodes) return;
  const uint32_t s = start[i], t = end[i];
  if (s + t == 0u) return;
  const uint32_t k = key[s];
  if (k == nodes) return;
  double sum[3] = {0.0, 0.0, 0.0};
  for (uint32_t m = s; m < t; ++m)
    for (int c = 0; c < 3; ++c) sum[c] += slot_force[3 * static_cast<uint64_t>(m) + c];
  for (int c = 0; c < 3; ++c) node_forces[3 * static_cast<uint64_t>(k) + c] += sum[c];
}

template <uint32_t P, uint32_t K, uint32_t N>
__global__ void kernel_key_index(const int32_t* nodes, uint32_t* key, uint32_t* index, uint64_t node_count,
                                 uint64_t n) {
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (i >= n) return;
  const uint64_t e = i / P;
  const uint32_t l = static_cast<uint32_t>(i % P);
  for (uint32_t k = 0; k < K; ++k) {
    const uint64_t s = K * i + k;
    const uint32_t j = K * l + k;
    key[s] = j < N ? static_cast<uint32_t>(nodes[e * N + j] - 1) : static_cast<uint32_t>(node_count);
    index[s] = static_cast<uint32_t>(s);
  }
}

__global__ void kernel_find_node_start(uint32_t* start, uint32_t* end, const uint32_t* key, const uint32_t* index,
                                       uint32_t* pos, uint64_t slots) {
  const uint64_t t = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (t >= slots) return;
  const uint32_t k = key[t];
  if (t == 0 || key[t - 1] != k) {
    start[k] = static_cast<uint32_t>(t);
    if (t != 0) end[key[t - 1]] = static_cast<uint32_t>(t);
  }
  if (t == slots - 1) end[k] = static_cast<uint32_t>(slots);
  pos[index[t]] = static_cast<uint32_t>(t);
}

}  // namespace iforces

#define KESTOVA_FORCE_INSTANCES(T, P, K, N, C, B1, B2)                        \
  KESTOVA_BARRIER_KERNEL(iforces::kernel_forces<T, B1, P, K, N, C>);          \
  KESTOVA_BARRIER_KERNEL(iforces::kernel_forces<T, B2, P, K, N, C>)
KESTOVA_FORCE_INSTANCES(float, 1u, 4u, 4u, 4u, 128u, 320u);
KESTOVA_FORCE_INSTANCES(double, 8u, 1u, 8u, 3u, 256u, 320u);
KESTOVA_FORCE_INSTANCES(float, 4u, 3u, 10u, 4u, 128u, 320u);
KESTOVA_BARRIER_KERNEL(iforces::kernel_forces<double, 189u, 27u, 1u, 27u, 3u>);
KESTOVA_FORCE_INSTANCES(float, 10u, 2u, 20u, 4u, 160u, 320u);
KESTOVA_FORCE_INSTANCES(double, 64u, 1u, 64u, 3u, 128u, 512u);
KESTOVA_FORCE_INSTANCES(double, 6u, 1u, 6u, 3u, 192u, 384u);
KESTOVA_FORCE_INSTANCES(float, 9u, 2u, 18u, 4u, 144u, 288u);
KESTOVA_FORCE_INSTANCES(float, 28u, 2u, 40u, 4u, 224u, 448u);
#undef KESTOVA_FORCE_INSTANCES

namespace {

template <typename T, uint32_t P, uint32_t K, uint32_t N, uint32_t C, uint32_t B1, uint32_t B2>
void forces_of(bool small_grid, const int32_t* fail, const int32_t* rigid, const int32_t* nodes,
               const double* volume, const double* stress, const double* grad, const double* table,
               double* slot_force, const uint32_t* pos, uint64_t points, uint64_t node_count_per,
               uint64_t node_count, uint64_t n, cudaStream_t stream) {
  if (small_grid)
    launch_checked<iforces::kernel_forces<T, B2, P, K, N, C>>("kernel_compute_forces", __FILE__, __LINE__,
                                                               blocks_for(n, B2), B2, stream, fail, rigid, nodes,
                                                               volume, stress, grad, table, slot_force, pos, points,
                                                               node_count_per, node_count, n);
  else
    launch_checked<iforces::kernel_forces<T, B1, P, K, N, C>>("kernel_compute_forces", __FILE__, __LINE__,
                                                               blocks_for(n, B1), B1, stream, fail, rigid, nodes,
                                                               volume, stress, grad, table, slot_force, pos, points,
                                                               node_count_per, node_count, n);
}

template <uint32_t P, uint32_t K, uint32_t N>
void key_index_of(uint32_t block, const int32_t* nodes, uint32_t* key, uint32_t* index, uint64_t node_count,
                  uint64_t n) {
  launch_checked<iforces::kernel_key_index<P, K, N>>("kernel_key_index", __FILE__, __LINE__, blocks_for(n, block),
                                                     block, nullptr, nodes, key, index, node_count, n);
}

}  // namespace

void launch_compute_forces(const int32_t* elem_fail, const int32_t* elem_rigid, const int32_t* elem_nodes,
                           const double* ip_volume, const double* stress, const double* gradients,
                           const double* shape_table, double* slot_force, const uint32_t* slot_pos,
                           uint32_t ips_per_element, uint32_t nodes_per_element, uint64_t node_count,
                           uint64_t ip_count, uint64_t, int32_t family, cudaStream_t stream) {
  if (ip_count == 0) return;
  const bool small = device_grid_limit() < 65536;
  const uint64_t p = ips_per_element, m = nodes_per_element;
#define KESTOVA_FORCES(T, P, K, N, C, B1, B2)                                                                   \
  forces_of<T, P, K, N, C, B1, B2>(small, elem_fail, elem_rigid, elem_nodes, ip_volume, stress, gradients,      \
                                   shape_table, slot_force, slot_pos, p, m, node_count, ip_count, stream)
  switch (family) {
    case 1: KESTOVA_FORCES(float, 1u, 4u, 4u, 4u, 128u, 320u); break;
    case 2: KESTOVA_FORCES(double, 8u, 1u, 8u, 3u, 256u, 320u); break;
    case 3: KESTOVA_FORCES(float, 4u, 3u, 10u, 4u, 128u, 320u); break;
    case 4: KESTOVA_FORCES(double, 27u, 1u, 27u, 3u, 189u, 189u); break;
    case 5: KESTOVA_FORCES(float, 10u, 2u, 20u, 4u, 160u, 320u); break;
    case 6: KESTOVA_FORCES(double, 64u, 1u, 64u, 3u, 128u, 512u); break;
    case 7: KESTOVA_FORCES(double, 6u, 1u, 6u, 3u, 192u, 384u); break;
    case 8: KESTOVA_FORCES(float, 9u, 2u, 18u, 4u, 144u, 288u); break;
    case 9: KESTOVA_FORCES(float, 28u, 2u, 40u, 4u, 224u, 448u); break;
    default: break;
  }
#undef KESTOVA_FORCES
}

void launch_sum_forces(const uint32_t* node_start, const uint32_t* node_end, const uint32_t* slot_key,
                       const double* slot_force, double* node_forces, uint64_t node_count, cudaStream_t stream) {
  if (node_count == 0) return;
  launch_checked<iforces::kernel_sum_forces>("kernel_sum_forces", __FILE__, __LINE__, blocks_for(node_count, 256),
                                             256, stream, node_start, node_end, slot_key, slot_force, node_forces,
                                             node_count);
}

void launch_key_index(const int32_t* elem_nodes, uint32_t* slot_key, uint32_t* slot_index, uint64_t node_count,
                      uint64_t ip_count, int32_t family) {
  if (ip_count == 0) return;
  switch (family) {
    case 1: key_index_of<1u, 4u, 4u>(320, elem_nodes, slot_key, slot_index, node_count, ip_count); break;
    case 2: key_index_of<8u, 1u, 8u>(320, elem_nodes, slot_key, slot_index, node_count, ip_count); break;
    case 3: key_index_of<4u, 3u, 10u>(320, elem_nodes, slot_key, slot_index, node_count, ip_count); break;
    case 4: key_index_of<27u, 1u, 27u>(864, elem_nodes, slot_key, slot_index, node_count, ip_count); break;
    case 5: key_index_of<10u, 2u, 20u>(320, elem_nodes, slot_key, slot_index, node_count, ip_count); break;
    case 6: key_index_of<64u, 1u, 64u>(512, elem_nodes, slot_key, slot_index, node_count, ip_count); break;
    case 7: key_index_of<6u, 1u, 6u>(384, elem_nodes, slot_key, slot_index, node_count, ip_count); break;
    case 8: key_index_of<9u, 2u, 18u>(288, elem_nodes, slot_key, slot_index, node_count, ip_count); break;
    case 9: key_index_of<28u, 2u, 40u>(448, elem_nodes, slot_key, slot_index, node_count, ip_count); break;
    default: return;
  }
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
}

void launch_find_node_start(uint32_t* node_start, uint32_t* node_end, const uint32_t* slot_key,
                            const uint32_t* slot_index, uint32_t* slot_pos, uint64_t slot_count) {
  if (slot_count == 0) return;
  launch_checked<iforces::kernel_find_node_start>("kernel_find_node_start", __FILE__, __LINE__,
                                                  blocks_for(slot_count, 256), 256, nullptr, node_start, node_end,
                                                  slot_key, slot_index, slot_pos, slot_count);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
}
