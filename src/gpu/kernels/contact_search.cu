// The broad and fine contact search kernels (contact_search.h).
#include "gpu/kernels/contact_search.h"

#include <utility>

#include "gpu/kernels/kernel_launch.h"

namespace contact {

KESTOVA_DEVICE_CONSTANT(ContactGridParams, cparams);

__device__ inline uint32_t thread_item() { return blockIdx.x * blockDim.x + threadIdx.x; }

__device__ inline Vec3 unit(Vec3 v) { return (1.0f / length(v)) * v; }

__global__ void kernel_calculate_hash(uint32_t* hash, uint32_t* index, const Vec4* boxes, const int32_t* active,
                                      uint32_t n) {
  const uint32_t i = thread_item();
  if (i >= n) return;
  const ContactGridParams& g = cparams;
  const Vec4 box = boxes[i];
  uint32_t key = inactive_key(g);
  if (active[i] == 1 && box.w >= 0.0f) {
    int32_t c[3];
    grid_cell(g, box.x, box.y, box.z, c);
    key = grid_key(g, c);
  }
  hash[i] = key;
  index[i] = i;
}

template <uint32_t Block>
__global__ void kernel_find_cell_start(uint32_t* start, uint32_t* end, const uint32_t* keys, uint32_t n) {
  __shared__ uint32_t shared_keys[Block + 1];
  write_start_end(shared_keys, start, end, keys, n);
}

template <uint32_t Block>
__global__ void kernel_reorder_data(uint32_t* start, uint32_t* end, const uint32_t* keys, const uint32_t* index,
                                    const Vec4* boxes, const int32_t* flags, Vec4* boxes_out, int32_t* flags_out,
                                    uint32_t n) {
  __shared__ uint32_t shared_keys[Block + 1];
  write_start_end(shared_keys, start, end, keys, n);
  const uint32_t i = thread_item();
  if (i >= n) return;
  boxes_out[i] = boxes[index[i]];
  flags_out[i] = flags[index[i]];
}

// The plane of a triangle: corners, unit normal, in-plane unit edge normals
// (u_k points from the edge opposite corner k toward it) and heights.
struct TrianglePlane {
  Vec3 a, b, c, n;
  Vec3 u[3];
  float h[3];
};

__device__ inline TrianglePlane triangle_plane(const Int4& corners, const Vec4& normal_area, const Vec4* nodes) {
  TrianglePlane t;
  t.a = vec3(nodes[corners.x]);
  t.b = vec3(nodes[corners.y]);
  t.c = vec3(nodes[corners.z]);
  t.n = vec3(normal_area);
  const float l2 = 2.0f * normal_area.w;
  const Vec3 e[3] = {cross(t.n, t.c - t.b), cross(t.n, t.a - t.c), cross(t.n, t.b - t.a)};
  for (int32_t k = 0; k < 3; ++k) {
    const float len = length(e[k]);
    t.u[k] = (1.0f / len) * e[k];
    t.h[k] = l2 / len;
  }
  return t;
}

template <uint32_t Block>
__global__ void kernel_collision(int32_t* candidates, int32_t* counts, const int32_t* point_polygon,
                                 const int32_t* polygon_active, const int32_t* polygon_surface,
                                 const Int2* polygon_element, const Int4* corners, const float* thickness,
                                 const Vec2* curvature, const Vec4* normal_area, const Vec4* polygon_box,
                                 const Vec4* node_position, const Vec4* point_position, const uint32_t* cell_index,
                                 const uint32_t* cell_start, const uint32_t* cell_end, uint32_t point_count,
                                 uint32_t capacity, float half_tolerance, float squared_tolerance) {
  const uint32_t i = thread_item();
  if (i >= point_count) return;
  const int32_t own = point_polygon[i];
  if (polygon_active[own] != 1) return;
  uint32_t count = static_cast<uint32_t>(counts[i]);
  if (count >= capacity) return;
  const ContactGridParams& g = cparams;
  const Vec3 p = vec3(point_position[i]);
  int32_t c[3];
  grid_cell(g, p.x, p.y, p.z, c);
  const int32_t s_own = polygon_surface[own];
  const Int2 e_own = polygon_element[own];
  const Vec3 n_own = vec3(normal_area[own]);
  const float t_own = 3.0f * thickness[own];
  const int32_t cells[3] = {static_cast<int32_t>(g.cells_x), static_cast<int32_t>(g.cells_y),
                            static_cast<int32_t>(g.cells_z)};
  for (int32_t dz = -g.multi_z; dz <= g.multi_z; ++dz) {
    for (int32_t dy = -g.multi_y; dy <= g.multi_y; ++dy) {
      for (int32_t dx = -g.multi_x; dx <= g.multi_x && count < capacity; ++dx) {
        const int32_t cell[3] = {c[0] + dx, c[1] + dy, c[2] + dz};
        bool outside = false;
        for (int32_t k = 0; k < 3; ++k) outside = outside || cell[k] == -1 || cell[k] == cells[k];
        if (outside) continue;
        const uint32_t key = grid_key(g, cell);
        const uint32_t s = cell_start[key], e = cell_end[key];
        if (s == 4294967295u || s >= e) continue;
        for (uint32_t j = s; j < e; ++j) {
          const int32_t q = static_cast<int32_t>(cell_index[j]);
          if (q == own) continue;
          if (s_own != 0 && polygon_surface[q] == s_own) continue;
          const Vec4 box = polygon_box[q];
          if (!(length(Vec3{box.x, box.y, box.z} - p) < box.w + half_tolerance)) continue;
          const Vec4 na = normal_area[q];
          if (static_cast<double>(dot(n_own, vec3(na))) > -0.05) continue;
          const Int2 e_q = polygon_element[q];
          if (e_q.x == e_own.x && e_q.y == e_own.y) continue;
          const Vec2 offsets = curvature[q];
          const TrianglePlane t = triangle_plane(corners[q], na, node_position);
          const Vec3 d = p - t.c;
          const float l1 = dot(d, t.u[0]) / t.h[0];
          const float l2 = dot(d, t.u[1]) / t.h[1];
          const float l3 = 1.0f - l1 - l2;
          const float dn = dot(t.n, d);
          const float bulge = 4.0f * (l1 * l2 + l2 * l3 + l3 * l1);
          float o = 0.0f;
          if (l1 > 1.0f) o = fmaxf(o, length(p - t.a));
          if (l2 > 1.0f) o = fmaxf(o, length(p - t.b));
          if (l3 > 1.0f) o = fmaxf(o, length(p - t.c));
          if (l1 < 0.0f) o = fmaxf(o, -t.h[0] * l1);
          if (l2 < 0.0f) o = fmaxf(o, -t.h[1] * l2);
          if (l3 < 0.0f) o = fmaxf(o, -t.h[2] * l3);
          const float gap = fmaxf(fmaxf(-dn - (bulge * offsets.y + t_own), dn - bulge * offsets.x), 0.0f);
          if (!(o * o + gap * gap <= squared_tolerance)) continue;
          if (count < capacity) {
            candidates[static_cast<uint64_t>(count) * point_count + i] = q;
            ++count;
          }
        }
      }
    }
  }
  counts[i] = static_cast<int32_t>(count);
}

// One accepted candidate of the fine search.
struct FineEntry {
  int32_t id;
  float gap;
  Vec4 result;
};

// Whether entry a goes before entry b: the smaller gap; of gaps equal to
// within `tie`, the higher polygon.
__device__ inline bool comes_first(const FineEntry& a, const FineEntry& b, float tie) {
  const float ga = fabsf(a.gap), gb = fabsf(b.gap);
  if (ga < gb - tie) return true;
  if (ga > gb + tie) return false;
  return a.id > b.id;
}

template <uint32_t N, uint32_t M>
__global__ void kernel_fine_search(FineSearchArrays a, float tolerance, uint32_t point_count) {
  const uint32_t i = thread_item();
  if (i >= point_count) return;
  const int32_t count = a.broad_count[i];
  if (count <= 0) return;
  const ContactGridParams& grid = cparams;
  const Vec3 p = vec3(a.point_position[i]);
  const Vec3 p_prev = vec3(a.point_position_prev[i]);
  const int32_t own = a.point_polygon[i];
  const float h_own = a.polygon_height[own];
  const float base = 1.1f * a.polygon_thickness[own] + tolerance;
  FineEntry entries[N];
  uint32_t accepted = 0;
  const int32_t limit = count < static_cast<int32_t>(N) ? count : static_cast<int32_t>(N);
  for (int32_t k = 0; k < limit; ++k) {
    const int32_t q = a.candidates[static_cast<uint64_t>(k) * point_count + i];
    const Int4 corners = a.polygon_nodes[q];
    const TrianglePlane t = triangle_plane(corners, a.normal_area[q], a.node_position);
    const Vec3 dc = p - t.c;
    float l[3];
    l[0] = dot(dc, t.u[0]) / t.h[0];
    l[1] = dot(dc, t.u[1]) / t.h[1];
    l[2] = 1.0f - l[0] - l[1];
    // Depth below the flat triangle, positive behind it.
    const Vec3 x_flat = l[0] * t.a + l[1] * t.b + l[2] * t.c;
    const float depth = dot(t.n, x_flat - p);
    float tol[3] = {0.1f, 0.1f, 0.1f};
    if (depth > 0.0f && grid.sim_time > 0.0f)
      for (int32_t e = 0; e < 3; ++e) tol[e] = fminf(1.0f, depth / t.h[e]) + 0.1f;
    bool inside = true;
    for (int32_t e = 0; e < 3; ++e) inside = inside && l[e] >= -tol[e];
    if (!inside) continue;
    if (depth > 0.0f) {
      // Behind the face the projection may pass an edge only a little, and
      // not at all past a contact edge.
      for (int32_t e = 0; e < 3; ++e) {
        const float allowed = ((corners.w >> e) & 1) != 0 ? 0.0f : fminf(0.2f * tol[e], 0.4f * depth / t.h[e]);
        inside = inside && l[e] >= -allowed;
      }
      if (!inside) continue;
    }
    const int32_t type = static_cast<int32_t>(a.face_type[q]);
    const int32_t nodes = face_type_nodes(type);
    const int64_t first = a.face_first[q];
    Vec3 x[16];
    for (int32_t j = 0; j < nodes; ++j) x[j] = vec3(a.node_position[a.face_nodes[first + j]]);
    const Vec2 c1 = a.face_coords[3 * q], c2 = a.face_coords[3 * q + 1], c3 = a.face_coords[3 * q + 2];
    Vec3 m = t.n;
    float outside = 0.0f;
    for (int32_t iteration = 0; iteration < 5; ++iteration) {
      const float xi = l[0] * c1.x + l[1] * c2.x + l[2] * c3.x;
      const float eta = l[0] * c1.y + l[1] * c2.y + l[2] * c3.y;
      Dual w[16];
      shape_derivatives(type, xi, eta, w);
      outside = outside_measure(type, xi, eta);
      Vec3 xs{0.0f, 0.0f, 0.0f}, ta{0.0f, 0.0f, 0.0f}, tb{0.0f, 0.0f, 0.0f};
      for (int32_t j = 0; j < nodes; ++j) {
        xs = xs + w[j].v * x[j];
        ta = ta + w[j].da * x[j];
        tb = tb + w[j].db * x[j];
      }
      const Vec3 mm = cross(ta, tb);
      m = rsqrtf(dot(mm, mm)) * mm;
      if (dot(m, t.n) < 0.0f) m = -1.0f * m;
      const Vec3 r = xs - p;
      const Vec3 rt = r - dot(m, r) * m;
      l[0] -= 0.5f * dot(t.u[0], rt) / t.h[0];
      l[1] -= 0.5f * dot(t.u[1], rt) / t.h[1];
      l[2] = 1.0f - l[0] - l[1];
    }
    if (outside > 0.15f) continue;
    const float xi = l[0] * c1.x + l[1] * c2.x + l[2] * c3.x;
    const float eta = l[0] * c1.y + l[1] * c2.y + l[2] * c3.y;
    float w[16];
    shape_weights(type, xi, eta, w);
    Vec3 xs{0.0f, 0.0f, 0.0f}, xs_prev{0.0f, 0.0f, 0.0f};
    for (int32_t j = 0; j < nodes; ++j) {
      xs = xs + w[j] * x[j];
      xs_prev = xs_prev + w[j] * vec3(a.node_position_prev[a.face_nodes[first + j]]);
    }
    const float gap = dot(m, xs - p);
    // Motion of the point relative to the face over the step.
    const Vec3 rel = (p - p_prev) - (xs - xs_prev);
    const float wn = dot(m, rel);
    const double wt = sqrt(fmax(0.0, static_cast<double>(dot(rel, rel)) - static_cast<double>(wn) * wn));
    const double f = wn < 0.0f ? -1.5 * wn + 0.7 * wt : -0.7 * wn + 0.7 * wt;
    const double allowance = fmax(0.0, static_cast<double>(base) + f);
    float exit[3];
    for (int32_t e = 0; e < 3; ++e) exit[e] = dot(t.u[e], rel) / t.h[e];
    float edge_distance = t.h[0] * l[0];
    if (!(exit[0] >= exit[1] && exit[0] >= exit[2])) edge_distance = exit[1] >= exit[2] ? t.h[1] * l[1] : t.h[2] * l[2];
    const float hmin = fminf(fminf(t.h[0], t.h[1]), t.h[2]);
    const bool penetrating = gap > 0.0f && gap < static_cast<float>(static_cast<double>(h_own) + allowance);
    // A face in front is kept however far it now is: the broad search took
    // it within its tolerance, and like the host's candidate lists, which
    // hold a face until their margin is spent, the list holds it until the
    // next broad search. The points' budgets decide when it is examined,
    // and a point parting from it keeps adding its share to the critical
    // contact step while within reach. Only behind the face, past the
    // penetration allowance, does the remaining tolerance still decide.
    if (!penetrating && gap > 0.0f && !(gap < tolerance + 0.001f * hmin)) continue;
    entries[accepted++] = {q + 1, gap, {xi, eta, gap, edge_distance}};
  }
  // The M penetrating entries of smallest gap, then the closest one in
  // front. Gaps equal to within the rounding of the point's coordinates
  // (a point over the shared edge of two coplanar faces) put the higher
  // polygon first, the order of the host's candidate lists.
  const float tie = 1.0e-6f * (fmaxf(fmaxf(fabsf(p.x), fabsf(p.y)), fabsf(p.z)) + h_own);
  int32_t selected[M];
  uint32_t written = 0;
  const uint32_t wanted = accepted < M ? accepted : M;
  for (uint32_t s = 0; s < wanted; ++s) {
    int32_t best = -1;
    for (uint32_t k = 0; k < accepted; ++k) {
      if (!(entries[k].gap > 0.0f)) continue;
      bool taken = false;
      for (uint32_t r = 0; r < s; ++r) taken = taken || selected[r] == static_cast<int32_t>(k);
      if (taken) continue;
      if (best < 0 || comes_first(entries[k], entries[best], tie)) best = static_cast<int32_t>(k);
    }
    selected[s] = best;
    if (best < 0) break;
  }
  for (uint32_t s = 0; s < wanted && selected[s] >= 0; ++s) {
    const FineEntry& entry = entries[selected[s]];
    a.polygon_out[static_cast<uint64_t>(s) * point_count + i] = entry.id;
    a.result_out[static_cast<uint64_t>(s) * point_count + i] = entry.result;
    written = s + 1;
  }
  int32_t closest = -1;
  for (uint32_t k = 0; k < accepted; ++k)
    if (entries[k].gap <= 0.0f && (closest < 0 || comes_first(entries[k], entries[closest], tie)))
      closest = static_cast<int32_t>(k);
  // Faces in front as close as the closest (coplanar neighbours under the
  // point) follow it while slots are left, each a pair within reach as in
  // the host's lists.
  int32_t last_id = 0;
  while (closest >= 0 && written < M + 1) {
    a.polygon_out[static_cast<uint64_t>(written) * point_count + i] = entries[closest].id;
    a.result_out[static_cast<uint64_t>(written) * point_count + i] = entries[closest].result;
    ++written;
    last_id = entries[closest].id;
    const float g = fabsf(entries[closest].gap);
    closest = -1;
    for (uint32_t k = 0; k < accepted; ++k)
      if (entries[k].gap <= 0.0f && entries[k].id < last_id && fabsf(fabsf(entries[k].gap) - g) <= tie &&
          (closest < 0 || entries[k].id > entries[closest].id))
        closest = static_cast<int32_t>(k);
  }
  a.slot_count_out[i] = static_cast<int32_t>(written);
}

}  // namespace contact

