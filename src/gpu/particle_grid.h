// The hash grid of the device particle step: its cell capacity, the grid
// over a box (cell edge from the particle sizes, cell count bounded by the
// capacity) and the dynamic grid test that fits the grid to the active
// particles while they fill little of the domain.
#pragma once

#include <cstdint>

// Cell entries of the device cell arrays: one cell a particle (ten with
// high explosive, whose products spread), and never fewer than three, so
// that one grid cell and the overflow cell of the inactive particles
// always fit.
uint64_t particle_cell_capacity(uint64_t particles, bool high_explosive);

// What the grid depends on besides the box.
struct ParticleGridSizes {
  float max_smoothing_length = 0.0f;  // largest h of the SPH-type groups
  float max_radius = 0.0f;            // largest particle radius
  bool gas = false, soil = false, sph = false;
  uint64_t cell_capacity = 3;
};

struct ParticleGridShape {
  float lo[3] = {}, hi[3] = {};
  float extent[3] = {};
  float cell[3] = {};
  uint32_t dims[3] = {1, 1, 1};
  float grid_volume = 0.0f;
};

// The grid over box (x0, y0, z0, x1, y1, z1): widened on every side by
// max(h / 2, radius) with soil or SPH-type particles; cell edge h for
// SPH-type particles alone, else max(h, 2 radius); at least one cell an
// axis and at most cell_capacity - 2 cells in all (the edge recomputed
// from the volume, then the largest axis counts reduced together).
ParticleGridShape make_particle_grid(const float box[6], const ParticleGridSizes& sizes);

// The dynamic grid test over the active particles' bounding box (lo, hi):
// false when it is not inside the domain box, or when the grid over it
// takes more than 60 % of the domain's volume; the grid over it is left in
// shape when the box lies inside.
bool particle_grid_fits(const float domain_box[6], const float lo[3], const float hi[3],
                        const ParticleGridSizes& sizes, ParticleGridShape& shape);
