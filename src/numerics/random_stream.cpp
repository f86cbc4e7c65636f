/*
 * Holds one linear congruential generator for the whole run and turns its integers into floats, so
 * results depend on the order of draws across callers.
 */
#include "numerics/random_stream.h"

#include <cmath>
#include <random>
#include <sstream>

#include "numerics/expression/parameters.h"

namespace {

std::minstd_rand generator(1);

}  // namespace

void random_seed_once() {
  if (random_seeded != 0) return;
  random_seeded = 1;
  const int32_t n = find_parameter("seed");
  const double seed = n != 0 ? parameter_table.value[parameter_position(n, 1)] : 1.0;
  random_reseed(static_cast<int32_t>(std::lround(seed)));
}

void random_reseed(int32_t seed) {
  generator.seed(static_cast<std::minstd_rand::result_type>(seed <= 0 ? 1 : seed));
}

float random_draw() {
  const double x = static_cast<double>(generator() - std::minstd_rand::min()) /
                   static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min() + 1);
  // The largest quotient, 2147483645/2147483646, rounds to 1.0f as a float; the step down keeps 1
  // excluded.
  const float f = static_cast<float>(x);
  return f < 1.0f ? f : std::nextafter(1.0f, 0.0f);
}

std::string random_generator_state() {
  std::ostringstream text;
  text << generator;
  return text.str();
}

bool random_generator_restore(const std::string& state) {
  std::istringstream text(state);
  // Parsing into a local leaves the running stream untouched when the text is malformed.
  std::minstd_rand restored;
  text >> restored;
  if (text.fail()) return false;
  generator = restored;
  return true;
}
