// The particle collision search (particle_collision.h).
#include <type_traits>

#include "gpu/kernels/kernel_launch.h"
#include "gpu/kernels/particle_collision.h"

namespace particles {

inline constexpr uint32_t collision_block = 128;

enum ParticleClass : uint32_t { air_class = 0, he_class = 1, soil_class = 2, sph_class = 3 };

struct Signs {
  int32_t x, y, z;
};

// K: the classes present (0 several, 1 gas only, 2 soil only, 3 SPH-type
// only); a single-class instance compiles only its own pair rule.
template <uint32_t Block, int32_t K>
__global__ void kernel_collision(const uint32_t* inactive, int32_t* pair_list, int32_t* partner,
                                 uint32_t* list_full, const Vec4* sorted_positions,
                                 const Vec4* sorted_velocities, const uint32_t* index,
                                 const uint32_t* cell_start, const uint32_t* cell_end, Signs signs,
                                 ParticleGridParams g, uint64_t n, uint64_t slots, float window) {
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (i >= n) return;
  const uint32_t k = index[i];
  if (inactive[k] != 0) return;
  const uint32_t class_i = particle_class_of(g, k);
  const bool gas_i = class_i <= he_class;
  const Vec4 p = sorted_positions[i];
  const Vec4 v = sorted_velocities[i];
  const float h_i = class_i == sph_class
                        ? sph_smoothing_length(g, static_cast<uint32_t>(k - g.class_start[3]))
                        : 0.0f;
  const int32_t c[3] = {particle_cell_coordinate(g, p.x, 0), particle_cell_coordinate(g, p.y, 1),
                        particle_cell_coordinate(g, p.z, 2)};
  const int32_t dims[3] = {static_cast<int32_t>(g.grid_dims[0]),
                           static_cast<int32_t>(g.grid_dims[1]),
                           static_cast<int32_t>(g.grid_dims[2])};
  float best_time = 1e20f, best_distance = 1e20f;
  int32_t chosen = -1;
  bool overlap = false;
  uint64_t m = 0;
  // A neighbour for which the list has no slot left is dropped and counted
  // (list_full); the cells after it are still read for that count only.
  bool dropped = false;
  for (int32_t dz = -1; dz <= 1; ++dz)
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if (slots == 0 || dropped) continue;
        // Partners are searched only in the cells entered with room left.
        const bool searching = m < slots;
        const int32_t cell[3] = {c[0] + dx * signs.x, c[1] + dy * signs.y, c[2] + dz * signs.z};
        bool edge = false;
        for (int32_t a = 0; a < 3; ++a) edge = edge || cell[a] == -1 || cell[a] == dims[a];
        if (edge) continue;
        const uint32_t hash = ((static_cast<uint32_t>(cell[2]) % g.grid_dims[2]) * g.grid_dims[1] +
                               static_cast<uint32_t>(cell[1]) % g.grid_dims[1]) *
                                  g.grid_dims[0] +
                              static_cast<uint32_t>(cell[0]) % g.grid_dims[0];
        const uint32_t s = cell_start[hash], e = cell_end[hash];
        if (s == 4294967295u || s >= e) continue;
        for (uint32_t j = s; j < e; ++j) {
          if (j == i) continue;
          const uint32_t q = index[j];
          const uint32_t class_j = particle_class_of(g, q);
          const bool gas_j = class_j <= he_class;
          const Vec4 pj = sorted_positions[j];
          const float d[3] = {pj.x - p.x, pj.y - p.y, pj.z - p.z};
          const float dist = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
          bool listed = false;
          if ((K == 0 || K == 2) && class_i == soil_class && class_j == soil_class) {
            listed = dist < p.w + pj.w;
          } else if ((K == 0 || K == 3) && class_i == sph_class && class_j == sph_class) {
            // Every pair within the larger smoothing length (the densities
            // take the later particle's), and those that were within it
            // before the last move (the density of the earlier positions):
            // the last step is less than twice the window.
            const float h_j = sph_smoothing_length(g, static_cast<uint32_t>(q - g.class_start[3]));
            const Vec4 vj = sorted_velocities[j];
            const float dv[3] = {vj.x - v.x, vj.y - v.y, vj.z - v.z};
            const float speed = sqrtf(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
            listed = dist < fmaxf(h_i, h_j) + 2.0f * window * speed;
          } else if (K == 0 || K == 1) {
            if (!searching) continue;
            // A partner's velocity counts only in a pair with a gas particle.
            const Vec4 vj = gas_i || gas_j ? sorted_velocities[j] : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
            const float dv[3] = {vj.x - v.x, vj.y - v.y, vj.z - v.z};
            const float approach = d[0] * dv[0] + d[1] * dv[1] + d[2] * dv[2];
            // Two gas particles meet by their time of impact whether air or
            // high explosive, as on the host: held to overlaps, air and
            // products passed through each other within a step, and the
            // charge gave the air some 35 % less of its energy.
            if (gas_i && gas_j) {
              if (overlap) continue;
              const float t =
                  time_of_impact(d[0], d[1], d[2], dv[0], dv[1], dv[2], dist, p.w + pj.w);
              if (t >= 0.0f && t <= window && t <= best_time && approach < 0.0f) {
                chosen = static_cast<int32_t>(q);
                best_time = t;
              }
            } else {
              const float r = pair_contact_radius(gas_i, p.w, gas_j, pj.w);
              if (dist < r && dist < best_distance && approach < 0.0f) {
                chosen = static_cast<int32_t>(q);
                best_distance = dist;
                best_time = 0.0f;
                overlap = true;
              }
            }
            continue;
          }
          if (!listed) continue;
          if (m >= slots) {
            list_full[k] = 1;
            dropped = true;
            break;
          }
          pair_list[m * n + k] = static_cast<int32_t>(q);
          ++m;
        }
      }
  if (chosen != -1) partner[k] = chosen;
}

}  // namespace particles

void launch_collision(const uint32_t* inactive, int32_t* pair_list, int32_t* partner,
                      uint32_t* list_full, const uint32_t* cell_start, const uint32_t* cell_end,
                      const particles::Vec4* sorted_positions,
                      const particles::Vec4* sorted_velocities, const uint32_t* index, uint64_t n,
                      uint64_t slots, const int32_t signs[3],
                      const particles::ParticleGridParams& grid, float time_window,
                      cudaStream_t stream) {
  if (n == 0) return;
  using particles::collision_block;
  const uint64_t gas = grid.class_count[0] + grid.class_count[1], soil = grid.class_count[2],
                 sph = grid.class_count[3];
  const particles::Signs s{signs[0], signs[1], signs[2]};
  const uint64_t blocks = blocks_for(n, collision_block);
  const auto launch = [&](auto kernel_constant) {
    launch_checked<particles::kernel_collision<collision_block, decltype(kernel_constant)::value>>(
        "kernel_collision", __FILE__, __LINE__, blocks, collision_block, stream, inactive,
        pair_list, partner, list_full, sorted_positions, sorted_velocities, index, cell_start,
        cell_end, s, grid, n, slots, time_window);
  };
  if (gas > 0 && soil == 0 && sph == 0)
    launch(std::integral_constant<int32_t, 1>{});
  else if (soil > 0 && gas == 0 && sph == 0)
    launch(std::integral_constant<int32_t, 2>{});
  else if (sph > 0 && gas == 0 && soil == 0)
    launch(std::integral_constant<int32_t, 3>{});
  else
    launch(std::integral_constant<int32_t, 0>{});
}
