// The element results of one class in a result state: tensors (block 1010),
// history and derived scalars (block 1008), the class's range records per
// part (element quantities, and nodal quantities over the nodes of the
// class's elements), the failed elements and, with node splitting, the
// current connectivity.
#pragma once

#include <cstdint>

#include "output/result_state.h"

// Bytes of element values formed at a time and handed to the file before
// the next ones: a state's element blocks are never whole in memory.
inline int64_t result_piece_bytes = int64_t{4} << 20;

// Output points per element: the reduced count (first points of each
// element) when the header's reduced-point flag is set, else all points.
int32_t result_output_points(int32_t family, int32_t header_flags);

// T = R S R^T in single precision for the symmetric tensor s (xx, yy, zz,
// xy, yz, zx) and the rotation r stored column by column; T_zz keeps the
// trace.
void rotate_ip_tensor(const float s[6], const double r[9], float t[6]);

// Writes the blocks of one class and adds its range records.
void write_element_class_results(ResultWriter& writer, RangeSlots& slots,
                                 const ResultElementClass& element_class, int32_t state_index,
                                 float time_step);
