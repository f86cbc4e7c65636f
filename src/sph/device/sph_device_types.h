// What the SPH fluid kernels and their host module share: the four-float
// particle record, the grid block of a step, the particle states and the
// small helpers every kernel uses. Compiles as device code and as host
// code alike.
//
// Particle records are four floats: a position holds x, y, z and the
// particle's smoothing length; a velocity vx, vy, vz and the mass; a force
// fx, fy, fz and the fourth value (mass times density rate).
#pragma once

#include <cmath>
#include <cstdint>

#include "gpu/kernels/contact_geometry.h"
#include "platform/device_code.h"
#include "sph/sph_prop_slots.h"

// The four-float record of the device kernels (the contact kernels' own).
using SphVec4 = contact::Vec4;

// Particle states as the host's failure flags carry them. A particle the
// module removes by the speed limit gets its own value (removed_by_module),
// which the host's domain check leaves alone; kernels treat it as removed.
enum SphParticleState : uint32_t {
  sph_state_active = 0,
  sph_state_removed = 1,
  sph_state_emitter_held = 2,
  sph_state_removed_by_module = 3,
};

// The grid of a step and the reference values of property set 1 (76 bytes,
// the constant block of the neighbour kernels).
struct SphGridParams {
  float grid_origin[3];
  float cell_size[3];
  float grid_extent[3];
  uint32_t grid_cells[3];
  float ref_sound_speed;
  float rho0;
  float fluid_param_5;
  float viscosity;
  float pressure_cutoff;
  float visc_alpha;
  float visc_beta;
};
static_assert(sizeof(SphGridParams) == 76, "the grid block is nineteen 4-byte fields");

// The water entry lab's block (144 bytes, the constant block of its unit):
// the grid block's nineteen fields in their places, then the basin. Slots
// named are those of property set 1.
struct SphWaterEntryParams {
  SphGridParams grid;
  float ref_sound_speed_copy;  // sqrt(slot 1 / slot 0) again
  float const_12;              // 12
  float const_6;               // 6
  float layer_spacing;         // the current cell size / 5.2
  float unused_24;
  float basin_x_min;           // slot 10
  float basin_x_max;           // slot 13
  float basin_y_min;           // slot 11
  float basin_y_max;           // slot 14
  float basin_z_min;           // slot 12
  float basin_z_max;           // slot 15
  float face_code_x_min;       // slots 16 to 21
  float face_code_x_max;
  float face_code_y_min;
  float face_code_y_max;
  float face_code_z_min;
  float face_code_z_max;
};
static_assert(sizeof(SphWaterEntryParams) == 144, "the water entry block is thirty-six 4-byte fields");

inline constexpr uint32_t sph_block_size = 256;
// The step estimate that stands for no limit, and the smallest one taken.
inline constexpr float sph_no_step_limit = 1e15f;
inline constexpr float sph_smallest_step = 2e-15f;

__host__ __device__ inline bool sph_is_removed(uint32_t state) {
  return state == sph_state_removed || state == sph_state_removed_by_module;
}

__device__ inline uint32_t sph_thread_index() { return blockIdx.x * blockDim.x + threadIdx.x; }

// Cell coordinate of a position along one axis of the grid; far outside
// the grid (or not a number) it saturates as the device converts it.
__host__ __device__ inline int32_t sph_cell_coordinate(float position, float origin, float cell) {
  return contact::saturating_int(floorf((position - origin) / cell));
}

// Cell index of cell coordinates (as unsigned numbers, so that a negative
// coordinate wraps), each reduced modulo its axis count. Plain 32-bit
// products: the automatic cell table may exceed 2^24 cells.
__host__ __device__ inline uint32_t sph_cell_index(uint32_t cx, uint32_t cy, uint32_t cz, const SphGridParams& g) {
  const uint32_t x = cx % g.grid_cells[0];
  const uint32_t y = cy % g.grid_cells[1];
  const uint32_t z = cz % g.grid_cells[2];
  return (z * g.grid_cells[1] + y) * g.grid_cells[0] + x;
}

// The row of a particle's property set (1-based set index).
__host__ __device__ inline const float* sph_set_row(const float* property_table, uint32_t set) {
  return property_table + static_cast<uint64_t>(set - 1) * sph_prop_width;
}

__host__ __device__ inline bool sph_is_nan(float value) { return !(value == value); }