KESTOVA_BARRIER_KERNEL(contact::kernel_find_cell_start<256u>);
KESTOVA_BARRIER_KERNEL(contact::kernel_reorder_data<256u>);

namespace {
constexpr uint32_t block = 256;
}  // namespace

void launch_contact_calculate_hash(uint32_t* hash, uint32_t* index, const contact::Vec4* boxes,
                                   const int32_t* active, const contact::ContactGridParams* grid, uint32_t n,
                                   cudaStream_t stream) {
  check_cuda(cudaMemcpyToSymbolAsync(contact::cparams, grid, sizeof(contact::ContactGridParams), 0,
                                     cudaMemcpyHostToDevice, stream),
             __FILE__, __LINE__);
  if (n == 0) return;
  launch_checked<contact::kernel_calculate_hash>("kernel_calculate_hash", __FILE__, __LINE__, blocks_for(n, block),
                                                 block, stream, hash, index, boxes, active, n);
}

void launch_contact_find_cell_start(uint32_t* start, uint32_t* end, const uint32_t* sorted_keys, uint32_t n,
                                    uint32_t total_cells, cudaStream_t stream) {
  const size_t bytes = sizeof(uint32_t) * (static_cast<size_t>(total_cells) + 2);
  check_cuda(cudaMemsetAsync(start, 0, bytes, stream), __FILE__, __LINE__);
  check_cuda(cudaMemsetAsync(end, 0, bytes, stream), __FILE__, __LINE__);
  if (n == 0) return;
  launch_checked<contact::kernel_find_cell_start<256u>>("kernel_find_cell_start", __FILE__, __LINE__,
                                                        blocks_for(n, block), block, stream, start, end,
                                                        sorted_keys, n);
}

