// What the device particle step takes from the hand-over of the particle
// domain: the particles of each class, the SPH-type groups (at most ten on
// the device) and the real values of the curves it copies.
#pragma once

#include <cstdint>

// The device holds the groups of at most this many SPH-type sub-domains.
inline constexpr int32_t max_device_sph_groups = 10;

// Particles of the four classes (air, high explosive, soil, SPH-type) and
// the first storage index of each, from the sub-domain records (ten
// integers each: the 2nd the class code, the 3rd the particle count). Codes
// below 2000 are air, below 3000 high explosive, below 4000 soil, below
// 5000 SPH-type; a record of code 5000 or more holds no particles.
struct ParticleClassCounts {
  uint64_t count[4] = {0, 0, 0, 0};
  uint64_t start[4] = {0, 0, 0, 0};
  int32_t sph_groups = 0;  // SPH-type sub-domain records
};
ParticleClassCounts particle_class_counts(const int32_t* subdomains, int32_t records);

// Stops the run (exit 1) with a message when the domain has more SPH-type
// sub-domains than the device takes.
void check_device_sph_groups(const ParticleClassCounts& counts);

// Real values of the curve table: two for each pair up to the largest last
// pair (3rd integer of each ten-integer record) over all records; 0
// without curves.
uint64_t particle_curve_real_count(const int32_t* curve_ints, int32_t curves);
