// Sub-domain records of a particle domain for the tests of the device
// particle step: ten integers a record, the 2nd the class code and the 3rd
// the particle count.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

inline std::vector<int32_t> particle_subdomain_records(
    const std::vector<std::pair<int32_t, int32_t>>& code_and_count) {
  std::vector<int32_t> records;
  for (const auto& [code, count] : code_and_count) {
    std::vector<int32_t> r(10, 0);
    r[1] = code;
    r[2] = count;
    records.insert(records.end(), r.begin(), r.end());
  }
  return records;
}
