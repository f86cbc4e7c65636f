#include "particles/particle_support.h"

#include <cmath>

#include "numerics/expression/parameters.h"

int64_t particle_seed() {
  const int32_t n = find_parameter("seed");
  const double seed = n != 0 ? parameter_table.value[parameter_position(n, 1)] : 1.0;
  return static_cast<int64_t>(std::round(seed));
}
