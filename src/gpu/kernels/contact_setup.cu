// The contact set-up kernels (contact_setup.h).
#include "gpu/kernels/contact_setup.h"

#include "gpu/kernels/kernel_launch.h"

namespace contact {

struct WidthLimits {
  float w[contact_width_limits];
};
KESTOVA_DEVICE_CONSTANT(WidthLimits, const_width);

__device__ inline int32_t item_index() { return static_cast<int32_t>(blockIdx.x * blockDim.x + threadIdx.x); }

__device__ inline Vec3 node_as_float(const double* coords, int32_t node) {
  return {static_cast<float>(coords[3 * int64_t{node}]), static_cast<float>(coords[3 * int64_t{node} + 1]),
          static_cast<float>(coords[3 * int64_t{node} + 2])};
}

__global__ void kernel_convert_coord_to_float(const double* coords, Vec4* out, int32_t n) {
  const int32_t i = item_index();
  if (i >= n) return;
  const Vec3 x = node_as_float(coords, i);
  out[i] = {x.x, x.y, x.z, 0.0f};
}

__global__ void kernel_polygon_normal_area(const Int4* corners, const double* coords, Vec4* normal_area,
                                           float* height, int32_t n) {
  const int32_t i = item_index();
  if (i >= n) return;
  const Int4 c = corners[i];
  const Vec3 a = node_as_float(coords, c.x), b = node_as_float(coords, c.y), cc = node_as_float(coords, c.z);
  const Vec3 m = cross(a - b, a - cc);
  const float l = length(m);
  // Collinear corners have no normal: zeros rather than the NaN of 0 / 0,
  // and no height (the host reads both).
  if (!(static_cast<double>(l) >= 1e-20)) {
    normal_area[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    height[i] = 0.0f;
    return;
  }
  const Vec3 u = (1.0f / l) * m;
  const float bc = length(cross(u, b - cc)), ac = length(cross(u, a - cc)), ba = length(cross(u, b - a));
  normal_area[i] = {u.x, u.y, u.z, 0.5f * l};
  height[i] = fmaxf(fmaxf(l / bc, l / ac), l / ba);
}

__global__ void kernel_polygon_bounding_box(const int32_t* active, const float* thickness, const Int4* corners,
                                            const Vec4* nodes, Vec4* box, float* width, float* width_all,
                                            const Vec2* curvature, float default_width, float half_tolerance,
                                            int32_t n) {
  const int32_t i = item_index();
  if (i >= n) return;
  if (active[i] != 1) {
    width[i] = 0.0f;
    width_all[i] = default_width;
    return;
  }
  const Vec2 offsets = curvature[i];
  const Int4 c = corners[i];
  const Vec3 a = vec3(nodes[c.x]), b = vec3(nodes[c.y]), cc = vec3(nodes[c.z]);
  const Vec3 m = cross(a - b, a - cc);
  const float l = length(m);
  if (static_cast<double>(l) < 1e-20 || !(l == l)) {
    // No box for a degenerate triangle: the negative radius sends it to the
    // inactive key, so it is nobody's candidate.
    width[i] = 0.0f;
    width_all[i] = default_width;
    box[i] = {0.0f, 0.0f, 0.0f, -1.0f};
    return;
  }
  const float w[3] = {fmaxf(fmaxf(a.x, b.x), cc.x) - fminf(fminf(a.x, b.x), cc.x),
                      fmaxf(fmaxf(a.y, b.y), cc.y) - fminf(fminf(a.y, b.y), cc.y),
                      fmaxf(fmaxf(a.z, b.z), cc.z) - fminf(fminf(a.z, b.z), cc.z)};
  const Vec3 u = (1.0f / l) * m;
  const float t = thickness[i];
  const float d_out = offsets.x + half_tolerance + t, d_in = offsets.y + half_tolerance + t;
  const Vec3 points[6] = {a + d_out * u, b + d_out * u, cc + d_out * u, a - d_in * u, b - d_in * u, cc - d_in * u};
  float lo[3] = {points[0].x, points[0].y, points[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
  for (int32_t k = 1; k < 6; ++k) {
    const float p[3] = {points[k].x, points[k].y, points[k].z};
    for (int32_t d = 0; d < 3; ++d) {
      lo[d] = fminf(lo[d], p[d]);
      hi[d] = fmaxf(hi[d], p[d]);
    }
  }
  float e[3];
  for (int32_t d = 0; d < 3; ++d) {
    e[d] = hi[d] - lo[d];
    if (e[d] - w[d] < 2.0f * half_tolerance) e[d] = 2.0f * half_tolerance + w[d];
  }
  const float radius = 0.5f * sqrtf(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  box[i] = {0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1]), 0.5f * (lo[2] + hi[2]), radius};
  const float largest = fmaxf(fmaxf(e[0], e[1]), e[2]);
  width[i] = largest;
  width_all[i] = largest;
}

__global__ void kernel_set_box_size_order_even(const float* widths, uint32_t* index, uint32_t* key, float step,
                                               int32_t bins, int32_t n) {
  const int32_t i = item_index();
  if (i >= n) return;
  const float w = widths[i];
  int32_t k = saturating_int(floorf(w / step - 1.0f));
  if (k < 0) k = 0;
  while (k < bins && !(w <= static_cast<float>(k + 1) * step)) ++k;
  index[i] = static_cast<uint32_t>(i);
  key[i] = static_cast<uint32_t>(k < bins ? k : bins - 1);
}

__global__ void kernel_set_box_size_order(const float* widths, uint32_t* index, uint32_t* key, int32_t groups,
                                          int32_t n) {
  const int32_t i = item_index();
  if (i >= n) return;
  const WidthLimits& limits = const_width;
  int32_t g = groups - 1;
  for (int32_t k = 0; k < groups; ++k) {
    if (widths[i] <= limits.w[k]) {
      g = k;
      break;
    }
  }
  index[i] = static_cast<uint32_t>(i);
  key[i] = static_cast<uint32_t>(g);
}

template <uint32_t Block>
__global__ void kernel_find_start_end(uint32_t* start, uint32_t* end, const uint32_t* keys, uint32_t n) {
  __shared__ uint32_t shared_keys[Block + 1];
  write_start_end(shared_keys, start, end, keys, n);
}

__global__ void kernel_calc_num_per_cell(int32_t* count, const uint32_t* start, const uint32_t* end, int32_t n) {
  const int32_t i = item_index();
  if (i < n) count[i] = static_cast<int32_t>(end[i] - start[i]);
}

__global__ void kernel_get_width(float* width, const uint32_t* keys, const uint32_t* positions, float step,
                                 int32_t n) {
  const int32_t i = item_index();
  if (i < n) width[i] = static_cast<float>(keys[positions[i]] + 1) * step;
}

__global__ void kernel_set_correct_index(uint32_t* ids, const uint32_t* map, int32_t n) {
  const int32_t i = item_index();
  if (i < n) ids[i] = map[ids[i]];
}

}  // namespace contact

KESTOVA_BARRIER_KERNEL(contact::kernel_find_start_end<256u>);

namespace {
constexpr uint32_t block = 256;
}  // namespace

void launch_contact_convert_coord_to_float(const double* coords, contact::Vec4* out, int32_t n,
                                           cudaStream_t stream) {
  if (n <= 0) return;
  launch_checked<contact::kernel_convert_coord_to_float>("kernel_convert_coord_to_float", __FILE__, __LINE__,
                                                          blocks_for(n, block), block, stream, coords, out, n);
}

void launch_contact_normal_area(const contact::Int4* corners, const double* coords, contact::Vec4* normal_area,
                                float* height, int32_t n, cudaStream_t stream) {
  if (n <= 0) return;
  launch_checked<contact::kernel_polygon_normal_area>("kernel_normal_area", __FILE__, __LINE__,
                                                       blocks_for(n, block), block, stream, corners, coords,
                                                       normal_area, height, n);
}

void launch_contact_polygon_bounding_box(const int32_t* active, const float* thickness,
                                         const contact::Int4* corners, const contact::Vec4* nodes,
                                         contact::Vec4* box, float* width, float* width_all,
                                         const contact::Vec2* curvature, float default_width,
                                         float half_tolerance, int32_t n, cudaStream_t stream) {
  if (n <= 0) return;
  launch_checked<contact::kernel_polygon_bounding_box>("kernel_polygon_bounding_box", __FILE__, __LINE__,
                                                        blocks_for(n, block), block, stream, active, thickness,
                                                        corners, nodes, box, width, width_all, curvature,
                                                        default_width, half_tolerance, n);
}

void launch_contact_set_box_size_order_even(const float* widths, uint32_t* index, uint32_t* key, float step,
                                            int32_t bins, int32_t n) {
  if (n > 0)
    launch_checked<contact::kernel_set_box_size_order_even>("kernel_set_box_size_order_even", __FILE__, __LINE__,
                                                             blocks_for(n, block), block, nullptr, widths,
                                                             index, key, step, bins, n);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
}

void launch_contact_set_box_size_order(const float* widths, uint32_t* index, uint32_t* key,
                                       const float* group_limits, int32_t groups, int32_t n) {
  const int32_t count = groups < contact_width_limits ? groups : contact_width_limits;
  if (count > 0)
    check_cuda(cudaMemcpyToSymbol(contact::const_width, group_limits, sizeof(float) * static_cast<size_t>(count)),
               __FILE__, __LINE__);
  if (n > 0)
    launch_checked<contact::kernel_set_box_size_order>("kernel_set_box_size_order", __FILE__, __LINE__,
                                                        blocks_for(n, block), block, nullptr, widths, index, key,
                                                        count, n);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
}

void launch_contact_find_start_end(uint32_t* start, uint32_t* end, const uint32_t* keys, uint32_t n,
                                   uint32_t key_range) {
  check_cuda(cudaMemset(start, 0, sizeof(uint32_t) * key_range), __FILE__, __LINE__);
  check_cuda(cudaMemset(end, 0, sizeof(uint32_t) * key_range), __FILE__, __LINE__);
  if (n > 0)
    launch_checked<contact::kernel_find_start_end<256u>>("kernel_find_start_end", __FILE__, __LINE__,
                                                         blocks_for(n, block), block, nullptr, start, end, keys, n);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
}

void launch_contact_calc_num_per_cell(int32_t* count, const uint32_t* start, const uint32_t* end, int32_t n,
                                      cudaStream_t stream) {
  if (n <= 0) return;
  launch_checked<contact::kernel_calc_num_per_cell>("kernel_set_polygon_list_per_boxes", __FILE__, __LINE__,
                                                     blocks_for(n, 32), 32, stream, count, start, end, n);
}

void launch_contact_get_width(float* width, const uint32_t* keys, const uint32_t* positions, float step,
                              int32_t n) {
  if (n > 0)
    launch_checked<contact::kernel_get_width>("kernel_get_width", __FILE__, __LINE__, blocks_for(n, 32), 32,
                                              nullptr, width, keys, positions, step, n);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
}

void launch_contact_set_correct_index(uint32_t* ids, const uint32_t* map, int32_t n, cudaStream_t stream) {
  if (n <= 0) return;
  launch_checked<contact::kernel_set_correct_index>("kernel_set_correct_index", __FILE__, __LINE__,
                                                     blocks_for(n, block), block, stream, ids, map, n);
}
