// Which degrees of freedom of a rigid body a node selection fixes: a
// translational constraint held at several points of a body also stops it
// from turning about the axes that the spread of the points can resist.
#pragma once

#include <cstdint>
#include <span>

// For rigid body `body` (1-based) with node lists body_ptr/body_nodes
// (body b owns entries body_ptr[b-1] .. body_ptr[b]-1 of body_nodes, both
// 1-based, nodes as internal indices), coordinates three per node (node k at
// 3(k-1)) and the selection (node k at selection[k-1], 1 selected):
// covered = 1 when two or more of its nodes are selected, with flags[0..5]
// the fixed degrees of freedom (translation x, y, z, rotation about x, y,
// z) from the two constraint codes and the shape of the selected group. A
// body with one selected node is not covered; that node's mark becomes 2.
void rigid_body_constraint_flags(std::span<const int32_t> body_ptr,
                                 std::span<const int32_t> body_nodes,
                                 std::span<const double> coords, std::span<int32_t> selection,
                                 int32_t translational_code, int32_t rotational_code,
                                 int32_t body, int32_t flags[6], int32_t& covered);
