/*
 * Folds seed and purpose, then index, then draw into one hash, each round mixing the last.
 */
#include "particles/particle_random.h"

namespace {

constexpr uint64_t golden = 0x9E3779B97F4A7C15ULL;

uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

float uniform_draw(int64_t seed, RandomPurpose purpose, uint64_t index, uint32_t draw) {
  uint64_t z = mix(static_cast<uint64_t>(seed) * golden + static_cast<uint64_t>(purpose));
  z = mix(z ^ (index * golden + 0x632BE59BD9B4E019ULL));
  z = mix(z + (static_cast<uint64_t>(draw) + 1) * golden);
  // A float holds 24 bits exactly, so the largest result is 1 - 2^-24, never rounded to 1.
  return static_cast<float>(z >> 40) * 0x1.0p-24f;
}
