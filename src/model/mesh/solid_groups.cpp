/*
 * Splits each family's elements into runs of one part by comparing neighbours. The counts from a
 * mode 1 call give the table size needed before mode 2 writes it.
 */
#include "model/mesh/solid_groups.h"

#include <algorithm>

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"

void build_solid_groups(int32_t mode) {
  std::fill(std::begin(n_element_groups), std::end(n_element_groups), 0);
  for (int32_t f = 1; f <= 9; ++f) {
    const int64_t pid = *family_segments[f].pid;
    int32_t previous = 0, groups = 0;
    for (int32_t k = 1; k <= element_count[f]; ++k) {
      const int32_t part = ia[pid + k - 1];
      // Parts 1, 1, 0, 1, 2 give groups starting at 1 and 5; the closing entry is 6.
      if (part == 0 || part == previous) continue;
      previous = part;
      ++groups;
      if (mode == 2) ia[ip_solid_group + solid_group_entry(f, groups)] = k;
    }
    n_element_groups[f] = groups;
    if (mode == 2) ia[ip_solid_group + solid_group_entry(f, groups + 1)] = element_count[f] + 1;
  }
  if (mode != 2) return;
  // A family without groups, and the tenth row, hold only the first column.
  for (int32_t row = 1; row <= 10; ++row) ia[ip_solid_group + solid_group_entry(row, 1)] = 1;
}

int32_t largest_solid_group_count() {
  return *std::max_element(std::begin(n_element_groups), std::end(n_element_groups));
}
