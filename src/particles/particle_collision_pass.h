// Grid indices shared by the particle phases, and the pieces of the gas
// collision pass (defined in particle_collision_pass.cpp) that the phases
// of the update and their tests reach.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace particle_grid {

// trunc(u) + 1 as a bucket or cell number, kept far inside the integer
// range (a NaN counts as very low). The conversion truncates toward zero
// as trunc does, without a call.
inline int32_t truncated_index(double u) {
  if (!(u > -1e9)) return -999999999;
  if (u > 1e9) return 1000000001;
  return static_cast<int32_t>(u) + 1;
}

inline int32_t clamped_index(double u, int32_t m) {
  return std::max(std::min(truncated_index(u), m), 1);
}

}  // namespace particle_grid

// How the gas collision pass ran the searches of one update (for tests and
// benchmarks; the results never depend on it).
struct GasCollisionRecord {
  int64_t searches = 0;      // particles that searched for a partner
  int64_t speculative = 0;   // of those, answered by the search on all cores
  int64_t searched_again = 0;  // of those, searched again on the current state
  int64_t with_grains = 0;     // collisions of a gas particle with a soil grain or SPH-type particle
};

// The record of the last gas collision pass.
inline GasCollisionRecord gas_collision_record;

// Force (1) or forbid (0) the search on all cores whatever the size of the
// pass; -1 (the default) lets the size decide. Tests use it to compare the
// two ways on small sets of particles.
inline int32_t gas_collision_speculation = -1;
