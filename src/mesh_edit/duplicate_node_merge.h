// *MERGE_DUPLICATED_NODES: every node of a first entity (part, part set or
// all parts) that lies closer than the entry's tolerance to a node of a
// second entity is merged into that node. The merged node's *NODE entry is
// removed and every element input record (and the refined-region interface
// face list) that named it names the survivor instead. Runs on the deck's
// records by user node ID, before the node ID maps exist.
#pragma once

#include <cstdint>
#include <span>

// All *MERGE_DUPLICATED_NODES entries in deck order. interface_faces holds
// four user node IDs per face (0 = empty) and is renumbered like the
// element records. Updates n_nodes, the *NODE entry count and max_node_uid.
// Errors (fatal, against the entry, card line 1): tolerance above the
// search cell size (111, field 5) or not positive (189, field 5); an entity
// type other than 6, 7, 100 (11, field 1 or 3); an unknown part set (2) or
// part (1), field 2 or 4.
void merge_duplicated_nodes(std::span<int32_t> interface_faces);
