// A corner node list padded with zeros to an element's full node count, as
// element records leave the higher-order nodes a mesh generator fills in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corner_lists {

inline std::vector<int32_t> with_zeros(std::vector<int32_t> corners, size_t total) {
  corners.resize(total, 0);
  return corners;
}

}  // namespace corner_lists