void launch_contact_reorder_data(uint32_t* start, uint32_t* end, const uint32_t* keys, const uint32_t* index,
                                 contact::Vec4* boxes_out, int32_t* flags_out, const contact::Vec4* boxes,
                                 const int32_t* flags, uint32_t n, uint32_t groups) {
  check_cuda(cudaMemset(start, 0, sizeof(uint32_t) * groups), __FILE__, __LINE__);
  check_cuda(cudaMemset(end, 0, sizeof(uint32_t) * groups), __FILE__, __LINE__);
  if (n > 0)
    launch_checked<contact::kernel_reorder_data<256u>>("kernel_reorder_data", __FILE__, __LINE__,
                                                       blocks_for(n, block), block, nullptr, start, end, keys, index,
                                                       boxes, flags, boxes_out, flags_out, n);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
}

void launch_contact_collision(int32_t* candidates, int32_t* counts, const int32_t* point_polygon,
                              const uint32_t* cell_start, const uint32_t* cell_end, const int32_t* polygon_active,
                              const int32_t* polygon_surface, const contact::Int2* polygon_element,
                              const contact::Int4* corners, const float* thickness,
                              const contact::Vec2* curvature, const contact::Vec4* normal_area,
                              const contact::Vec4* polygon_box, const contact::Vec4* node_position,
                              const contact::Vec4* point_position, const uint32_t* cell_index, uint32_t point_count,
                              uint32_t capacity, float half_tolerance, cudaStream_t stream) {
  if (point_count == 0) return;
  const float full = 2.0f * half_tolerance;
  launch_checked<contact::kernel_collision<256>>(
      "kernel_collision", __FILE__, __LINE__, blocks_for(point_count, block), block, stream, candidates, counts,
      point_polygon, polygon_active, polygon_surface, polygon_element, corners, thickness, curvature, normal_area,
      polygon_box, node_position, point_position, cell_index, cell_start, cell_end, point_count, capacity,
      half_tolerance, full * full);
}

