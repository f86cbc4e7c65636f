// Node duplication in the keyword data, before the mesh is built: every
// node shared by several elements of splitting materials (failure type,
// material parameter 81, 2 or more) gets one private copy per element
// after the first, so that a crack can later open between them. The copies
// of one input node form a split group; its records (field 1 the user node
// ID, field 4 the owner's user element ID) and the group's signed failure
// type (field 2 of its state: negative when the material's parameter 98
// forbids cracks along material interfaces) go into the split segments,
// which the later set-up completes.
//
// A node is duplicated only where all elements around it belong to
// splitting parts and are joined through faces (more than two shared
// corner nodes); every node the element records list, corner or
// higher-order, follows that rule.
#pragma once

#include <cstdint>

// Pass 1 counts, pass 2 also writes: the new *NODE entries (user IDs above
// max_node_uid in visiting order, coordinates and the fourth real, rounded,
// of the node copied), the element records naming their copies, and
// ip_split_ptr, ip_split_list, ip_split_idata. Sets n_split_groups; returns
// the number of new nodes. An element whose node list names 0, a node
// without a *NODE entry, a negative ID or one above max_node_uid stops the
// run with message 107 at that field; an element of an undefined part with
// message 1.
int32_t init_split_parts(int32_t pass);
