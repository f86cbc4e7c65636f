/*
 * Chooses the cells of the search grid for a box and decides whether a grid over the active
 * particles is worth using. make_particle_grid() derives a cell edge from the particle sizes and
 * coarsens the grid until it fits the cell arrays; particle_grid_fits() calls it on the smaller
 * box and compares volumes.
 */
#include "gpu/particle_grid.h"

#include <algorithm>
#include <cmath>

#include "gpu/kernels/contact_geometry.h"

namespace {

uint32_t axis_cells(float extent, float edge) {
  // Rounding down keeps cells at least as wide as the edge: 10 over 3 gives 3 cells of 3.33. The
  // saturating conversion matters because a plain cast of an out-of-range float is undefined.
  const int32_t n = contact::saturating_int(std::floor(extent / edge));
  return static_cast<uint32_t>(std::max(1, n));
}

uint64_t product(const uint32_t d[3]) {
  // Widened before multiplying, as 2000 cells an axis already exceed 32 bits.
  return uint64_t{d[0]} * d[1] * d[2];
}

}  // namespace

uint64_t particle_cell_capacity(uint64_t particles, bool high_explosive) {
  return std::max<uint64_t>(3, high_explosive ? 10 * particles : particles);
}

ParticleGridShape make_particle_grid(const float box[6], const ParticleGridSizes& s) {
  ParticleGridShape g;
  for (int a = 0; a < 3; ++a) {
    // The corners may come in either order.
    g.lo[a] = std::min(box[a], box[3 + a]);
    g.hi[a] = std::max(box[a], box[3 + a]);
  }
  if (s.sph || s.soil) {
    const float pad = std::max(0.5f * s.max_smoothing_length, s.max_radius);
    for (int a = 0; a < 3; ++a) {
      g.lo[a] -= pad;
      g.hi[a] += pad;
    }
  }
  for (int a = 0; a < 3; ++a) g.extent[a] = g.hi[a] - g.lo[a];
  const float edge = s.sph && !s.gas && !s.soil
                         ? s.max_smoothing_length
                         : std::max(s.max_smoothing_length, 2.0f * s.max_radius);
  for (int a = 0; a < 3; ++a) g.dims[a] = axis_cells(g.extent[a], edge);
  // The cell arrays also hold the overflow cell of the inactive particles.
  // The limit is signed and at least 1: a capacity below 3 would otherwise
  // wrap or leave no cell.
  const uint64_t limit =
      static_cast<uint64_t>(std::max<int64_t>(1, static_cast<int64_t>(s.cell_capacity) - 2));
  if (product(g.dims) > limit) {
    const float volume_edge =
        std::cbrt(g.extent[0] * g.extent[1] * g.extent[2] / static_cast<float>(s.cell_capacity));
    for (int a = 0; a < 3; ++a)
      g.dims[a] = std::min<uint64_t>(axis_cells(g.extent[a], volume_edge), limit);
    // With capacity 1000 the limit is 998; a cube of 10 by 10 by 10 exceeds it, and the tied axes
    // all drop to 9, giving 729. The loop ends because the limit is at least 1, and no axis
    // reaches 0.
    while (product(g.dims) > limit) {
      const uint32_t largest = std::max({g.dims[0], g.dims[1], g.dims[2]});
      for (uint32_t& d : g.dims)
        if (d == largest) --d;
    }
  }
  for (int a = 0; a < 3; ++a) g.cell[a] = g.extent[a] / static_cast<float>(g.dims[a]);
  g.grid_volume = g.extent[0] * g.extent[1] * g.extent[2];
  return g;
}

bool particle_grid_fits(const float domain_box[6], const float lo[3], const float hi[3],
                        const ParticleGridSizes& sizes, ParticleGridShape& shape) {
  // The negated form also refuses NaN bounds.
  for (int a = 0; a < 3; ++a)
    if (!(lo[a] >= domain_box[a] && hi[a] <= domain_box[3 + a])) return false;
  const float box[6] = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
  shape = make_particle_grid(box, sizes);
  const float domain_volume = (domain_box[3] - domain_box[0]) * (domain_box[4] - domain_box[1]) *
                              (domain_box[5] - domain_box[2]);
  // The grid volume includes the padding: in a domain of 100, a grid of 55 is accepted and one of
  // 65 refused.
  return !(double{shape.grid_volume} > 0.6 * double{domain_volume});
}
