// Solid element groups: after the sort by family the elements of each family
// lie in part order, and a group is a maximal run of consecutive elements of
// one part. Element phases that work part by part loop over the groups.
//
// ip_solid_group is a table of ten rows (family codes 1..9, row 10 unused
// but for its first column) stored column after column: entry (f, j) is
// ia[ip_solid_group + 10 (j - 1) + f - 1], the first internal index of
// group j of family f; entry (f, count + 1) is element_count(f) + 1.
#pragma once

#include <cstdint>

#include "state/setup_counts.h"  // n_element_groups, the groups per family


// Mode 1 counts the groups into n_element_groups; mode 2 also fills
// ip_solid_group, which the caller sized to 10 x (largest count + 1). An
// element of part index 0 belongs to no group and does not end one.
void build_solid_groups(int32_t mode);

// The largest of the nine group counts.
int32_t largest_solid_group_count();

// Start of group j (1..count + 1) of family f, after mode 2.
inline int64_t solid_group_entry(int32_t family, int32_t j) {
  return 10 * int64_t{j - 1} + family - 1;
}
