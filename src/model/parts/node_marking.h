// Node flags of a part, the faces of an element, and a plain array copy.
//
// Flag arrays hold one integer per node, node k at index k - 1; the routines
// only set flags to 1 and never clear them, so callers clear the array and
// can gather several parts into one.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Flags (over internal nodes) the nodes of the part's solid elements that
// have not failed, in family-code order (node entries 0 skipped), and of all
// its shells. part_id is a user part ID; an unknown one flags nothing.
void mark_part_nodes(int32_t part_id, std::span<int32_t> node_flags);

// The user node IDs, ascending and each once, that the element input records
// of the part name, before the elements are sorted into families: the solid
// keywords (*ELEMENT_QPRISM included), and *ELEMENT_SHELL. Entries 0 and
// below are skipped; the element checks report them later.
std::vector<int32_t> part_input_node_ids(int32_t part_id);

// Visits every positive node ID of the element input records, keyword by
// keyword in the order above (the solid keywords, *ELEMENT_QPRISM included,
// then *ELEMENT_SHELL), with the record's part ID; the visitor may rewrite
// the node ID in place.
void for_each_input_element_node(const std::function<void(int32_t part_id, int32_t& node)>& visit);

// The face-table positions of the element's faces in faces[0..5] (the rest
// 0) and their number: 4 tetrahedra, 6 hexahedra, 5 prisms, 1 a shell, 0
// any other family code.
void element_face_list(int32_t element, int32_t family, int32_t faces[6], int32_t& face_count);

// Copies count doubles (nothing for a count of 0 or less).
void copy_double_array(const double* source, double* target, int64_t count);
