// The node and element lists of *OUTPUT_NODE (command 29) and
// *OUTPUT_ELEMENT (command 28) for the time-history files, built in two
// passes: pass 1 counts, the caller sizes ip_output_inode (internal node
// indices, ascending) or ip_output_element ((internal index, family code)
// pairs, in entry order), pass 2 fills. Entries: entity type, ID, an
// integer not read here, transform number.
#pragma once

#include <cstdint>

#include "database/command_codes.h"

inline int32_t output_node_count = 0;
inline int32_t output_element_count = 0;

// Entity types 0 (node) and 1 (node set); a node named twice is listed once.
// After an input error pass 2 fills nothing and leaves the count 0.
void build_output_node_list(int32_t pass);

// Entity types 4 (element) and 5 (element set); an element named twice is
// listed twice. After an input error pass 2 fills nothing and leaves the
// count 0.
void build_output_element_list(int32_t pass);
