// Generator A of the particle method: a counter-based uniform generator.
//
// A draw is a pure function of four integers: the run's seed (the deck
// parameter "seed"), the purpose of the stream, the index within that
// stream (a sampling block, a particle, a slot) and the number of the draw
// within the index. The key is mixed by three rounds of the splitmix64
// finaliser and the top 24 bits of the result give a single-precision
// value k / 2^24 in [0, 1). Because no state is carried from one draw to the
// next, a loop over particles or sample blocks can run on any number of
// threads and still give the same values in the same places: the same deck
// and seed give the same particles, and another seed gives others.
#pragma once

#include <cstdint>

enum class RandomPurpose : uint32_t {
  volume_sampling = 1,     // sub-domain volumes: one index per block of points
  thermal_velocity = 2,    // thermal velocities: one index per particle
  erosion_kick = 3,        // particle erosion: one index per slot
};

// Uniform single-precision value in [0, 1).
float uniform_draw(int64_t seed, RandomPurpose purpose, uint64_t index, uint32_t draw);
