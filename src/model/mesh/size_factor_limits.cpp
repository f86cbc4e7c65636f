#include "model/mesh/size_factor_limits.h"

#include <algorithm>

#include "database/face_queries.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "elements/element_kernels.h"
#include "model/mesh/element_layout.h"

namespace {

using element_kernels::phase_segments;

constexpr double free_element_factor = 0.75;

// Corner nodes of no other element from which a family's elements count as
// free: tetrahedra 3, hexahedra 5, prisms 4.
constexpr int32_t free_corner_threshold[10] = {0, 3, 5, 3, 5, 3, 5, 4, 4, 4};

}  // namespace

void limit_element_size_factor(int32_t element, int32_t family, double factor) {
  const int32_t width = size_factor_width[family];
  double& stored = ra[*phase_segments[family].size_sf + int64_t{width} * element - 1];
  const double current = stored == 0.0 ? 1.0 : stored;
  stored = std::min(current, factor);
}

void limit_free_element_size_factors() {
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t k = 1; k <= element_count[f]; ++k) {
      const bool free = element_unshared_node_count(k, f) >= free_corner_threshold[f];
      limit_element_size_factor(k, f, free ? free_element_factor : 1.0);
    }
  }
}
