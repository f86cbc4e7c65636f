/*
 * Summarises the model by part, by scanning the part number stored with each element. The volume
 * and the count share the visitor for_each_solid_of_part, whereas the emptiness test has its own
 * loops so that it can stop at the first hit and include shells. The rigid flags live in one table
 * shared by all callers.
 */
#include "database/element_relations.h"

#include "state/material_type_codes.h"
#include "state/setup_counts.h"
#include <algorithm>
#include <vector>

namespace {

// Owned here; rigid_parts hands out a bare pointer into it. A later call rewrites the flags and,
// if the table grows, may move them, so a RigidParts should not be kept across calls.
std::vector<uint8_t> rigid_part_table;

}  // namespace

RigidParts rigid_parts() {
  const size_t size = static_cast<size_t>(std::max(n_parts, 0)) + 1;
  if (rigid_part_table.size() < size) rigid_part_table.resize(size);
  bool any = false;
  rigid_part_table[0] = 0;
  for (int32_t part = 1; part <= n_parts; ++part) {
    const int32_t material = part_material(part);
    // The material is tested first because 0 would index before the first entry of the type table.
    const bool rigid = material > 0 && material_type_of(material) == material_type_rigid;
    rigid_part_table[part] = rigid ? 1 : 0;
    any = any || rigid;
  }
  return RigidParts{rigid_part_table.data(), any};
}

int32_t part_is_empty(int32_t part) {
  for (int32_t f = 1; f <= 9; ++f) {
    const int64_t pid = *family_segments[f].pid;
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      if (ia[pid + e - 1] == part) return 0;
    }
  }
  for (int32_t e = 1; e <= n_shells; ++e) {
    if (ia[ip_shell_pid + e - 1] == part) return 0;
  }
  return 1;
}

double part_volume(int32_t part) {
  double sum = 0.0;
  for_each_solid_of_part(part, [&sum](int32_t f, int32_t e) {
    const int32_t p = points_per_element[f];
    const int64_t block = *family_segments[f].volume + static_cast<int64_t>(e - 1) * p;
    for (int32_t i = 0; i < p; ++i) sum += ra[block + i];
  });
  return sum;
}

int32_t part_element_count(int32_t part) {
  int32_t count = 0;
  for_each_solid_of_part(part, [&count](int32_t, int32_t) { ++count; });
  return count;
}
