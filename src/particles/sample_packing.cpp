/*
 * Fills the constant sphere table from an included data file and computes the spheres' total
 * volume.
 */
#include "particles/sample_packing.h"

#include <numbers>

const SampleSphere particle_sample[sample_sphere_count] = {
#include "particles/sample_packing_data.inc"
};

double sample_packing_fill() {
  double sum = 0.0;
  for (const SampleSphere& s : particle_sample) sum += s.radius * s.radius * s.radius;
  return 4.0 * std::numbers::pi / 3.0 * sum;
}
