// The sample packing: 10,000 non-overlapping spheres in the unit cube that
// also clear the copies of the packing in the neighbouring cubes, so that
// cells of one size tile any box with one dense packing. Radii between
// 0.02394 and 0.02567 (the first 0.024485), centres in [0, 1) (the first
// at (0.0471, 0.1410, 0.7730)). Generated once by
// tools/sample-packing/generate.cpp; the table is constant data.
#pragma once

#include <cstdint>

inline constexpr int32_t sample_sphere_count = 10000;

struct SampleSphere {
  double radius, x, y, z;
};

extern const SampleSphere particle_sample[sample_sphere_count];

// Share of the cube that the spheres fill: (4 pi / 3) times the sum of the
// cubed radii.
double sample_packing_fill();
