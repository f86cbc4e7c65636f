/*
 * Reduces the integer records of the particle domain to the sizes the device step needs, and stops
 * the run when there are too many SPH-type groups.
 */
#include "gpu/particle_setup.h"

#include <algorithm>
#include <cstdio>

#include "state/run_control.h"

ParticleClassCounts particle_class_counts(const int32_t* subdomains, int32_t records) {
  ParticleClassCounts c;
  for (int32_t r = 0; r < records; ++r) {
    const int32_t code = subdomains[10 * r + 1];
    // A negative count is taken as zero.
    const int64_t particles = std::max(0, subdomains[10 * r + 2]);
    if (code >= 5000) continue;
    const int32_t kind = code < 2000 ? 0 : code < 3000 ? 1 : code < 4000 ? 2 : 3;
    c.count[kind] += static_cast<uint64_t>(particles);
    // Counted even when the record has no particles.
    if (kind == 3) ++c.sph_groups;
  }
  // Counts 5, 0, 3, 2 give starts 0, 5, 5, 8.
  for (int32_t k = 1; k < 4; ++k) c.start[k] = c.start[k - 1] + c.count[k - 1];
  return c;
}

void check_device_sph_groups(const ParticleClassCounts& counts) {
  if (counts.sph_groups <= max_device_sph_groups) return;
  std::fprintf(stderr,
               " Error: the particle domain has %d SPH-type sub-domains; the particle step on the "
               "GPU (*GPU) takes "
               "at most %d.\n",
               counts.sph_groups, max_device_sph_groups);
  std::fflush(stderr);
  exit_program(1);
}

uint64_t particle_curve_real_count(const int32_t* curve_ints, int32_t curves) {
  int64_t pairs = 0;
  // The largest last pair counts, not the sum: 7 and 12 give 24 values.
  for (int32_t k = 0; k < curves; ++k) pairs = std::max<int64_t>(pairs, curve_ints[10 * k + 2]);
  return static_cast<uint64_t>(2 * pairs);
}