namespace {

template <uint32_t N, uint32_t M>
void launch_fine(const FineSearchArrays& a, float tolerance, uint32_t point_count, cudaStream_t stream) {
  launch_checked<contact::kernel_fine_search<N, M>>("kernel_fine_search", __FILE__, __LINE__,
                                                    blocks_for(point_count, block), block, stream, a, tolerance,
                                                    point_count);
}

template <uint32_t M>
bool launch_fine_for(int32_t broad_max, const FineSearchArrays& a, float tolerance, uint32_t point_count,
                     cudaStream_t stream) {
  // The smallest instance (a multiple of 5 candidates) that holds broad_max.
  switch ((broad_max + 4) / 5) {
    case 1: launch_fine<5, M>(a, tolerance, point_count, stream); return true;
    case 2: launch_fine<10, M>(a, tolerance, point_count, stream); return true;
    case 3: launch_fine<15, M>(a, tolerance, point_count, stream); return true;
    case 4: launch_fine<20, M>(a, tolerance, point_count, stream); return true;
    case 5: launch_fine<25, M>(a, tolerance, point_count, stream); return true;
    case 6: launch_fine<30, M>(a, tolerance, point_count, stream); return true;
    case 7: launch_fine<35, M>(a, tolerance, point_count, stream); return true;
    case 8: launch_fine<40, M>(a, tolerance, point_count, stream); return true;
    case 9: launch_fine<45, M>(a, tolerance, point_count, stream); return true;
    case 10: launch_fine<50, M>(a, tolerance, point_count, stream); return true;
    default: return false;
  }
}

}  // namespace

bool launch_contact_fine_search(const FineSearchArrays& a, float tolerance, uint32_t point_count,
                                int32_t broad_max, int32_t fine_slots, cudaStream_t stream) {
  if (point_count == 0 || broad_max <= 0 || broad_max > fine_search_max_candidates) return false;
  switch (fine_slots) {
    case 2: return launch_fine_for<1>(broad_max, a, tolerance, point_count, stream);
    case 4: return launch_fine_for<3>(broad_max, a, tolerance, point_count, stream);
    case 6: return launch_fine_for<5>(broad_max, a, tolerance, point_count, stream);
    default: return launch_fine_for<9>(broad_max, a, tolerance, point_count, stream);
  }
}
