// Sorting of the solid elements into their families: each element gets its
// internal index within its requested family (elements of a family ordered
// by internal part index, within a part by ascending user ID), its node list
// in internal node indices, its part index and the start of its history
// block. The keyword records stay as they are; the element maps learn the
// internal indices.
#pragma once

#include <cstdint>

struct FamilySortResult {
  // History values per family code 1..9 (entry 0 unused), summed in 64 bits.
  int64_t history_total[10] = {};
  // Largest user part ID named by a solid element.
  int32_t max_part_id = 0;
};

// Fills ip_<f>_i2u, ip_<f>_node, ip_<f>_pid and ip_<f>_lochis of the nine
// families (created by the caller from the recounted element_count) and
// fields 1 and 2 of ip_element_u2i; recounts element_count. An unknown part
// is message 1 (in a pre-processing run reported without a stop, the element
// filed under part 1); an unknown node message 16 under the keyword. A
// family whose history would not fit the 32-bit block starts stops the run.
FamilySortResult sort_elements_by_family();

// The largest history a family may hold: block starts are 32-bit.
inline constexpr int64_t max_family_history = 2147483647;
