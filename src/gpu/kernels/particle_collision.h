// The collision search of the device particle step: for every active
// particle, over the 27 cells around it (visited in the step's sweep
// direction), its contact list (soil grains that overlap it, SPH-type
// particles nearer than the larger of the two smoothing lengths, or nearer
// by what they close over twice the window) and at most
// one collision partner (the gas particle, air or high explosive, it meets
// first within the time window, or the nearest grain or SPH-type particle
// a gas particle overlaps while approaching, and the other way round).
#pragma once

#include <cstdint>

#include "gpu/kernels/particle_binning.h"
#include "platform/device_api.h"

namespace particles {

// The smoothing length of SPH-type particle `local` (storage index less
// class_start[3]): its sub-domain is the last record whose first index is
// not above it.
__host__ __device__ inline float sph_smoothing_length(const ParticleGridParams& g, uint32_t local) {
  const uint64_t count =
      g.sph_domain_count < max_sph_domains ? g.sph_domain_count : max_sph_domains;
  if (count < 2) return g.sph_domains[0].h;
  for (uint64_t r = 1; r < count; ++r)
    if (g.sph_domains[r].first_index > local) return g.sph_domains[r - 1].h;
  return g.sph_domains[count - 1].h;
}

// Contact radius of a pair of different classes: a gas particle's radius
// against a grain or SPH-type particle is capped at half of that one's.
__host__ __device__ inline float pair_contact_radius(bool gas_i, float r_i, bool gas_j, float r_j) {
  if (gas_i && !gas_j) return r_j + fminf(0.5f * r_j, 3.0f * r_i);
  if (!gas_i && gas_j) return r_i + fminf(0.5f * r_i, 3.0f * r_j);
  return r_i + r_j;
}

// Time of impact of two particles at distance vector d, relative velocity
// dv, contact radius r: 0 when they overlap, -1 when they do not meet.
__host__ __device__ inline float time_of_impact(float dx, float dy, float dz, float vx, float vy,
                                                float vz, float dist, float r) {
  if (dist < r) return 0.0f;
  const float a = vx * vx + vy * vy + vz * vz;
  if (a == 0.0f) return -1.0f;
  const float c = (dist * dist - r * r) / a;
  const float b = (dx * vx + dy * vy + dz * vz) / a;
  return b * b > c ? -b - sqrtf(b * b - c) : -1.0f;
}

}  // namespace particles

// The search over the binning's sorted copies. pair_list (slots x n, slot s
// of particle k at s n + k) and partner (n) are -1 on entry; list_full[k]
// (n, cleared by the caller) becomes 1 when particle k met a neighbour for
// which its list had no slot left. signs: the sweep direction of the step.
void launch_collision(const uint32_t* inactive, int32_t* pair_list, int32_t* partner,
                      uint32_t* list_full, const uint32_t* cell_start, const uint32_t* cell_end,
                      const particles::Vec4* sorted_positions,
                      const particles::Vec4* sorted_velocities, const uint32_t* index, uint64_t n,
                      uint64_t slots, const int32_t signs[3],
                      const particles::ParticleGridParams& grid, float time_window,
                      cudaStream_t stream);
