// Binning of the discrete particles on the device: the grid record of the
// particle kernels (the unit's device constant, uploaded with every hash
// launch), the cell hash of every particle and, after the sort of the
// hashes, the start and end of every occupied cell with the positions and
// velocities gathered into sorted order.
//
// Particles are stored class after class: air, high explosive, soil,
// SPH-type; the class of a particle follows from its storage index and
// class_start. Positions are (x, y, z, radius), velocities (vx, vy, vz,
// mass).
#pragma once

#include <cstdint>

#include "gpu/kernels/contact_geometry.h"
#include "platform/device_api.h"

namespace particles {

using contact::Vec4;

// One SPH-type sub-domain of the grid record: its first local index (storage
// index less class_start[3]) and eight 4-byte values, the seventh the
// smoothing length h.
struct SphDomainRecord {
  uint32_t first_index;
  uint32_t material_type;
  float rho0;
  float fluid_value;
  float shear_value;
  float bulk_value;
  float signal_speed;
  float h;
  float spacing;
};
static_assert(sizeof(SphDomainRecord) == 36, "a sub-domain record is nine 4-byte fields");

inline constexpr int32_t max_sph_domains = 10;

// The grid record of the particle kernels. Face codes in the order x-low,
// y-low, z-low, x-high, y-high, z-high; 1 is a reflecting face, any other
// value an open one.
struct ParticleGridParams {
  float grid_lo[3];
  float grid_hi[3];
  float box_lo[3];
  float box_hi[3];
  float cell_size[3];
  float grid_extent[3];
  uint32_t grid_dims[3];
  int32_t wall_code[6];
  uint64_t class_start[4];
  uint64_t class_count[4];
  uint64_t sph_domain_count;
  float cell_volume;
  float soil_extra[4];
  uint32_t vel_mix_flag;
  SphDomainRecord sph_domains[max_sph_domains];
};

// Cell coordinate of a position along one axis: floor of the distance from
// the grid's lower corner over the cell edge, converted with saturation.
__host__ __device__ inline int32_t particle_cell_coordinate(const ParticleGridParams& g, float p,
                                                            int32_t axis) {
  return contact::saturating_int(floorf((p - g.grid_lo[axis]) / g.cell_size[axis]));
}

// The cell of an active particle: each coordinate folded into its axis as an
// unsigned remainder (a particle outside the grid lands in some cell).
__host__ __device__ inline uint32_t particle_cell_hash(const ParticleGridParams& g, float x,
                                                       float y, float z) {
  const uint32_t cx = static_cast<uint32_t>(particle_cell_coordinate(g, x, 0)) % g.grid_dims[0];
  const uint32_t cy = static_cast<uint32_t>(particle_cell_coordinate(g, y, 1)) % g.grid_dims[1];
  const uint32_t cz = static_cast<uint32_t>(particle_cell_coordinate(g, z, 2)) % g.grid_dims[2];
  return (cz * g.grid_dims[1] + cy) * g.grid_dims[0] + cx;
}

// The class of storage index k: 0 air, 1 high explosive, 2 soil, 3
// SPH-type; classes 0 and 1 are the gas.
__host__ __device__ inline uint32_t particle_class_of(const ParticleGridParams& g, uint64_t k) {
  return k < g.class_start[1] ? 0u : k < g.class_start[2] ? 1u : k < g.class_start[3] ? 2u : 3u;
}

// The cell of the inactive particles: two past the last cell of the grid.
__host__ __device__ inline uint32_t particle_overflow_cell(const ParticleGridParams& g) {
  return g.grid_dims[0] * g.grid_dims[1] * g.grid_dims[2] + 1;
}

}  // namespace particles

// Uploads the grid record to the unit's constant on the stream, then writes
// hash[i] (the cell of particle i, the overflow cell when inactive) and
// index[i] = i.
void launch_calculate_hash(uint32_t* hash, uint32_t* index, const particles::Vec4* positions,
                           const uint32_t* inactive, const particles::ParticleGridParams& grid,
                           uint64_t n, cudaStream_t stream);

// After the sort of (hash, index) by hash: start and end (one past the last)
// sorted place of every occupied cell, the cell arrays cleared beforehand
// by the caller; positions and velocities gathered into sorted order.
void launch_reorder_cell_start(uint32_t* cell_start, uint32_t* cell_end,
                               particles::Vec4* sorted_positions,
                               particles::Vec4* sorted_velocities, const uint32_t* hash,
                               const uint32_t* index, const particles::Vec4* positions,
                               const particles::Vec4* velocities, uint64_t n,
                               uint64_t cell_capacity, cudaStream_t stream);
